// Watched folders for real: TavrelService -debug against sorvex-sim, "monitor"
// tasks on local folders. A new file is not held back by a repeat that is
// not yet due; a file under a writer's lock is taken only whole; a change of
// time zone between a stop and a start moves nothing by hours; a folder that
// cannot be read for a while is named once and its files found once it can.
#include "EndToEndFixture.h"
#include "search/tests/SearchSimFixture.h"

#include <QSqlQuery>

#include <chrono>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using searchtest::ionBlock;

QByteArray spectra(int first, int last) {
    QByteArray out;
    for (int i = first; i <= last; ++i) out += ionBlock(i, 400.25 + i);
    return out;
}

// A writer in a child process of its own, as an instrument's software is:
// it opens the file, takes its lock, writes the first part, pauses with the
// lock held, writes the rest and ends (which lets the lock go).
enum class WriterLock { Flock, Posix };

pid_t slowWriter(const QString& path, WriterLock kind, const QByteArray& first, const QByteArray& rest, int pauseSeconds) {
    const QByteArray name = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Only calls that are safe in the child of a threaded process.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) ::_exit(2);
    if (kind == WriterLock::Flock) {
        if (::flock(fd, LOCK_EX) != 0) ::_exit(3);
    } else {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLKW, &lock) != 0) ::_exit(3);
    }
    if (::write(fd, first.constData(), size_t(first.size())) != first.size()) ::_exit(4);
    const struct timespec pause {pauseSeconds, 0};
    ::nanosleep(&pause, nullptr);
    if (::write(fd, rest.constData(), size_t(rest.size())) != rest.size()) ::_exit(4);
    ::_exit(0);
}

class WatchedFolderEndToEnd : public hosttest::EndToEndTest {
protected:
    void runMonitor(int uid, const QString& folder, const QVariantMap& more = {}) {
        QDir().mkpath(folder);
        QVariantMap row = {{"schedule_type", "monitor"},
                           {"monitor_directory", common::modUncName_GetUncPath(folder)},
                           {"monitor_filename", "*.qpl"},
                           {"sub_directories", 0},
                           {"new_files_only", 0}};
        row.insert(more);
        rows->addDueTask(uid, row);
        ask(uid, "Run");
    }
    // File names (without folder) of the task's result rows, in order.
    QStringList resultFiles(int uid) {
        QSqlQuery q = rows->connection().query(
            "SELECT input_data_file FROM Sorvex_Tavrel_Results WHERE task_UID = ? ORDER BY result_number", {uid});
        QStringList out;
        while (q.next()) out << QFileInfo(q.value(0).toString()).fileName();
        return out;
    }
    bool hasRow(int uid, const QString& name) {
        QSqlQuery q = rows->connection().query("SELECT file_name FROM Sorvex_Tavrel_Files WHERE task_UID = ?", {uid});
        while (q.next())
            if (QFileInfo(q.value(0).toString()).fileName() == name) return true;
        return false;
    }
    void setting(const char* name, const char* value) {
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, name, value));
    }
};

// The first file's repeat is due two minutes after its search; a file that
// arrives meanwhile is searched within the task's delays, not after it.
TEST_F(WatchedFolderEndToEnd, ANewFileIsNotHeldBackByARepeatThatIsNotDue) {
    const QString inbox = home.file("inbox");
    startService();
    runMonitor(1, inbox,
               {{"follow_up", 1}, {"fu_score", 100000}, {"fu_repeat", 1}, {"fu_number", 2}, {"fu_interval", "minutes"}});
    testsupport::writeFile(inbox + "/first.qpl", spectra(1, 2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return resultFiles(1).size() == 1; }, 60000)) << qPrintable(log());

    testsupport::writeFile(inbox + "/second.qpl", spectra(3, 4));
    ASSERT_TRUE(testsupport::waitUntil([&] { return resultFiles(1).size() == 2; }, 60000))
        << "the new file waits for the repeat\n" << qPrintable(log());
    EXPECT_EQ(resultFiles(1), (QStringList{"first.qpl", "second.qpl"}));
}

// Two writers hold their file under a lock (flock, and a POSIX lock as lockf
// takes) and pause for eight seconds half-way: each file is searched once,
// whole, after its writer let go.
TEST_F(WatchedFolderEndToEnd, AFileUnderAWritersLockIsTakenOnlyWhole) {
    const QString inbox = home.file("inbox");
    startService();
    runMonitor(1, inbox);
    ASSERT_TRUE(testsupport::waitUntil([&] { return rows->status(1) == "running"; }, 30000)) << qPrintable(log());
    const pid_t writers[] = {
        slowWriter(inbox + "/flocked.qpl", WriterLock::Flock, spectra(1, 15), spectra(16, 30), 8),
        slowWriter(inbox + "/lockf.qpl", WriterLock::Posix, spectra(101, 115), spectra(116, 130), 8),
    };
    for (const pid_t pid : writers) {
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return resultFiles(1).size() >= 2; }, 60000)) << qPrintable(log());
    const QList<QByteArray> bodies = uploads();
    ASSERT_EQ(bodies.size(), 2) << "each file searched once";
    for (const QByteArray& body : bodies) {
        const int first = body.contains("TITLE=spectrum 1\r\n") ? 1 : 101;
        EXPECT_EQ(body.count("BEGIN IONS"), 30) << "searched half-written";
        EXPECT_TRUE(body.contains("TITLE=spectrum " + QByteArray::number(first + 29) + "\r\n"));
    }
}

// A file is found just before the service stops; the service starts again in
// a time zone six hours behind. The file's row, found and measured once, is
// searched within the task's delays, not six hours later.
TEST_F(WatchedFolderEndToEnd, ATimeZoneChangeBetweenAStopAndAStartMovesNothingByHours) {
    // The size is measured again only three seconds after the row is made:
    // the row is stored, unsearched, when the service stops.
    setting("LockedOutDelay", "3");
    const QString inbox = home.file("inbox");
    QProcessEnvironment east = QProcessEnvironment::systemEnvironment(), west = east;
    east.insert("TZ", "Asia/Dhaka");
    west.insert("TZ", "UTC");
    startService(east);
    runMonitor(1, inbox);
    ASSERT_TRUE(testsupport::waitUntil([&] { return rows->status(1) == "running"; }, 30000)) << qPrintable(log());
    testsupport::writeFile(inbox + "/found.qpl", spectra(1, 2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return hasRow(1, "found.qpl"); }, 30000)) << qPrintable(log());
    service->signal(SIGKILL);
    ASSERT_TRUE(service->waitForExit());
    ASSERT_TRUE(resultFiles(1).isEmpty()) << "searched before the stop";

    startService(west);
    ASSERT_TRUE(testsupport::waitUntil([&] { return resultFiles(1).size() == 1; }, 60000))
        << "the row waits for its local time\n" << qPrintable(log());
    EXPECT_EQ(uploads().size(), 1);
}

// The watched folder loses its read permission while its notifications keep
// coming, a file arrives meanwhile, and the folder is readable again a few
// seconds later: the folder is named once, and the file is searched within
// the task's delays, not at the next whole walk ten minutes on.
TEST_F(WatchedFolderEndToEnd, AFolderThatCannotBeReadForAWhileIsNamedOnceAndItsFilesFoundAfter) {
    const QString inbox = home.file("inbox");
    hosttest::ServiceProgram service(home.path(), "LABPC");
    // Root reads any folder: the service runs without that power.
    if (::geteuid() == 0) service.setWrapper({"setpriv", "--bounding-set=-dac_override,-dac_read_search"});
    ASSERT_TRUE(service.start()) << qPrintable(log());
    runMonitor(1, inbox);
    testsupport::writeFile(inbox + "/first.qpl", spectra(1, 2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return resultFiles(1).size() == 1; }, 60000)) << qPrintable(log());

    const QByteArray folder = QFile::encodeName(inbox);
    ASSERT_EQ(::chmod(folder.constData(), 0300), 0);  // written into, not listed
    testsupport::writeFile(inbox + "/late.qpl", spectra(3, 4));
    const QString said = "The watched folder " + inbox + " cannot be read";
    ASSERT_TRUE(testsupport::waitUntil([&] { return log().contains(said); }, 30000)) << qPrintable(log());
    std::this_thread::sleep_for(std::chrono::seconds(6));  // the fault lasts: several looks
    EXPECT_TRUE(log().contains("Permission denied")) << qPrintable(log());
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return resultFiles(1).size() == 2; }, 30000))
        << "the file waits for the whole walk\n" << qPrintable(log());
    EXPECT_EQ(resultFiles(1), (QStringList{"first.qpl", "late.qpl"}));
    EXPECT_TRUE(log().contains("The watched folder " + inbox + " can be read again")) << qPrintable(log());
    EXPECT_EQ(log().count("cannot be read"), 1) << qPrintable(log());
}

}  // namespace
