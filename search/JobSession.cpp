#include "search/JobSession.h"

#include "common/ServerCodes.h"

#include "common/Preferences.h"
#include "common/Secrets.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/ServiceHttpGet.h"

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {
constexpr int kConnectTask = 19;

// The path built before a new login, with the new session: a path built
// while the job held none gets one.
QString withNewSession(const QString& path, const QString& previous, const QString& current) {
    if (!previous.isEmpty() || current.isEmpty() || path.contains(QStringLiteral("sessionID=")))
        return common::withSessionID(path, previous, current);
    return path + (path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("sessionID=") + current;
}
}  // namespace

JobSession::JobSession(long uID_, const QString& label, const QString& url, std::optional<qint32> userId)
    : task_sorvex_url(url), sorvex_user_id(userId), uID(uID_), task_label(label) {}

JobSession::~JobSession() { Class_Terminate(); }

void JobSession::logError(const QString& message) const {
    modGlobal_WriteEventLog(EventError, uID, task_label, QStringLiteral(" "), common::maskSecrets(message));
}

bool JobSession::Try2GetSessionID(const QString& sURL, const QString& sUsername, const QString& sPassword,
                                  const QString& action) {
    bool result = true;
    try {
        const QString request = common::loginRequest(action, sUsername, sPassword);
        if (request.isEmpty()) return true;
        QByteArray document;
        loginAnswered_ = false;
        if (!modGlobal_HttpGet(sURL + request, true, document)) {
            // The answer in words, as the server gave it (a server error is no "no reply").
            const HttpGetAnswer& answer = lastHttpGetAnswer();
            loginProblem_ = answer.failure.isEmpty() ? QStringLiteral("it gave no reply") : answer.failure;
            turnedAway_ = turnedAway_ || turnedAway(answer);
            return true;
        }
        const auto reply = common::parseLoginReply(platform::fromCp1252(document));
        if (!reply) {
            loginProblem_ = QStringLiteral("its reply is not a login reply");
            return true;
        }
        loginAnswered_ = true;
        if (reply->sessionID) sessionID_ = *reply->sessionID;
        if (reply->error == common::loginerror::None) return true;
        result = false;
        if (action != QLatin1String("login") && action != QLatin1String("guestlogin")) return false;
        loginRefused_ = true;
        if (reply->error == common::loginerror::NameAndPasswordRequired)
            lastRefusal_ = QStringLiteral("A user name and password are required to login to this Sorvex Server");
        else if (reply->error == common::loginerror::OstraneLogin)
            lastRefusal_ = QStringLiteral("Unable to login to Sorvex Server: ") +
                           QStringLiteral("Cannot use a Sorvex Ostrane login for Sorvex Tavrel");
        else
            lastRefusal_ = QStringLiteral("Unable to login to Sorvex Server (") + sURL + QStringLiteral("): ") +
                           reply->errorString;
        logError(lastRefusal_);
    } catch (const platform::Error& e) {
        logError(e.report(QStringLiteral("(TVS1078) ")));
    }
    return result;
}

bool JobSession::SorvexLogin(const QString& url, const QString& user, const QString& password,
                              bool& securityEnabled) {
    bool result = true;
    loginFailed_ = true;
    loginRefused_ = false;
    turnedAway_ = false;
    try {
        sessionID_ = QString();
        if (Try2GetSessionID(url, {}, {}, QStringLiteral("issecuritydisabled")) && !sessionText().isEmpty()) {
            securityEnabled = false;
            loginFailed_ = false;
            return true;
        }
        // A server that turned a login request away is not asked again at
        // once, in other words either: the next try comes after its pause.
        if (turnedAway_) {
        } else if (!user.isEmpty()) {
            result = Try2GetSessionID(url, user, password, QStringLiteral("login"));
        } else {
            if (Try2GetSessionID(url, {}, {}, QStringLiteral("webauthentication")) && !sessionText().isEmpty()) {
                securityEnabled = true;
                loginFailed_ = false;
                return true;
            }
            if (!turnedAway_) result = Try2GetSessionID(url, {}, {}, QStringLiteral("guestlogin"));
        }
        // A login the server never answered (out of reach, an error page in
        // place of its reply) says nothing of its security: it failed, and
        // the next request logs in again. Only the server's own reply turns
        // the security off.
        if (result && !loginAnswered_) {
            result = false;
            lastFailure_ = QStringLiteral("Unable to login to Sorvex Server (") + url + QStringLiteral("): ") +
                           loginProblem_;
        }
        if (result) securityEnabled = !sessionText().isEmpty();
        loginFailed_ = !result;
    } catch (const platform::Error& e) {
        logError(e.report(QStringLiteral("(TVS1080) ")));
    }
    return result;
}

void JobSession::CheckSessionPermitted(const QString& serverUrl, bool quiet, bool& permitted) {
    const QString id = sessionText();
    if (id.isEmpty()) {
        permitted = true;
        return;
    }
    QByteArray document;
    if (!modGlobal_HttpGet(serverUrl + common::permissionRequest(id, kConnectTask), quiet, document)) {
        permitted = false;
        // A request a stop cut short, or that never went out, says nothing
        // of the server; a fault of the server is said for the server.
        if (!quiet && !ShuttingDown && lastHttpGetAnswer().fault == ServerFault::None)
            logError(QStringLiteral("Unable to connect to ") + serverUrl);
        return;
    }
    permitted = common::permissionGranted(platform::fromCp1252(document), id);
    if (!permitted && !quiet) logError(QStringLiteral("Sorvex Tavrel is not permitted to connect to ") + serverUrl);
}

bool JobSession::GetSpoofList(const QString& sURL) {
    try {
        if (sessionText().isEmpty() || !ServerSecurityEnabled) return false;
        const QByteArray list =
            GetHttpDocWithLogin(sURL, QStringLiteral("get_params.pl?Show=MS_USERS&sessionID=") + sessionText());
        if (list.isEmpty()) return false;
        const QList<common::ServerUser> users = common::parseUserList(platform::fromCp1252(list));
        ServerUserList = users.isEmpty() ? QList<common::ServerUser>{common::ServerUser{}} : users;
        return !users.isEmpty();
    } catch (const platform::Error& e) {
        logError(e.report(QStringLiteral("(TVS1079) ")));
        return false;
    }
}

void JobSession::findTaskUserOn(const QString& serverUrl) {
    const bool listed = GetSpoofList(serverUrl);
    common::ServerUser found;
    if (listed) {
        for (const common::ServerUser& user : ServerUserList) {
            const bool match = sorvex_user_id ? user.user_id == *sorvex_user_id : user.user_name == SorvexUserName;
            if (match) {
                found = user;
                break;
            }
        }
    }
    ServerUserList = {found};
    TaskUser = found;
}

bool JobSession::login() {
    lastFailure_.clear();
    // The session's own flag: the user list, and with it the task's user, is
    // fetched only from a server whose security is on.
    if (SorvexLogin(task_sorvex_url, SorvexUserName, SorvexPassword, ServerSecurityEnabled)) return true;
    // Not logged in: the job's next step logs in from the start.
    sessionID_.reset();
    return false;
}

bool JobSession::loginPermitted() {
    bool permitted = false;
    CheckSessionPermitted(task_sorvex_url, false, permitted);
    return permitted;
}

void JobSession::findTaskUser() { findTaskUserOn(task_sorvex_url); }

QByteArray JobSession::GetHttpDocWithLogin(const QString& ServerUrl, const QString& DocumentPath) {
    return GetHttpDocWithLogin(ServerUrl, DocumentPath, shortDocumentBounds());
}

QByteArray JobSession::GetHttpDocWithLogin(const QString& ServerUrl, const QString& DocumentPath,
                                           const platform::ReplyBounds& bounds) {
    lastFailure_.clear();
    lastAnswer_ = HttpGetAnswer{};
    loginRefused_ = false;
    QString path = DocumentPath;
    bool permitted = false;
    // With the server's security on, holding no session is never "permitted";
    // after a login that failed, no session is either.
    if (!loginFailed_ && !(ServerSecurityEnabled && sessionText().isEmpty())) {
        CheckSessionPermitted(ServerUrl, true, permitted);
        // A check the server turned away is its answer to this request too:
        // no login is sent after it at once.
        if (!permitted && turnedAway(lastHttpGetAnswer())) return refused(lastHttpGetAnswer());
    }
    if (!permitted) {
        const QString previous = sessionText();
        if (!SorvexLogin(ServerUrl, SorvexUserName, SorvexPassword, ServerSecurityEnabled)) {
            if (turnedAway_) lastAnswer_ = lastHttpGetAnswer();
            if (loginRefused_) lastFailure_ = lastRefusal_;
            if (lastFailure_.isEmpty())
                lastFailure_ = QStringLiteral("Unable to login to Sorvex Server (") + ServerUrl + QLatin1Char(')');
            return {};
        }
        path = withNewSession(path, previous, sessionText());
    }
    for (const bool quiet : {true, false}) {
        QByteArray document;
        if (modGlobal_HttpGet(ServerUrl + path, quiet, document, bounds)) return document;
        // A request the server turned away is never sent again at once:
        // its fault is said for the server, a refusal by whoever reads it.
        if (turnedAway(lastHttpGetAnswer())) return refused(lastHttpGetAnswer());
    }
    lastAnswer_ = lastHttpGetAnswer();
    lastFailure_ = lastHttpGetFailure();
    lastAnswer_.failure = lastFailure_;
    return {};
}

QByteArray JobSession::refused(const HttpGetAnswer& answer) {
    lastAnswer_ = answer;
    lastFailure_ = answer.failure;
    return {};
}

bool JobSession::turnedAway(const HttpGetAnswer& answer) {
    return answer.fault != ServerFault::None || answer.status != 0;
}

QString JobSession::logoutUrl() const {
    // Nothing to end before a login, nor after one that gave no session.
    if (!holdsServerSession()) return QString();
    return task_sorvex_url + QStringLiteral("login.pl?display=nothing&onerrdisplay=nothing&action=logout&sessionID=") +
           *sessionID_;
}

void JobSession::Logout() {
    const QString url = logoutUrl();
    if (url.isEmpty()) return;
    QByteArray ignored;
    modGlobal_HttpGet(url, true, ignored);
}

void JobSession::Class_Terminate() {
    if (PostRequestHandle) {
        char buffer[64];
        quint32 n = 0;
        while (platform::InternetReadFile(PostRequestHandle, buffer, sizeof buffer, n) && n > 0) {
        }
        platform::InternetCloseHandle(PostRequestHandle);
    }
    if (PostConnectionHandle) platform::InternetCloseHandle(PostConnectionHandle);
}

}  // namespace tavrelsvc
