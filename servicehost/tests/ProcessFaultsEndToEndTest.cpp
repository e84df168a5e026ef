// Faults of the service's own process, for real: TavrelService -debug against
// sorvex-sim. The reader of its output goes away, a hang-up reaches it, its
// open-file limit is lowered under it, its server address carries a user
// and a password. Each time the tasks end once, without a Resume.
#include "EndToEndFixture.h"

#include "common/ServiceCommands.h"

#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using hosttest::kApp;

class ProcessFaultsEndToEnd : public hosttest::EndToEndTest {
protected:
    // A task asked to run through its row only: the wake-up's socket would
    // take a descriptor of the service's own.
    void addTaskWithoutWakeUp(int uid) {
        addTask(uid, {{"task_status", "new"}});
        rows->request(uid, "Run");
    }
    static int openDescriptors(qint64 pid) {
        int n = 0;
        for (QDirIterator it(QStringLiteral("/proc/%1/fd").arg(pid), QDir::Files | QDir::System); it.hasNext(); it.next())
            ++n;
        return n;
    }
    // The last line of the log says the service shut down.
    bool shutDownLast() const {
        const QStringList lines = hosttest::eventLog(home.path());
        return !lines.isEmpty() && lines.last().contains(" Sorvex Tavrel Service Shut Down ");
    }
};

// `-debug 2>&1 | head -1`: the reader of the echo goes away after the first
// line; the service goes on in its event log. A hang-up then stops it as a
// stop does, with its line, and the task it had taken up is run at the next
// start.
TEST_F(ProcessFaultsEndToEnd, AClosedOutputIsDroppedAndAHangUpIsACleanStop) {
    const QString bash = QStandardPaths::findExecutable("bash");
    if (bash.isEmpty()) GTEST_SKIP() << "bash is needed for the pipe";
    service = std::make_unique<hosttest::ServiceProgram>(home.path(), "LABPC");
    // The pipe's status is the service's own: 141 had a broken pipe ended it.
    service->setWrapper({bash, "-c", "set -o pipefail; \"$0\" \"$@\" 2>&1 | head -1 >/dev/null"});
    ASSERT_TRUE(service->start()) << qPrintable(log());
    addTask(1);
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());

    addTask(2, {}, 3);
    ASSERT_TRUE(testsupport::waitUntil([&] { return loggedFor(2, "Search submitted") >= 1; }, 30000))
        << qPrintable(log());
    const std::optional<qint64> pid = common::runningService(home.path());
    ASSERT_TRUE(pid.has_value());
    ASSERT_EQ(::kill(pid_t(*pid), SIGHUP), 0);
    ASSERT_TRUE(service->waitForExit());
    EXPECT_EQ(service->exitCode(), 0);
    EXPECT_TRUE(shutDownLast()) << qPrintable(log());

    startService();
    ASSERT_TRUE(ends(2, "completed")) << qPrintable(log());
    EXPECT_EQ(results(2), 3);
}

// The open-file limit is lowered to what the running service holds while
// three tasks search and a fourth is asked to run: what meets it waits,
// said once for the service, never paused nor blamed on a task's settings;
// raised again, every task completes by itself.
TEST_F(ProcessFaultsEndToEnd, OpenFilesRunOutUnderTheServiceAndTheTasksGoOnOnceRaised) {
    ASSERT_TRUE(sim.reload(R"({"search": {"states": ["running", "running", "running", "complete"]}, "bodies": ")" +
                           bodies.toUtf8() + "\"}"));
    ASSERT_TRUE(common::modGlobal_SaveSetting(kApp, common::PreferencesSection, "TaskCheckInterval", "1"));
    startService();
    for (int uid = 1; uid <= 3; ++uid) addTask(uid, {}, 2);
    for (int uid = 1; uid <= 3; ++uid)
        ASSERT_TRUE(testsupport::waitUntil([&] { return loggedFor(uid, "Search submitted") >= 1; }, 30000))
            << qPrintable(log());

    const pid_t pid = pid_t(service->pid());
    rlimit before{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &before), 0);
    const rlimit low{rlim_t(openDescriptors(pid)), before.rlim_max};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &low, nullptr), 0);
    struct Restore {
        pid_t pid;
        rlimit limit;
        ~Restore() { ::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr); }
    } restore{pid, before};
    addTaskWithoutWakeUp(4);

    const QString said = "the service has run out of open files: raise its limit (LimitNOFILE / ulimit -n)";
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged(said) > 0; }, 30000)) << qPrintable(log());
    // A running task meets it only where its next step needs a descriptor
    // (a request on a kept-alive connection needs none): one that met it
    // waits with these words, never with others.
    for (int uid = 1; uid <= 3; ++uid)
        EXPECT_TRUE(note(uid).isEmpty() || note(uid).contains(said)) << uid << ": " << qPrintable(note(uid));
    EXPECT_EQ(rows->requestWord(4).toString(), "Run") << "the Run waits in its row";
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &before, nullptr), 0);

    for (int uid = 1; uid <= 4; ++uid) {
        ASSERT_TRUE(ends(uid, "completed")) << uid << "\n" << qPrintable(log());
        EXPECT_EQ(results(uid), uid == 4 ? 1 : 2) << uid;
        EXPECT_EQ(note(uid), "") << uid;
    }
    EXPECT_EQ(logged(said), 1) << qPrintable(log());
    EXPECT_EQ(logged("the service has open files again"), 1) << qPrintable(log());
    for (const char* blamed : {"Parameter", "(TVS1015)", "paused", "Too many open files", "cache folder"})
        EXPECT_EQ(logged(blamed), 0) << blamed << "\n" << qPrintable(log());
    EXPECT_TRUE(service->running());
}

// A user and a password written into the server's address: every request
// carries them, nothing stores them as settings, and the password is
// written nowhere (the event log, standard error, the task database).
TEST_F(ProcessFaultsEndToEnd, CredentialsInTheServerAddressAreUsedAndWrittenNowhere) {
    const QString secret = "Pw7secretXq";
    // The server turns away every request without them.
    ASSERT_TRUE(sim.reload(R"({"httpAuth": {"user": "labuser", "password": "Pw7secretXq"}, "bodies": ")" +
                           bodies.toUtf8() + "\"}"))
        << qPrintable(sim.error());
    QString url = sim.baseUrl();
    url.replace("://", "://labuser:" + secret + "@");
    ASSERT_TRUE(common::modGlobal_SaveSetting(kApp, common::PreferencesSection, "BaseUrl", url));
    startService();
    for (int uid = 1; uid <= 2; ++uid) addTask(uid);
    for (int uid = 1; uid <= 2; ++uid) {
        ASSERT_TRUE(ends(uid, "completed")) << uid << "\n" << qPrintable(log());
        EXPECT_EQ(results(uid), 1);
    }
    service->signal(SIGTERM);
    ASSERT_TRUE(service->waitForExit());
    EXPECT_EQ(logged("conflicting passwords"), 0) << qPrintable(log());
    EXPECT_FALSE(log().contains(secret)) << qPrintable(log());
    EXPECT_FALSE(service->standardError().contains(secret));
    for (const char* name : {"WebUserName", "WebPassword"})
        EXPECT_EQ(common::modGlobal_GetSetting(kApp, common::PreferencesSection, name).toString(), "")
            << name;
    // Every file of the program folder and of the task database but the
    // settings the user wrote it into.
    rows.reset();
    for (const QString& folder : {home.path(), db.folder()})
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.endsWith("registry.hive") || path.startsWith(bodies)) continue;
            EXPECT_FALSE(testsupport::readFile(path).contains(secret.toUtf8())) << qPrintable(path);
        }
}

// A named pipe stands where the parameter set of a running task should be
// as the service takes the task up: the task is not paused (the reason
// would outlive the pipe) but waits, said once with what stands there; once
// the pipe is a file again, the task runs to its end by itself.
TEST_F(ProcessFaultsEndToEnd, AParameterSetThatIsNoFileIsWaitedForUntilItIsOne) {
    const QString pipe = home.file("piped.par");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0660), 0);
    addTask(1, {{"parameter_set", common::modUncName_GetUncPath(pipe)}, {"task_status", "running"}});
    startService();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return rows->column(1, "status_note").toString().contains("is a named pipe, not a file"); }, 30000))
        << qPrintable(log());
    // Some looks later (one each 2 s) it still waits, said once.
    QThread::msleep(4500);
    EXPECT_EQ(rows->status(1), "running");
    EXPECT_EQ(loggedFor(1, "is a named pipe"), 1) << qPrintable(log());
    EXPECT_EQ(logged("|1|Task paused"), 0) << qPrintable(log());

    ASSERT_TRUE(QFile::remove(pipe));
    ASSERT_TRUE(QFile::copy(home.file("search.par"), pipe));
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(logged("not found"), 0) << qPrintable(log());
}

}  // namespace
