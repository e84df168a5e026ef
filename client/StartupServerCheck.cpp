// Start-up's server check: the parameter document, else the cached one
// off-line (also when the user leaves the preferences unchanged), else the
// preferences until a server answers; then its version.
#include "client/ClientProgramGlobals.h"
#include "client/HeldMessages.h"
#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/ServerDocuments.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

using namespace common::preferencevalues;

namespace tavrel {

namespace {

const QString kTitle = QStringLiteral("Sorvex Tavrel");
const QString kVersionNeeded = QStringLiteral("Sorvex server must be version 2.1, (or version 2.0 with new client.pl script)");

}  // namespace

bool StartupSequence::checkServer() {
    for (;;) {
        say(QStringLiteral("Retrieving search parameters from Sorvex server"));
        bool online = true;
        bool offLineChosen = false;  // the question said what off-line means
        for (;;) {
            QStringList why;
            bool got = false;
            {
                // The request's own notes are folded into the one box below;
                // after a success they (a copy that could not be kept) are shown as they are.
                HeldMessages held;
                got = modGlobal_GetServerParameters(BaseUrl);
                if (!got) why = held.take();
            }
            // What loading the preferences said of the same server goes with it.
            why = std::exchange(serverNotes_, {}) + why;
            if (got) break;
            online = false;
            const QString cannot = QStringLiteral("Cannot retrieve search parameters from ") + BaseUrl +
                                   QStringLiteral("get_params.pl") + QStringLiteral("\r\n");
            // The request's own words (serverProblemText: which server, what
            // went wrong, the interface's text last) after the choice.
            const QString detail = why.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + why.last();
            const bool cached = QFileInfo::exists(QDir(ProgramFolder).filePath(kServerDataFileName));
            if (cached) {
                const QString choice = QStringLiteral(
                    "\r\n\r\nYes: change the server's address (or the proxy) in the Preferences.\r\n"
                    "No: go on off-line with the search parameters kept from the last time; tasks are stored and "
                    "run as usual: the service waits for the server and goes on once it answers.");
                if (platform::MsgBox(cannot + QStringLiteral("Change Sorvex server URL?") + choice + detail,
                                     platform::vbYesNo, kTitle) == platform::vbNo) {
                    offLineChosen = true;
                    break;
                }
            } else {
                platform::MsgBox(cannot + QStringLiteral("You must enter a valid Sorvex server URL") +
                                     QStringLiteral(" (or the proxy) in the Preferences, which open now.") + detail,
                                 platform::vbOKOnly, kTitle);
            }
            online = true;
            showPreferences(0);
            if (PreferencesCancelled && !ExitRequested && cached) {
                // Nothing changed: the cached document still lets the user work off-line.
                online = false;
                break;
            }
            if (PreferencesCancelled) {
                if (!ExitRequested)
                    platform::MsgBox(QStringLiteral("Cannot continue without search parameters from Sorvex server"),
                                     platform::vbOKOnly, kTitle);
                return false;
            }
            if (ExitRequested) return false;
        }
        if (!online) {
            // What the service does with the tasks meanwhile: it waits for the
            // server and goes on, so nothing given now is lost.
            const QString offLine =
                QStringLiteral("Continuing off-line from Sorvex server %1: the search parameters are those kept "
                               "from the last time. Tasks are stored and run as usual: the service waits for the "
                               "server and goes on once it answers.")
                    .arg(BaseUrl);
            // Chosen in the question that said so: not asked to be read a second time.
            if (offLineChosen) say(offLine);
            else platform::MsgBox(offLine, platform::vbOKOnly, kTitle);
            // Said in the window for as long as it lasts.
            window_.setServerOffline(
                QStringLiteral("Off-line from Sorvex server %1: search parameters as kept from the last time; the "
                               "service waits for the server and goes on.")
                    .arg(BaseUrl));
            return true;
        }
        say(QStringLiteral("Verifying Sorvex server version"));
        if (modGlobal_GetServerVersion(BaseUrl)) return true;
        platform::MsgBox(kVersionNeeded + QStringLiteral(". The chosen server appears to be an earlier version."),
                         platform::vbOKOnly, kTitle);
        if (showPreferences(0)) continue;
        if (PreferencesCancelled)
            platform::MsgBox(QStringLiteral("Cannot continue. ") + kVersionNeeded + QStringLiteral("."),
                             platform::vbOKOnly, kTitle);
        return false;
    }
}

}  // namespace tavrel
