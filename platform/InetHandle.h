#pragma once
// What a session, connection or request handle holds. Internal to the
// Internet layer: callers see HInternet only.
#include "platform/Inet.h"
#include "platform/InetTransfer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace platform {

// What any handle may carry; a request looks up options on itself, then its
// connection, then its session.
struct InetHandle {
    enum class Kind { Session, Connection, Request } kind;
    std::shared_ptr<InetHandle> parent;

    std::optional<QString> user, password, proxyUser, proxyPassword;
    std::optional<quint32> connectTimeoutMs, sendTimeoutMs, receiveTimeoutMs;

    // session
    QString agent;
    quint32 accessType = 0;
    QString proxy, proxyBypass;
    // connection
    QString host;
    quint16 port = 0;
    // request
    QString verb, object, version;
    quint32 flags = 0;
    bool sent = false;
    long status = 0;
    QByteArray statusLine;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray rawHeaders;
    QByteArray redirectUrl;    // where a redirect that was not followed points, whole
    QByteArray body;
    qsizetype readPos = 0;
    quint32 pendingError = 0;  // a response cut short: reported by the read that reaches its end
    QString pendingText;       // ... and its text, for an ExtendedError
    bool tooLarge = false;     // the body passed its largest size and was not read on
    ReplyBounds bounds;
    TransferWatch watch;
    QString overrun;           // the bound the last send ran past

    qint64 largestBody() const { return bounds.largestBytes > 0 ? bounds.largestBytes : kMaxReplyBytes; }

    // A request sent again keeps nothing of its last reply.
    void forgetReply() {
        sent = false;
        status = 0;
        statusLine.clear();
        headers.clear();
        rawHeaders.clear();
        redirectUrl.clear();
        body.clear();
        readPos = 0;
        pendingError = 0;
        pendingText.clear();
        tooLarge = false;
        overrun.clear();
    }

    explicit InetHandle(Kind k) : kind(k) {}
};

}  // namespace platform
