// The service on a damaged task database file (16 bytes written over the
// head of a table's first page) and beside a side file planted as something
// else than a file: each is named once, with the file and what the engine
// said, never at every poll; what can be read goes on; everything goes on by
// itself once the file is whole again.
#include "DbFaultFixture.h"

#include "platform/testsupport/DamagedPage.h"

#include <sys/stat.h>

namespace {

class DamagedDatabase : public hosttest::DbFaultTest {
protected:
    void SetUp() override {
        DbFaultTest::SetUp();
        if (IsSkipped()) return;
        useDatabase(db->connectionString());
    }
};

TEST_P(DamagedDatabase, ADamagedTaskListIsNamedOnceAndTheRequestsWaitForItsMend) {
    rows->addTask(1, {{"task_status", "completed"}});
    startService();
    // A Run the poll is to read from the damaged page.
    addNowTask(2, {dataFile(home.file("data/run2.qpl"))});
    auto page = std::make_unique<testsupport::DamagedPage>(rows->connection(), db->file(), "Sorvex_Tavrel_Tasks");
    ASSERT_TRUE(page->damaged());
    testsupport::touchDatabase(rows->connection());
    for (int i = 0; i < 5; ++i) wake();  // each wake-up returns once its poll has run
    ASSERT_TRUE(waitForLog("The task database is damaged (database disk image is malformed")) << qPrintable(log());
    EXPECT_EQ(logged("The task database is damaged"), 1) << qPrintable(log());
    EXPECT_TRUE(log().contains(db->file())) << qPrintable(log());
    EXPECT_EQ(logged("TVS1003"), 0) << qPrintable(log());

    page->mend();
    testsupport::touchDatabase(rows->connection());
    wake();
    ASSERT_TRUE(waitForLog("The task database can be read again")) << qPrintable(log());
    // The Run that waited goes its whole way.
    ASSERT_TRUE(ends(2, "completed")) << qPrintable(log());
    EXPECT_EQ(results(2), 1);
    EXPECT_EQ(rows->response(2), "OK");
}

// A task whose data files lie on a damaged page is paused, with the reason
// and the file named; the service goes on answering, and the task, resumed
// once the page is whole, runs to its result.
TEST_P(DamagedDatabase, ATaskWhoseFilesCannotBeReadIsPausedAndResumedOnceMended) {
    addNowTask(1, {dataFile(home.file("data/run1.qpl"))});
    auto page = std::make_unique<testsupport::DamagedPage>(rows->connection(), db->file(), "Sorvex_Tavrel_Files");
    ASSERT_TRUE(page->damaged());
    startService();
    ASSERT_TRUE(ends(1, "paused")) << qPrintable(log());
    EXPECT_TRUE(log().contains("database disk image is malformed (" + db->file() + ")")) << qPrintable(log());
    EXPECT_EQ(results(1), 0);

    page->mend();
    testsupport::touchDatabase(rows->connection());
    rows->request(1, "Resume");
    wake();
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
}

// A named pipe planted as the write-ahead log: the service names it once,
// with the pipe's path and what to do, stays up and looks again every few
// seconds; once the pipe is gone it goes on by itself, with no restart.
TEST_P(DamagedDatabase, APipeAtTheWriteAheadLogIsNamedOnceAndWaitedOn) {
    addNowTask(1, {dataFile(home.file("data/run1.qpl"))});
    rows.reset();  // the test's own connection is closed: the log goes with it
    const QString wal = db->file() + "-wal";
    ASSERT_FALSE(QFileInfo::exists(wal));
    ASSERT_EQ(::mkfifo(QFile::encodeName(wal).constData(), 0660), 0);
    hosttest::ServiceProgram service(home.path(), "LABPC");
    ASSERT_TRUE(service.launch({"-debug"}));
    ASSERT_TRUE(waitForLog("The task database's write-ahead log " + wal + " is a named pipe", 1, 30000))
        << qPrintable(log());
    EXPECT_TRUE(log().contains("Remove it")) << qPrintable(log());
    // Still there after a few looks; said once all the same.
    ASSERT_FALSE(service.waitForExit(7000)) << "the service ended\n" << qPrintable(log());
    EXPECT_EQ(logged("is a named pipe"), 1) << qPrintable(log());
    EXPECT_EQ(logged("|Connected to "), 0) << qPrintable(log());

    ASSERT_TRUE(QFile::remove(wal));
    ASSERT_TRUE(waitForLog("|Connected to ", 1, 30000)) << qPrintable(log());
    rows = std::make_unique<hosttest::TaskRows>(db->connectionString());
    wake();
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(logged("is a named pipe"), 1) << qPrintable(log());
    EXPECT_TRUE(service.running());
}

INSTANTIATE_TEST_SUITE_P(Engines, DamagedDatabase, ::testing::Values(testsupport::DbEngine::Sqlite),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
