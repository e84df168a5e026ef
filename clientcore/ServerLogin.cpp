/*
 * Keeps the client's login with a Sorvex server in the globals ServerSessionID and
 * ServerSecurityEnabled. modGlobal_SorvexLogin tries the security-disabled probe first. It then
 * tries a named login, or web authentication followed by a guest login; each attempt is one
 * login.pl exchange through modGlobal_Try2GetSessionID. modGlobal_GetHttpDocWithLogin checks the
 * session's permission before a document and logs in again when it is not usable. It then rewrites
 * the session id in the path. The user list is fetched through it.
 */
#include "clientcore/ServerLogin.h"

#include "clientcore/ClientGlobals.h"
#include "clientcore/ClientHttpGet.h"
#include "clientcore/RequestWait.h"
#include "common/ServerCodes.h"
#include "common/ServerReplies.h"
#include "platform/Cp1252.h"
#include "platform/MessageBox.h"

using namespace common::preferencevalues;

namespace tavrel {

namespace {

constexpr int kConnectTask = 19;
constexpr int kUserListTask = 22;

// Set by every login exchange: whether the server answered login.pl at all.
bool loginReached = false;

void showBox(const QString& text) { platform::MsgBox(text, platform::vbOKOnly, QStringLiteral("Sorvex Tavrel")); }

}  // namespace

bool modGlobal_Try2GetSessionID(const QString& serverUrl, const QString& userName, const QString& password,
                                const QString& action) {
    const QString request = common::loginRequest(action, userName, password);
    // True here means "not refused": no request to make, an unreachable server and an unreadable
    // reply all return true, leaving callers to judge by ServerSessionID and loginReached.
    if (request.isEmpty()) return true;
    QByteArray document;
    if (!modGlobal_HttpGet(serverUrl + request, true, document)) {
        loginReached = false;
        return true;
    }
    loginReached = true;
    const auto reply = common::parseLoginReply(platform::fromCp1252(document));
    if (!reply) return true;
    // The session id is taken even from a reply that also carries an error.
    if (reply->sessionID) ServerSessionID = *reply->sessionID;
    if (reply->error == common::loginerror::None) return true;
    // The two probing actions fail silently; only a real login attempt tells the user why it was
    // refused.
    if (action == QLatin1String("issecuritydisabled") || action == QLatin1String("webauthentication")) return false;
    if (reply->error == common::loginerror::NameAndPasswordRequired)
        showBox(QStringLiteral("A user name and password are required to login to this Sorvex Server"));
    else if (reply->error == common::loginerror::OstraneLogin)
        showBox(QStringLiteral("Unable to login to Sorvex Server: ") +
                QStringLiteral("Cannot use a Sorvex Ostrane login from Sorvex Tavrel"));
    else
        showBox(QStringLiteral("Unable to login to Sorvex Server: ") + reply->errorString);
    return false;
}

bool modGlobal_SorvexLogin(const QString& serverUrl, const QString& userName, const QString& password,
                           bool& securityEnabled) {
    ServerSessionID.clear();
    // A session handed out to the security-disabled probe means security is off; without one the
    // real login follows.
    if (modGlobal_Try2GetSessionID(serverUrl, {}, {}, QStringLiteral("issecuritydisabled")) &&
        !ServerSessionID.isEmpty()) {
        securityEnabled = false;
        return true;
    }
    bool answer;
    if (!userName.isEmpty()) {
        answer = modGlobal_Try2GetSessionID(serverUrl, userName, password, QStringLiteral("login"));
    } else {
        if (modGlobal_Try2GetSessionID(serverUrl, {}, {}, QStringLiteral("webauthentication")) &&
            !ServerSessionID.isEmpty()) {
            securityEnabled = true;
            return true;
        }
        answer = modGlobal_Try2GetSessionID(serverUrl, {}, {}, QStringLiteral("guestlogin"));
    }
    if (!answer) return false;
    // Security counts as on exactly when the login left a session id.
    securityEnabled = !ServerSessionID.isEmpty();
    return true;
}

bool modGlobal_CheckSessionPermitted(const QString& serverUrl, bool quiet) {
    // With no session there is nothing to check, so true.
    if (ServerSessionID.isEmpty()) return true;
    QByteArray document;
    if (!modGlobal_HttpGet(serverUrl + common::permissionRequest(ServerSessionID, kConnectTask), quiet, document)) {
        // A user who has given up on the server is told nothing more of it.
        if (!quiet && !serverGivenUp()) showBox(QStringLiteral("Unable to connect to ") + serverUrl);
        return false;
    }
    if (common::permissionGranted(platform::fromCp1252(document), ServerSessionID)) return true;
    if (!quiet) showBox(QStringLiteral("Sorvex Tavrel is not permitted to connect to ") + serverUrl);
    return false;
}

QByteArray modGlobal_GetHttpDocWithLogin(const QString& serverUrl, const QString& documentPath) {
    // With the server's security on, holding no session is never "permitted".
    const bool sessionUsable = ServerSecurityEnabled && ServerSessionID.isEmpty()
                                   ? false
                                   : modGlobal_CheckSessionPermitted(serverUrl, true);
    QString path = documentPath;
    if (!sessionUsable) {
        // The old id is kept so withSessionID can swap it for the new one in a path that already
        // carries it.
        const QString previous = ServerSessionID;
        bool security = ServerSecurityEnabled;
        // The login works on a copy of the flag; ServerSecurityEnabled changes only once both
        // checks here have passed.
        if (!modGlobal_SorvexLogin(serverUrl, SorvexUserName, SorvexPassword, security)) return {};
        // A login that never reached the server is a failed login, not an empty session.
        if (ServerSessionID.isEmpty() && !loginReached) return {};
        ServerSecurityEnabled = security;
        path = common::withSessionID(path, previous, ServerSessionID);
    }
    QByteArray document;
    // The first try passes true as the quiet argument; the retry passes false.
    if (modGlobal_HttpGet(serverUrl + path, true, document)) return document;
    document.clear();
    if (modGlobal_HttpGet(serverUrl + path, false, document)) return document;
    return {};
}

bool modGlobal_GetSpoofList(const QString& serverUrl) {
    // Reading the user list needs a secured session; without one, ServerUser stays as it was.
    if (ServerSessionID.isEmpty() || !ServerSecurityEnabled) return false;
    const QString permission =
        platform::fromCp1252(modGlobal_GetHttpDocWithLogin(serverUrl, common::permissionRequest(ServerSessionID, kUserListTask)));
    // Permission for kUserListTask is asked first; a refusal returns false without touching
    // ServerUser.
    if (!common::permissionGranted(permission, ServerSessionID)) return false;
    const QByteArray list =
        modGlobal_GetHttpDocWithLogin(serverUrl, QStringLiteral("get_params.pl?Show=MS_USERS&sessionID=") + ServerSessionID);
    if (list.isEmpty()) return false;
    const QList<common::ServerUser> users = common::parseUserList(platform::fromCp1252(list));
    if (users.isEmpty()) {
        // An empty parse leaves one default-constructed entry rather than an empty list.
        ServerUser = {common::ServerUser{}};
        return false;
    }
    ServerUser = users;
    return true;
}

}  // namespace tavrel
