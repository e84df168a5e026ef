#pragma once
// The server session of one job: its own login with the Sorvex Server, the
// permission check, the task owner's entry of the server's user list, the GET
// that logs in again when the session has lapsed, the logout, and the release
// of the job's upload handles when the job ends.
//
// The job owns one JobSession, and the session id lives here only: the job
// asks it, so a GET that finds the session lapsed and logs in again leaves
// nothing behind to bring up to date. The job's first step (not logged in
// yet) calls login, then loginPermitted and, when permitted, findTaskUser; a
// failed login or a refused permission pauses the task. Every later GET of
// the job goes through GetHttpDocWithLogin; the search form reads TaskUser.
// Completion and cancellation end the session (logoutUrl); the upload keeps
// its handles in PostRequestHandle / PostConnectionHandle.
#include "common/ServerReplies.h"
#include "platform/Inet.h"
#include "servicecore/ServiceHttpGet.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tavrelsvc {

class JobSession {
public:

    JobSession(long uID, const QString& task_label, const QString& task_sorvex_url,
               std::optional<qint32> sorvex_user_id);
    ~JobSession();  // Class_Terminate
    JobSession(const JobSession&) = delete;
    JobSession& operator=(const JobSession&) = delete;

    // One login.pl exchange ("login", "issecuritydisabled", "webauthentication",
    // "guestlogin"); may set sessionID.
    bool Try2GetSessionID(const QString& sURL, const QString& sUsername, const QString& sPassword,
                          const QString& action);
    // The login strategy; the security flag is written only on success. A
    // login the server never answered fails: only the server's reply turns
    // its security off.
    bool SorvexLogin(const QString& mySorvexServerUrl, const QString& mySorvexUserName,
                     const QString& mySorvexPassword, bool& mySorvexSecurityEnabled);
    void CheckSessionPermitted(const QString& serverUrl, bool quiet, bool& permitted);
    bool GetSpoofList(const QString& sURL);
    // Looks the task's user up in the server's user list; sets TaskUser.
    void findTaskUserOn(const QString& serverUrl);

    // The job's login with the task's server and the stored login, its
    // permission check (logged when refused) and the look-up of its user.
    // A login that failed leaves the job not logged in, with the reason in
    // lastFailure() when the server never answered it.
    bool login();
    bool loginPermitted();
    void findTaskUser();
    // GET of ServerUrl + DocumentPath, logging in again when the session is not
    // usable; a session id in the path is brought up to date. "" on failure.
    QByteArray GetHttpDocWithLogin(const QString& ServerUrl, const QString& DocumentPath);
    // The same for a document of other bounds.
    QByteArray GetHttpDocWithLogin(const QString& ServerUrl, const QString& DocumentPath,
                                   const platform::ReplyBounds& bounds);
    // Why the last GetHttpDocWithLogin that gave nothing gave nothing, with
    // the address it is about; "" after one that gave a document.
    const QString& lastFailure() const { return lastFailure_; }
    // The answer that gave nothing: the fault of the server it met, the
    // HTTP status of a refusal (ServerAnswerVerdict.h), and the failure in words.
    const HttpGetAnswer& lastAnswer() const { return lastAnswer_; }
    // A search's results reply read whole whose reading the task database
    // held up: kept, so that the search's next reading takes it from here
    // and the server is not asked for it again.
    void keepResultsReply(const QString& sorvexTaskId, const QByteArray& document) {
        keptResults_ = KeptReply{sorvexTaskId, document};
    }
    std::optional<QByteArray> takeResultsReply(const QString& sorvexTaskId) {
        if (!keptResults_ || keptResults_->sorvexTaskId != sorvexTaskId) return std::nullopt;
        return std::exchange(keptResults_, std::nullopt)->document;
    }
    // The last login the server itself refused (its login reply said so):
    // the task pauses for it; refusalText() says why.
    bool loginRefused() const { return loginRefused_; }
    const QString& refusalText() const { return lastRefusal_; }
    // Ends the server session (task completed or cancelled); the reply is ignored.
    void Logout();
    // The request that ends the session, "" when there is none to end.
    QString logoutUrl() const;
    // Drains and closes the upload handles; safe to call more than once.
    void Class_Terminate();

    // The session id: none before the first login, "" after a login to a
    // server that hands out none.
    const std::optional<QString>& sessionID() const { return sessionID_; }
    // For a login made elsewhere: a stand-in for the server, or a session
    // the caller opened itself.
    void setSessionID(const std::optional<QString>& id) { sessionID_ = id; }
    bool loggedIn() const { return sessionID_.has_value(); }
    // Whether the server holds a session that a logout ends.
    bool holdsServerSession() const { return sessionID_ && !sessionID_->isEmpty(); }
    // The session id as the server is sent it: a session that never logged
    // in presents the placeholder "X X X".
    QString sessionText() const { return sessionID_.value_or(kNeverLoggedIn); }

    // The job's fields this component reads and writes.
    bool ServerSecurityEnabled = false;
    QList<common::ServerUser> ServerUserList{common::ServerUser{}};
    std::optional<common::ServerUser> TaskUser;  // the task's user, once looked up
    QString task_sorvex_url;
    std::optional<qint32> sorvex_user_id;
    long uID = 0;
    QString task_label;
    platform::HInternet PostRequestHandle;
    platform::HInternet PostConnectionHandle;

private:
    static inline const QString kNeverLoggedIn = QStringLiteral("X X X");

    void logError(const QString& message) const;
    // Any answer that is not the document asked for, with a status or a
    // fault: a refusal, never sent again at once.
    static bool turnedAway(const HttpGetAnswer& answer);
    QByteArray refused(const HttpGetAnswer& answer);
    std::optional<QString> sessionID_;
    bool loginAnswered_ = false;  // whether the last login exchange got the server's login reply
    QString loginProblem_;        // and why not
    bool loginFailed_ = false;    // the last login failed: the next request logs in first
    bool turnedAway_ = false;     // a request of the login met a refusal or a fault: no more of it at once
    bool loginRefused_ = false;   // the server's login reply refused the login
    QString lastRefusal_;
    QString lastFailure_;
    HttpGetAnswer lastAnswer_;
    struct KeptReply {
        QString sorvexTaskId;
        QByteArray document;
    };
    std::optional<KeptReply> keptResults_;
};

}  // namespace tavrelsvc
