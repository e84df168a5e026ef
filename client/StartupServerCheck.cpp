// Start-up's server check: the parameter document, else the cached one
// off-line (also when the user leaves the preferences unchanged), else the
// preferences until a server answers; then its version.
#include "client/ClientProgramGlobals.h"
#include "client/HeldMessages.h"
#include "client/StartupSequence.h"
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
            // Words first; the interface's own words last, in brackets.
            const QString detail =
                why.isEmpty() ? QString() : QStringLiteral("\r\n\r\n(") + why.last() + QLatin1Char(')');
            const bool cached = QFileInfo::exists(QDir(ProgramFolder).filePath(kServerDataFileName));
            if (cached) {
                const QString choice = QStringLiteral(
                    "\r\n\r\nYes: change the server's address (or the proxy) in the Preferences.\r\n"
                    "No: go on off-line with the search parameters kept from the last time; the tasks are shown, "
                    "but searches of new tasks fail until the server answers.");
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
            const QString offLine = QStringLiteral(
                "Continuing off-line from Sorvex server. Searches submitted from new tasks will fail.");
            // Chosen in the question that said so: not asked to be read a second time.
            if (offLineChosen) say(offLine);
            else platform::MsgBox(offLine, platform::vbOKOnly, kTitle);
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
