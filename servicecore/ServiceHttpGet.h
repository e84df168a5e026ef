#pragma once
// The service's GET engine: logins, session requests, polling and server error
// texts. Failures are written to the event log (never with a password, with
// the address they are about) unless the caller asks for quiet. What each
// answer means is ServerAnswerVerdict.h's: a fault of the server (out, or turning
// the service away) is the server's, said for it (ServerFaults.h).
#include "platform/Inet.h"
#include "servicecore/ServerFaults.h"
#include "servicecore/ServerWaits.h"

#include <QByteArray>
#include <QString>

namespace tavrelsvc {

// The process-wide session, opened by the first fetch and kept until the end;
// the search submission uses it too, with the same version text.
inline platform::HInternet InternetHandle;
inline QString HttpVersionText = QStringLiteral("HTTP/1.1");

void modGlobal_SetWinInetOptions(qint32 protocol);

// True when a non-empty document was read. The document changes only when the
// wanted document was read. A user name or password in the URL is used for
// this request where the web user / password is empty (and refused when
// another one is set); it is never kept beyond the request.
bool modGlobal_HttpGetDocument(platform::HInternet& session, const QString& proxyUser, const QString& proxyPassword,
                               const QString& webUser, const QString& webPassword, qint32 accessType, const QString& proxy,
                               qint32 protocol, const QString& url, bool quiet, QByteArray& document,
                               const platform::ReplyBounds& documentBounds = shortDocumentBounds());

// With InternetHandle and the settings of Preferences.h; the document is a
// short one (servicecore/ServerWaits.h) unless other bounds are given.
bool modGlobal_HttpGet(const QString& url, bool quiet, QByteArray& document);
bool modGlobal_HttpGet(const QString& url, bool quiet, QByteArray& document, const platform::ReplyBounds& bounds);

// Why the last fetch failed, with its address (quiet ones too); "" after one
// that got its document.
QString lastHttpGetFailure();

// The last fetch's answer: the fault of the server it met (ServerAnswerVerdict.h),
// the HTTP status of a refusal (0 when none) and the failure in words.
struct HttpGetAnswer {
    ServerFault fault = ServerFault::None;
    long status = 0;
    bool slow = false;  // the reply ran past its bounds: the server's slowness, no answer of its own
    quint32 readError = 0;  // the error that ended the reply's transfer before its end (0: none)
    QString failure;
};
const HttpGetAnswer& lastHttpGetAnswer();

QString modGlobal_WinInetErrorText(quint32 errorNumber);
QString modGlobal_LastResponseInfoText();

// The server's text for an error code, or the code in decimal when it cannot be fetched.
QString modGlobal_GetServerErrorText(const QString& serverUrl, qint16 code);

bool modGlobal_ProbeGetErrorScript(const QString& serverUrl);

}  // namespace tavrelsvc
