// A server connection's waits: the keep-alives and bounds every connection
// has, a server that stops answering under a statement or an open, the
// window's thread served meanwhile, and an attempt to reopen that never waits.
#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"
#include "platform/DatabaseWait.h"
#include "platform/Error.h"
#include "platform/InetWait.h"
#include "platform/OleDbConnectionString.h"
#include "platform/ProcessIdentity.h"
#include "platform/testsupport/ServerFaults.h"
#include "platform/testsupport/TestDatabase.h"
#include "platform/testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using platform::AdoConnection;
using testsupport::DbEngine;
namespace adoerr = platform::adoerr;

namespace {

platform::Error errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::Error& e) {
        return e;
    }
    return platform::Error(0, QString());
}

int socketOf(AdoConnection& c) {
    const QVariant handle = c.database().driver()->handle();
    return PQsocket(*static_cast<PGconn* const*>(handle.constData()));
}

int socketOption(int fd, int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    ::getsockopt(fd, level, name, &value, &size);
    return value;
}

// A policy as a window installs one: it counts its servings and cancels
// after a few of them.
struct CountingWait {
    QStringList addresses;
    int served = 0;
    int cancelAfter = 3;
    bool servedInsideWait = true;
    platform::DatabaseWaitPolicy previous;
    CountingWait() {
        previous = platform::setDatabaseWaitPolicy(
            {[this](const QString& address) { addresses << address; }, [] {},
             [this] {
                 ++served;
                 servedInsideWait = servedInsideWait && platform::requestWaiting();
                 QCoreApplication::processEvents();
             },
             [this] { return served >= cancelAfter; }});
    }
    ~CountingWait() { platform::setDatabaseWaitPolicy(std::move(previous)); }
};

QString silentHost(const QTcpServer& silent, const QString& extra = {}) {
    return QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=tavrel;User ID=lab;Password=pw%2")
        .arg(silent.serverPort())
        .arg(extra);
}

}  // namespace

// Keep-alives and a time-out on unacknowledged data unless the site sets its own.
TEST(AdoServerWait, EveryConnectionHasKeepAlivesAndABoundOnUnacknowledgedData) {
    testsupport::TestDatabase db(DbEngine::Postgres);
    if (!db.available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
    const struct {
        const char* extra;
        int idle, interval, count, userTimeoutMs;
        const char* serverIdle;  // the server's own keep-alives, which a site's "options" may set
    } cases[] = {
        {"", 5, 2, 3, 20000, "60"},
        {";keepalives_idle=7;keepalives_interval=2;keepalives_count=4;tcp_user_timeout=9000;options=-c "
         "tcp_keepalives_idle=90",
         7, 2, 4, 9000, "90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        AdoConnection connection;
        connection.open(db.connectionString() + QString::fromLatin1(c.extra));
        const int fd = socketOf(connection);
        EXPECT_EQ(socketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), c.idle);
        EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), c.interval);
        EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), c.count);
        EXPECT_EQ(socketOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), c.userTimeoutMs);
        // The server drops a session whose client went without a word
        // within minutes, not the system's two hours.
        QSqlQuery q = connection.query("SELECT current_setting('tcp_keepalives_idle'), "
                                       "current_setting('tcp_keepalives_interval'), current_setting('tcp_keepalives_count')");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), c.serverIdle);
        EXPECT_EQ(q.value(1).toString(), "10");
        EXPECT_EQ(q.value(2).toString(), "6");
    }
}

// A network cut that the server never notices leaves a connection's session,
// and the lock it holds, alive on the server. Reopened, the connection ends
// its own ghost and takes the lock again; so does a connection that finds
// the lock held by a session of a process of this computer that has ended.
// One of another computer is left alone, maybe a ghost; one of a program
// that names no process is nobody's ghost but a live holder (a login of
// another program holds it); another connection of this very process is
// alive (see AdoTest).
TEST(AdoServerWait, AGhostSessionHoldingALockIsEndedAndOnlyAGhost) {
    testsupport::TestDatabase db(DbEngine::Postgres);
    if (!db.available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
    using Holder = AdoConnection::LockHolder;
    const QString server = platform::OleDbConnectionString::parse(db.connectionString()).dataSource();
    testsupport::SilentRelay relay(server.section(':', 0, 0), quint16(server.section(':', 1).toUInt()));
    AdoConnection c;
    c.open(relay.through(db.connectionString()));
    ASSERT_TRUE(c.tryLockSession("TavrelService LABPC"));
    relay.cutUnseenByServer();
    EXPECT_FALSE(c.ping());
    ASSERT_TRUE(c.reopen());
    EXPECT_EQ(c.lockHolder(), Holder::Ended);
    EXPECT_EQ(c.sessionLockName(), "TavrelService LABPC");

    const QString thisComputer = platform::thisProcessIdentity().section('.', 0, 0);
    const struct {
        QString identity;
        bool taken;
        Holder holder;
    } cases[] = {
        {thisComputer + ".999999999.1", true, Holder::Ended},  // no such process here any more
        {"0badc0de.4242.1", false, Holder::Unknown},           // another computer's
        {"", false, Holder::Live},                             // a program that names no process
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(qPrintable(k.identity));
        AdoConnection holder;
        holder.open(db.connectionString());
        ASSERT_TRUE(holder.tryLockSession("TavrelService OTHERPC"));
        holder.query("SELECT set_config('application_name', ?, false)", {"TavrelService OTHERPC " + k.identity}).finish();
        AdoConnection taker;
        taker.open(db.connectionString());
        EXPECT_EQ(taker.tryLockSession("TavrelService OTHERPC", 200), k.taken);
        EXPECT_EQ(taker.lockHolder(), k.holder);
        EXPECT_EQ(holder.ping(), !k.taken);
    }
}

// A server process that stops under a statement (its host still acknowledges
// what is sent, so no TCP time-out ever fires): without a window the
// statement fails within its bound, naming the server and the database; on
// a window's thread the wait serves the window and Cancel ends it. Either
// way the connection is closed, says so at once, and opens again.
TEST(AdoServerWait, AStoppedServerFailsTheStatementWithinItsBoundOrAtCancel) {
    testsupport::TestDatabase db(DbEngine::Postgres);
    if (!db.available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
    const auto cs = platform::OleDbConnectionString::parse(db.connectionString());
    const QString address = cs.dataSource();
    const QString database = cs.value("Initial Catalog");
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "no window");
        AdoConnection c;
        c.open(db.connectionString());
        testsupport::StoppedServerProcess stopped(testsupport::serverProcessOf(c), 60000);
        if (!stopped.stopped()) GTEST_SKIP() << "the server's processes cannot be stopped by this user";
        std::optional<CountingWait> wait;
        if (window) wait.emplace();
        const platform::Error e = errorOf([&] { c.query("SELECT 1", {}, 1).next(); });
        stopped.resume();
        if (window) {
            EXPECT_EQ(e.number(), adoerr::OperationCancelled) << qPrintable(e.description());
            EXPECT_EQ(wait->addresses, QStringList{address});
            EXPECT_GE(wait->served, 3);
            EXPECT_TRUE(wait->servedInsideWait);
        } else {
            EXPECT_EQ(e.number(), adoerr::Timeout) << qPrintable(e.description());
            EXPECT_TRUE(e.description().contains("within 11 seconds")) << qPrintable(e.description());
        }
        EXPECT_TRUE(e.description().contains(database + " at " + address)) << qPrintable(e.description());
        wait.reset();
        EXPECT_FALSE(c.ping());
        ASSERT_TRUE(c.reopen());
        EXPECT_TRUE(c.ping());
    }
}

// A host that accepts and never answers: an open on the window's thread ends
// at Cancel, one without a window within libpq's bound, and a reopen without
// waiting answers at once, again and again, until its attempt has failed.
TEST(AdoServerWait, ASilentHostEndsAnOpenAtCancelOrItsBoundAndAReopenNeverWaits) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    AdoConnection c;
    {
        CountingWait wait;
        const platform::Error e = errorOf([&] { c.open(silentHost(silent)); });
        EXPECT_EQ(e.number(), adoerr::OperationCancelled) << qPrintable(e.description());
        EXPECT_EQ(wait.addresses, QStringList{address});
        EXPECT_TRUE(e.description().contains("tavrel at " + address)) << qPrintable(e.description());
    }
    const platform::Error bounded = errorOf([&] { c.open(silentHost(silent, ";connect_timeout=2")); });
    EXPECT_EQ(bounded.number(), adoerr::Timeout) << qPrintable(bounded.description());
    EXPECT_TRUE(bounded.description().contains("no answer within 2 seconds")) << qPrintable(bounded.description());
    EXPECT_FALSE(bounded.description().contains("pw")) << qPrintable(bounded.description());

    // The string of the failed open is what a reopen tries.
    for (int turn = 0; turn < 5; ++turn) {
        EXPECT_EQ(c.reopenWithoutWaiting(), AdoConnection::Reopening::Pending);
        EXPECT_TRUE(c.reopenPending());
        EXPECT_FALSE(c.isOpen());
    }
    silent.close();
    QString why;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return c.reopenWithoutWaiting(&why) == AdoConnection::Reopening::Failed; }, 30000));
    EXPECT_TRUE(why.contains(address)) << qPrintable(why);
    EXPECT_FALSE(c.reopenPending());
    // Closing gives up an attempt under way at once.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, silent.serverPort()));
    EXPECT_EQ(c.reopenWithoutWaiting(), AdoConnection::Reopening::Pending);
    c.close();
    EXPECT_FALSE(c.reopenPending());
}
