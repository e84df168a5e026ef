#pragma once
// Pages and files are opened by the desktop (its browser, its associated
// program) through one seam, so that tests see what would have been opened.
#include <QString>
#include <QUrl>

namespace tavrel {

class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

// Installs the launcher (nullptr: the desktop's own) and returns the previous one.
DesktopLauncher* setDesktopLauncher(DesktopLauncher* launcher);

// True when the desktop took the address (a web page, or a local file opened
// with its associated program). The desktop's own launcher first makes sure
// that something there opens it (platform::desktopOpenerMissing): the opener
// reports success as soon as it starts, whether or not a page ever opens.
// When it does not take it, *why says why (when known).
bool openOnDesktop(const QUrl& url, QString* why = nullptr);

}  // namespace tavrel
