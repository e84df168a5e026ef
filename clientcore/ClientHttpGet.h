#pragma once
// The client's GET engine: every request to the Sorvex Server. Failures are
// shown in a message box unless quiet; passwords never appear in them.
#include "common/HttpGetCore.h"
#include "platform/Inet.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tavrel {

// True only when a non-empty document was read without an error. The document
// is set whenever the body was read. The session is opened when null and kept.
// `unanswered`, when given, tells a failure where no server answered at all
// (none at the address, or it never replied) from one that a server gave.
bool modGlobal_HttpGetDocument(platform::HInternet& session, const QString& proxyUser, const QString& proxyPassword,
                               const QString& webUser, const QString& webPassword, qint32 accessType,
                               const QString& proxy, qint32 protocol, const QString& url, bool quiet,
                               QByteArray& document, bool* unanswered = nullptr);

// What a failed request says to a person, for every message of the client
// that meets the network: in words first (which server, what went wrong,
// what to do), the interface's own text last, in brackets.
QString serverProblemText(const QString& url, const common::HttpGetOutcome& outcome);

// Called whenever a GET of the client got its whole document: the window
// stops saying it is off-line from the server once one answers. One per
// owner; an empty function takes the owner's away.
using ServerAnswered = std::function<void(const QString& url)>;
void setServerAnswered(const void* owner, ServerAnswered onAnswer);
// Tells the owners that the server of `url` answered a request of the
// client's (a request made beside the window's own GET engine).
void noteServerAnswered(const QString& url);
// True when the outcome shows the server itself answered (a whole document
// or not; a proxy's or gateway's 5xx is not the server's).
bool serverItselfAnswered(const common::HttpGetOutcome& outcome);
// True when a line of the service's event log says that the Sorvex server
// of `baseUrl` answers again (or takes its requests again).
bool serviceSaysServerAnswers(const QString& eventLine, const QString& baseUrl);

// modGlobal_HttpGetDocument with InternetSession and the saved settings, under
// the hourglass pointer.
bool modGlobal_HttpGet(const QString& url, bool quiet, QByteArray& document);

// The longest wait of a check that the user started and waits for (the
// preferences' server test): a server that says nothing is reported soon.
inline constexpr qint32 kInteractiveRequestTimeoutSeconds = 15;

// For the life of the guard every request of the client gives up after at most
// `seconds` (TimeOut when that is shorter): for requests that a window waits
// for and that are not worth the long wait of a search, such as the user list
// of the task editor's reset. The open session follows at once; the saved
// time-out comes back when the guard ends.
class ShortHttpTimeouts {
public:
    explicit ShortHttpTimeouts(qint32 seconds);
    ~ShortHttpTimeouts();
    ShortHttpTimeouts(const ShortHttpTimeouts&) = delete;
    ShortHttpTimeouts& operator=(const ShortHttpTimeouts&) = delete;

private:
    qint32 saved_;
};

void modGlobal_SetWinInetOptions(qint32 protocol);
QString modGlobal_WinInetErrorText(quint32 errorNumber);
QString modGlobal_LastResponseInfoText();

}  // namespace tavrel
