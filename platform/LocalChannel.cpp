#include "platform/LocalChannel.h"

#include "platform/ProgramFolder.h"
#include "platform/UniqueFd.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr qsizetype kMaxLine = 256;
}

QString localChannelFileName(const QString& prefix, const QString& name, const QString& programFolder) {
    const QByteArray key = name.toLower().toUtf8() + '\n' + programFolder.toUtf8();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return prefix + QLatin1Char('-') + hash;
}

namespace {
// A member who swaps run/ back and forth shows an untrusted folder for a
// moment only: it is looked at a few times before it counts as untrusted.
constexpr int kNameLooks = 10;
constexpr int kNameLookPauseMs = 20;
}  // namespace

QString localChannelName(const QString& prefix, const QString& name, const QString& programFolder) {
    // A folder another account may write holds sockets of anybody's making.
    for (int look = 0; !runtimeFolderProblem(programFolder).isEmpty(); ++look) {
        if (look + 1 >= kNameLooks) return QString();
        QThread::msleep(kNameLookPauseMs);
    }
    return runtimeFolder(programFolder) + QLatin1Char('/') + localChannelFileName(prefix, name, programFolder);
}

namespace {

// The address a socket is bound and reached at: its path when that fits the
// kernel's limit, else "/proc/self/fd/<folder>/<name>" through a descriptor of
// its folder, which the holder keeps open while it uses the address.
struct ChannelAddress {
    QString address;
    std::shared_ptr<const void> folder;  // the folder's descriptor, when one is used
    QString error;
};

constexpr qsizetype kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

ChannelAddress channelAddress(const QString& channelName) {
    if (!channelName.startsWith(QLatin1Char('/')) || QFile::encodeName(channelName).size() <= kMaxSocketPath)
        return {channelName, nullptr, QString()};
    const QFileInfo info(channelName);
    auto holder = std::make_shared<const UniqueFd>(
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!*holder)
        return {QString(), nullptr,
                QStringLiteral("%1: %2").arg(info.absolutePath(), QString::fromLocal8Bit(std::strerror(errno)))};
    const QString address = QStringLiteral("/proc/self/fd/%1/%2").arg(holder->get()).arg(info.fileName());
    if (QFile::encodeName(address).size() > kMaxSocketPath)
        return {QString(), nullptr, QStringLiteral("the socket name %1 is too long").arg(info.fileName())};
    return {address, std::move(holder), QString()};
}

// Why the opened folder of a socket may not be trusted, else empty: only
// its owner may write it, and that owner is this account or the owner of
// the folder above it (the program folder's owner for run/).
QString untrustedFolder(int folder, const QString& path) {
    struct stat st {}, above {};
    if (::fstat(folder, &st) != 0) return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    const bool ownerTrusted =
        st.st_uid == ::geteuid() ||
        (::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &above) == 0 && st.st_uid == above.st_uid);
    if (ownerTrusted && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return QString();
    return QStringLiteral("%1 is not the folder of its owner alone").arg(path);
}

// Another account that swaps the folder back and forth keeps a client out
// for a moment at most: the folder is looked at again until it is the
// trusted one (the service puts it back within its poll), within the
// request's time and this bound.
constexpr int kFolderLooksMs = 3000;
constexpr int kFolderLookPauseMs = 20;

// The address a client reaches a socket at: through a descriptor of its
// folder, opened once and checked through that descriptor, so a folder
// swapped in after the check is never reached.
ChannelAddress checkedAddress(const QString& channelName, const QDeadlineTimer& deadline) {
    if (!channelName.startsWith(QLatin1Char('/'))) return {channelName, nullptr, QString()};
    const QFileInfo info(channelName);
    QString why;
    const QDeadlineTimer looks(std::min<qint64>(kFolderLooksMs, std::max<qint64>(0, deadline.remainingTime())));
    for (int look = 0; look == 0 || !looks.hasExpired(); ++look) {
        if (look > 0) QThread::msleep(kFolderLookPauseMs);
        auto holder = std::make_shared<const UniqueFd>(
            ::open(QFile::encodeName(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!*holder) {
            why = QStringLiteral("%1: %2").arg(info.absolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
            continue;
        }
        why = untrustedFolder(holder->get(), info.absolutePath());
        if (!why.isEmpty()) continue;
        const QString address = QStringLiteral("/proc/self/fd/%1/%2").arg(holder->get()).arg(info.fileName());
        if (QFile::encodeName(address).size() > kMaxSocketPath)
            return {QString(), nullptr, QStringLiteral("the socket name %1 is too long").arg(info.fileName())};
        return {address, std::move(holder), QString()};
    }
    return {QString(), nullptr, why};
}

enum class Attempt { Answered, NoListener, HungUp, TimedOut };

Attempt requestOnce(const QString& channelName, const QByteArray& request, const QDeadlineTimer& deadline,
                    int timeoutMs, QByteArray* answer) {
    if (channelName.isEmpty()) return Attempt::NoListener;
    const ChannelAddress address = checkedAddress(channelName, deadline);
    if (address.address.isEmpty()) return Attempt::NoListener;
    QLocalSocket socket;
    socket.connectToServer(address.address);
    // A local connection is made by the kernel, without the listener's help.
    if (!socket.waitForConnected(std::min(timeoutMs, 2000))) return Attempt::NoListener;
    socket.write(request + '\n');
    socket.flush();

    QByteArray received;
    while (true) {
        received += socket.readAll();
        const qsizetype end = received.indexOf('\n');
        if (end >= 0) {
            if (answer) *answer = received.left(end);
            return Attempt::Answered;
        }
        if (socket.state() != QLocalSocket::ConnectedState) {
            // The listener may answer and hang up between our read and this
            // test: whatever it sent is still buffered.
            received += socket.readAll();
            const qsizetype last = received.indexOf('\n');
            if (last < 0) return Attempt::HungUp;
            if (answer) *answer = received.left(last);
            return Attempt::Answered;
        }
        if (deadline.hasExpired() || received.size() > kMaxLine) return Attempt::TimedOut;
        // The listener may be in this program: keep its events served.
        QEventLoop loop;
        QObject::connect(&socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::max<qint64>(1, deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace

ChannelResult localChannelRequest(const QString& channelName, const QByteArray& request, int timeoutMs,
                                  QByteArray* answer) {
    const QDeadlineTimer deadline(timeoutMs);
    // A listener that is only coming up (or going) can take a connection and
    // drop it unanswered; ask again a few times before calling it silent.
    for (int attempt = 0;; ++attempt) {
        switch (requestOnce(channelName, request, deadline, timeoutMs, answer)) {
            case Attempt::Answered: return ChannelResult::Answered;
            case Attempt::NoListener: return ChannelResult::NoListener;
            case Attempt::TimedOut: return ChannelResult::NoAnswer;
            case Attempt::HungUp:
                if (attempt >= 3 || deadline.hasExpired()) return ChannelResult::NoAnswer;
                QThread::msleep(20);
                break;
        }
    }
}

ChannelPeer localChannelListener(const QString& channelName) {
    if (channelName.isEmpty()) return {};
    const ChannelAddress address = checkedAddress(channelName, QDeadlineTimer(0));
    const QByteArray path = QFile::encodeName(address.address);
    sockaddr_un where {};
    if (path.isEmpty() || path.size() > kMaxSocketPath) return {};
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path, path.constData(), size_t(path.size()));
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // A full backlog (EAGAIN) leaves the credentials unknown.
    if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) return {};
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials ||
        credentials.pid <= 0)
        return {};
    return {true, credentials.uid, credentials.pid};
}

LocalChannelServer::LocalChannelServer(Handler handler, QObject* parent)
    : QObject(parent),
      handler_([plain = std::move(handler)](const QByteArray& request, const ChannelPeer&) {
          return plain ? plain(request) : QByteArray();
      }) {}

LocalChannelServer::LocalChannelServer(PeerHandler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

LocalChannelServer::~LocalChannelServer() {
    close();
    // Their ends count down the shares, which must still be there.
    qDeleteAll(findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly));
}

namespace {

ChannelPeer peerOf(int descriptor) {
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && length == sizeof credentials)
        return {true, credentials.uid, credentials.pid};
    return {};
}

// Hands each accepted connection, with the account the kernel names for
// it, to its taker; one the taker refuses is closed before anything is
// made for it.
class GatedServer : public QLocalServer {
public:
    using Taker = std::function<bool(int descriptor, uid_t account)>;
    explicit GatedServer(Taker take) : take_(std::move(take)) {}

protected:
    void incomingConnection(quintptr descriptor) override {
        const ChannelPeer peer = peerOf(int(descriptor));
        if (!peer.known || !take_(int(descriptor), peer.uid)) ::close(int(descriptor));
    }

private:
    Taker take_;
};

}  // namespace

bool LocalChannelServer::takeUp(int descriptor, uid_t account) {
    if (openConnections_ >= kMaxConnections) return false;
    int& open = perAccount_[account];
    if (open >= kMaxConnectionsPerAccount) return false;
    auto* socket = new QLocalSocket(this);  // outlives a close() made while it is served
    if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        delete socket;
        return false;
    }
    ++open;
    ++openConnections_;
    connect(socket, &QObject::destroyed, this, [this, account] {
        --openConnections_;
        if (--perAccount_[account] <= 0) perAccount_.erase(account);
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Served or not, a connection ends within its time.
    QTimer::singleShot(kSilentConnectionMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0) onReadyRead(socket);
    return true;
}

bool LocalChannelServer::listen(const QString& channelName, QString* error, Access access) {
    close();
    if (channelName.isEmpty()) {
        if (error) *error = QStringLiteral("no folder that can be trusted holds the channel");
        return false;
    }
    if (channelName.startsWith(QLatin1Char('/'))) {
        const QString problem = privateFolderProblem(QFileInfo(channelName).absolutePath());
        if (!problem.isEmpty()) {
            if (error) *error = problem;
            return false;
        }
    }
    ChannelAddress address = channelAddress(channelName);
    if (address.address.isEmpty()) {
        if (error) *error = address.error;
        return false;
    }
    {
        QLocalSocket probe;
        probe.connectToServer(address.address);
        if (probe.waitForConnected(500)) {
            if (error) *error = QStringLiteral("another program answers on %1 already").arg(channelName);
            return false;
        }
    }
    QLocalServer::removeServer(address.address);  // a socket file left by a program that died
    auto server =
        std::make_unique<GatedServer>([this](int descriptor, uid_t account) { return takeUp(descriptor, account); });
    // Room in the kernel's queue while a flood is closed as fast as it comes.
    server->setMaxPendingConnections(kMaxConnections * 2);
    server->setSocketOptions(access == Access::UserAndGroup
                                 ? QLocalServer::UserAccessOption | QLocalServer::GroupAccessOption
                                 : QLocalServer::UserAccessOption);
    if (!server->listen(address.address)) {
        if (error) *error = channelName + QStringLiteral(": ") + server->errorString();
        return false;
    }
    server_ = std::move(server);
    folderHandle_ = std::move(address.folder);
    return true;
}

void LocalChannelServer::close() {
    if (!server_) return;
    server_->close();  // removes the socket file, through the folder's descriptor if need be
    server_.release()->deleteLater();  // may be closed from inside one of its own handlers
    folderHandle_.reset();
}

bool LocalChannelServer::isListening() const { return server_ && server_->isListening(); }

void LocalChannelServer::onReadyRead(QLocalSocket* socket) {
    QPointer<QLocalSocket> guard(socket);
    if (socket->property("served").toBool()) return;  // one request per connection
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLine) socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxLine + 1).trimmed();
    socket->setProperty("served", true);
    const ChannelPeer peer = peerOf(int(socket->socketDescriptor()));
    QByteArray reply;
    try {
        reply = handler_ ? handler_(line, peer) : QByteArray();
    } catch (...) {
        reply.clear();  // nothing escapes a handler; the caller sees no answer
    }
    if (!guard) return;
    if (!reply.isEmpty()) {
        guard->write(reply + '\n');
        guard->flush();
    }
    guard->disconnectFromServer();
}

}  // namespace platform
