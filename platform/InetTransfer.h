#pragma once
// The transfer of one prepared curl handle, waited for as the request wait
// policy says (platform/InetWait.h), within the request's reply bounds.
// Internal to the Internet layer.
#include "platform/Inet.h"
#include "platform/InetWait.h"
#include "platform/StackLocals.h"

#include <QElapsedTimer>
#include <QString>

#include <curl/curl.h>

namespace platform {

// How far one transfer has come, and the bounds it must keep.
class TransferWatch {
public:
    ReplyBounds bounds;
    QString method, host, path;
    quint16 port = 0;

    void start(bool uploading);   // the transfer begins (with a body to send first)
    bool uploading() const { return uploading_; }
    void uploadEnded();           // the last byte of the request's body went out
    void bodyBytes(qint64 n);     // reply body bytes came
    qint64 received() const { return received_; }
    qint64 elapsedMs() const { return clock_.isValid() ? clock_.elapsed() : 0; }
    // True once a bound has passed; overrun() says which, for the message.
    bool pastBound();
    const QString& overrun() const { return overrun_; }
    RequestProgress progress(RequestProgress::Phase phase, bool answered = false) const;

private:
    QElapsedTimer clock_;
    qint64 replyFromMs_ = 0;  // the reply's bounds count from here (the end of the upload)
    bool uploading_ = false;
    qint64 received_ = 0;
    QString overrun_;
};

// Connections to the servers stay open between requests, as the system's
// HTTP stack keeps them: a job's next request skips the connection set-up,
// and the server answers it without handing a new connection over. Each
// transfer handle, waited on or parked, keeps this many.
inline constexpr long kKeptConnections = 8;

// The transfer's result; CURLE_ABORTED_BY_CALLBACK when the policy abandoned
// it, CURLE_OPERATION_TIMEDOUT with watch.overrun() set when a bound ended it.
CURLcode performTransfer(CURL* easy, TransferWatch& watch);

// The other way of waiting: the transfer goes into the thread's one shared
// transfer handle and the running fiber is set aside until it ends.
// The policy's stop ends it as it ends a wait; the observer hears of it.
CURLcode parkTransfer(CURL* easy, TransferWatch& watch, const RequestWaitPolicy& rule, const RequestObserver& observer);
// Whether the running stack may be set aside for a transfer now: it is a
// fiber's, no event is half delivered on it, and the policy serves events.
bool mayParkTransfer(const RequestWaitPolicy& rule);

}  // namespace platform
