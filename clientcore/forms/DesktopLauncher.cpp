/*
 * Opens a URL through the installed launcher when there is one. Otherwise it hands the URL to
 * xdg-open, after first checking that the desktop has something that can open it.
 */
#include "clientcore/forms/DesktopLauncher.h"

#include "platform/Error.h"
#include "platform/Process.h"
#include "platform/ShellAssoc.h"

namespace tavrel {

namespace {
// A single global pointer that the module does not own; setDesktopLauncher swaps it and hands back
// the old one.
DesktopLauncher* currentLauncher = nullptr;
}

DesktopLauncher* setDesktopLauncher(DesktopLauncher* launcher) {
    DesktopLauncher* previous = currentLauncher;
    currentLauncher = launcher;
    return previous;
}

bool openOnDesktop(const QUrl& url, QString* why) {
    if (!url.isValid()) return false;
    if (currentLauncher) return currentLauncher->openUrl(url);
    // A local file without a fragment is passed as a file argument. A URL with a fragment keeps
    // its URL form so the fragment is not lost.
    const QString address =
        url.isLocalFile() && !url.hasFragment() ? platform::fileArgument(url.toLocalFile()) : url.toString();
    if (const QString missing = platform::desktopOpenerMissing(address); !missing.isEmpty()) {
        if (why) *why = missing;
        return false;
    }
    try {
        // A nonzero result from startDetached is counted as the desktop having taken the address.
        return platform::Process::startDetached(QStringLiteral("xdg-open"), {address}) != 0;
    } catch (const platform::Error& e) {
        if (why) *why = QStringLiteral("xdg-open cannot be started: ") + e.description();
        return false;
    }
}

}  // namespace tavrel
