/*
 * Fetches what the client needs from a Sorvex server before its parameter editor. These are the
 * get_params.pl document, checked for its three sections and saved atomically, a task id and the
 * version text from client.pl, and a probe of the error-text program. Every document request
 * except that probe goes through modGlobal_GetHttpDocWithLogin. Each carries the global
 * ServerSessionID, and an empty one adds no sessionID parameter at all.
 */
#include "clientcore/ServerDocuments.h"

#include "common/AtomicSave.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/ClientHttpGet.h"
#include "common/Secrets.h"
#include "clientcore/ServerLogin.h"
#include "common/ServerReplies.h"
#include "common/VersionText.h"
#include "platform/Cp1252.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>


namespace tavrel {

namespace {

QString withSession(const QString& path, const QString& separator) {
    // The separator is "?" for a bare script and "&" when the path already has a query, e.g.
    // "client.pl?version&sessionID=S".
    return ServerSessionID.isEmpty() ? path : path + separator + QStringLiteral("sessionID=") + ServerSessionID;
}

void showBox(const QString& text) {
    platform::MsgBox(common::maskSecrets(text), platform::vbOKOnly, QStringLiteral("Sorvex Tavrel"));
}

}  // namespace

bool modGlobal_GetServerParameters(const QString& serverUrl) {
    const QByteArray document = modGlobal_GetHttpDocWithLogin(serverUrl, withSession(QStringLiteral("get_params.pl"), "?"));
    if (document.isEmpty()) return false;
    // A document lacking any of the [MODS], [DB] or [CLE] sections is not saved, so a wrong answer
    // never replaces the copy kept before.
    if (!document.contains("[MODS]") || !document.contains("[DB]") || !document.contains("[CLE]")) {
        showBox(QStringLiteral("Unable to retrieve Sorvex server parameters from\r\n") + serverUrl +
                QStringLiteral("\r\nThe returned document was:\r\n") + platform::fromCp1252(document));
        return false;
    }
    const QString folder = ProgramFolder.isEmpty() ? platform::resolveProgramFolder() : ProgramFolder;
    const QString path = QDir(folder).filePath(kServerDataFileName);
    // The document is wrapped in double quotes and followed by CR LF; an empty string back means
    // it was saved, anything else is the reason it was not.
    const QString failure = common::saveFileAtomically(path, "\"" + document + "\"\r\n");
    // The server answered: a copy that cannot be kept is the disk's fault,
    // not the server's, and the one kept before stays as it was.
    if (!failure.isEmpty())
        showBox(QStringLiteral("The search parameters of the Sorvex server could not be kept in ") +
                QDir::toNativeSeparators(path) + QStringLiteral(": ") + failure + QStringLiteral(".\r\n") +
                (QFileInfo::exists(path)
                     ? QStringLiteral("Sorvex Tavrel goes on with the server; the Parameter Editor shows its lists "
                                      "as they were kept before.")
                     : QStringLiteral("Sorvex Tavrel goes on with the server, but the Parameter Editor has no lists "
                                      "of it until they can be kept.")) +
                QStringLiteral("\r\nMake room in the program folder (or give this user the right to write there) "
                               "and start Sorvex Tavrel again."));
    return true;
}

bool modGlobal_GetServerVersion(const QString& serverUrl) {
    const QString reply = platform::fromCp1252(
        modGlobal_GetHttpDocWithLogin(serverUrl, withSession(QStringLiteral("client.pl?create_task_id"), "&")));
    if (reply.isEmpty()) return false;
    QString taskId, actionString;
    const QStringList lines = common::splitReplyLines(reply);
    // A reply with no '=' that is a single word, such as "Problem", has no key lines; that word is
    // then read as a key so the checks below still catch it.
    const bool singleWord = !reply.contains(QLatin1Char('=')) && reply.trimmed().split(QRegularExpression(QStringLiteral("\\s+"))).size() == 1;
    for (const QString& line : lines) {
        QString key, value;
        if (const auto kv = common::splitKeyLine(line)) {
            key = kv->first.toLower();
            value = kv->second;
        } else if (singleWord && !line.trimmed().isEmpty()) {
            key = line.trimmed().toLower();
        } else {
            continue;
        }
        // Either error key ends the check at once, whatever task id came before it.
        if (key == QLatin1String("problem") || key == QLatin1String("searchcontrol-error")) return false;
        if (key == QLatin1String("taskid")) taskId = value;
        else if (key == QLatin1String("actionstring")) actionString = value;
    }
    // A task id of "0" counts as none; the id and an action string must both be present.
    if (taskId.isEmpty() || taskId == QLatin1String("0") || actionString.isEmpty()) return false;

    ServerVersion =
        platform::fromCp1252(modGlobal_GetHttpDocWithLogin(serverUrl, withSession(QStringLiteral("client.pl?version"), "&")));
    // Example: "Sorvex Version 5.2\r\n" has "Version" at 7, so start is 15, and "5.2" remains once
    // the trailing characters up to 32 are chopped.
    const qsizetype at = ServerVersion.indexOf(QStringLiteral("Version"));
    // The text after "Version" and the one character that follows it; without
    // "Version" the first seven characters go.
    const qsizetype start = at < 0 ? 7 : at + 8;
    // Only a reply shorter than start fails; an empty remainder leaves ServerVersion empty and
    // still returns true.
    if (ServerVersion.size() - start < 0) return false;
    QString version = ServerVersion.mid(start);
    while (!version.isEmpty() && version.back().unicode() <= 32) version.chop(1);
    ServerVersion = version;
    return true;
}

bool modGlobal_ProbeGetErrorScript(const QString& serverUrl) {
    QByteArray document;
    if (!modGlobal_HttpGet(serverUrl + QStringLiteral("ms-geterror.exe?1"), false, document)) return false;
    // True only when the body holds one of these two message texts; any other answer, even a
    // fetched one, gives false.
    return document.contains("Out of memory") || document.contains("Message number no longer used");
}

bool modGlobal_IsVersionAtLeast(const QString& a, const QString& b) { return common::isVersionAtLeast(a, b); }

}  // namespace tavrel
