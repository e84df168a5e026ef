#pragma once
// One request line, one answer line over a local socket: the way the service
// control and window message stand-ins reach a running program. The sockets
// live in the program folder's runtime folder (platform/ProgramFolder.h),
// which only its owner and group may enter, never under names anyone could
// take in the shared temporary folder; their names are a hash of the name
// and the program folder, so programs of two program folders never reach
// each other. A socket's address holds at most 107 bytes: a runtime folder
// deeper than that is reached through a descriptor of the folder, so any
// program-folder path works.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace platform {

// "<runtime folder>/<prefix>-<16 hex digits of a hash of name and folder>".
// The name is compared without regard to case. Empty when the runtime folder
// cannot be trusted (runtimeFolderProblem): nobody is asked or listens there,
// and a request on an empty name finds no listener.
QString localChannelName(const QString& prefix, const QString& name, const QString& programFolder);
// The last part of that name alone, for a channel kept in another folder.
QString localChannelFileName(const QString& prefix, const QString& name, const QString& programFolder);

enum class ChannelResult { Answered, NoListener, NoAnswer };

// Who sent a request, as the kernel tells it of the connected socket
// (SO_PEERCRED): never what the request itself claims.
struct ChannelPeer {
    bool known = false;
    uid_t uid = uid_t(-1);
    pid_t pid = 0;
};

// Sends the request and waits up to timeoutMs for the answer line, serving the
// program's events meanwhile (the listener may live in this very program).
// The answer comes without its line end.
ChannelResult localChannelRequest(const QString& channelName, const QByteArray& request, int timeoutMs,
                                  QByteArray* answer);

// The process and the account listening on the channel, as the kernel gave
// them when the listener bound it (SO_PEERCRED of a connection, which needs
// nothing of the listener, stopped or not); not known when nobody listens.
ChannelPeer localChannelListener(const QString& channelName);

// The answering side. Every connection carries one request line; the handler's
// answer goes back and the connection is closed. Requests longer than a line
// of 256 bytes are dropped unanswered. A connection that sends no whole line
// within a few seconds is closed, and no more than a few dozen are open at a
// time: silent connections never use up the program's descriptors. Each
// account (the kernel's word of the peer) has a share of its own, and one
// past it is closed as it is accepted, before anything is read or made for
// it: one account's flood keeps no other out and costs little.
class LocalChannelServer : public QObject {
public:
    static constexpr int kSilentConnectionMs = 5000;
    static constexpr int kMaxConnections = 64;
    static constexpr int kMaxConnectionsPerAccount = 8;

    using Handler = std::function<QByteArray(const QByteArray& request)>;
    // A handler that weighs who asks.
    using PeerHandler = std::function<QByteArray(const QByteArray& request, const ChannelPeer& peer)>;

    // Who may connect: the listening user alone, or also the members of the
    // runtime folder's group (a client of the service run by a lab user).
    enum class Access { User, UserAndGroup };

    explicit LocalChannelServer(Handler handler, QObject* parent = nullptr);
    explicit LocalChannelServer(PeerHandler handler, QObject* parent = nullptr);
    ~LocalChannelServer() override;

    // False with the reason when another program answers on the name already.
    // A socket left behind by a program that died is cleared first. A socket
    // folder that others could enter is refused.
    bool listen(const QString& channelName, QString* error = nullptr, Access access = Access::User);
    void close();
    bool isListening() const;

private:
    void onReadyRead(QLocalSocket* socket);

    // Serves an accepted connection within its account's share; false when
    // the share (or the whole) is used up.
    bool takeUp(int descriptor, uid_t account);

    PeerHandler handler_;
    std::unique_ptr<QLocalServer> server_;
    std::shared_ptr<const void> folderHandle_;  // keeps a deep socket's folder reachable
    int openConnections_ = 0;
    std::map<uid_t, int> perAccount_;      // open connections by account
};

}  // namespace platform
