/*
 * Opens web addresses and project files in outside programs, and warns the user when that cannot
 * be done. InvokeBrowser tries the desktop's opener first, then starts the program associated with
 * .html files directly. InvokeQuellmark first checks that the project file exists, then starts the
 * program that findQuellmarkProgram reports. Both return kShellOpened on success and otherwise a
 * platform error code, which also appears in the warning text. Every warning goes through warn, so
 * maskSecrets runs over its text before it is shown.
 */
#include "client/Launchers.h"

#include "common/ComponentChecks.h"
#include "clientcore/ClientGlobals.h"
#include "common/Secrets.h"
#include "clientcore/forms/DesktopLauncher.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ShellAssoc.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tavrel {

namespace {

void warn(const QString& text) {
    platform::MsgBox(common::maskSecrets(text), platform::vbOKOnly | platform::vbExclamation,
                     QStringLiteral("Sorvex Tavrel"));
}

// Text with no scheme, such as /tmp/r.html, is taken as a local path and becomes a file URL; text
// with a scheme is used as parsed.
QUrl asUrl(const QString& text) {
    const QUrl url(text);
    return url.scheme().isEmpty() ? QUrl::fromLocalFile(text) : url;
}

}  // namespace

long InvokeBrowser(const QString& url) {
    QString why;
    // why receives the desktop's reason for refusing, which is quoted in the warning only if the
    // fallback also fails.
    if (openOnDesktop(asUrl(url), &why)) return kShellOpened;
    // The desktop did not take the address: the program that opens HTML files, started with it.
    QString program;
    const long found = platform::FindAssociatedProgram(QStringLiteral(".html"), &program);
    // A result of 32 or less, or an empty program path, counts as no association, and that result
    // itself is what the caller gets back.
    if (found <= 32 || program.isEmpty()) {
        // Words first: what is missing and what to do; the number last.
        const bool opener = !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
        warn(QStringLiteral("No program for web pages was found to open this address") +
             (why.isEmpty() ? QString() : QStringLiteral(": ") + why) + QStringLiteral(".\n\nThe address:\n") + url +
             QStringLiteral("\n\n") +
             (opener ? QStringLiteral("Install a web browser (for example firefox-esr) and make it this desktop's "
                                      "program for web pages")
                     : QStringLiteral("Install xdg-utils and a web browser (for example firefox-esr)")) +
             QStringLiteral(" to open results and help pages from here, or copy the address into a browser.\n\n"
                            "(No association found between *.html and a web browser, error code ") +
             QString::number(found) + QStringLiteral(")"));
        return found;
    }
    // The address is the program's single argument, passed straight to it without a shell.
    if (!QProcess::startDetached(program, {url})) {
        // A program file that exists but will not start is reported as no association; one that is
        // gone is reported as file not found.
        const long code = QFileInfo(program).exists() ? platform::SE_ERR_NOASSOC : platform::SE_ERR_FNF;
        warn(QStringLiteral("Cannot open default web browser (error code ") + QString::number(code) +
             QStringLiteral(")\n\nThe address:\n") + url);
        return code;
    }
    return kShellOpened;
}

long InvokeQuellmark(const QString& sProjectPath) {
    // Only the program that ".rov" files are associated with opens a project:
    // the desktop's opener would take the text file to whatever opens text
    // (an editor in a terminal).
    if (!QFileInfo::exists(sProjectPath)) {
        // The missing file is reported by its path before any program is looked for, so the user
        // is not told about a launch failure instead.
        warn(QStringLiteral("Cannot launch Sorvex Quellmark (error code %1): the project file %2 is not there")
                 .arg(platform::SE_ERR_FNF)
                 .arg(sProjectPath));
        return platform::SE_ERR_FNF;
    }
    const common::QuellmarkProgram quellmark = common::findQuellmarkProgram();
    // The code stays at no association unless a program was found and then turns out to be absent
    // on disk.
    long code = platform::SE_ERR_NOASSOC;
    if (!quellmark.path.isEmpty()) {
        if (QProcess::startDetached(quellmark.path, {platform::fileArgument(sProjectPath)})) return kShellOpened;
        if (!QFileInfo(quellmark.path).exists()) code = platform::SE_ERR_FNF;
        warn(QStringLiteral("Cannot launch Sorvex Quellmark (error code %1): %2 cannot be started")
                 .arg(code)
                 .arg(quellmark.path));
        return code;
    }
    // No program was found, so the hint for the user's own associations tells them what to set up.
    warn(QStringLiteral("Cannot launch Sorvex Quellmark (error code %1): ").arg(code) +
         common::quellmarkProgramHint(platform::AssociationsFor::User));
    return code;
}

}  // namespace tavrel
