// The task database on a small file system that fills while a task runs:
// its result, its status and the answer to a pause wait for space, the task
// is never left paused in the service while its row says "running", and once
// space is freed everything goes on by itself, nothing lost or doubled.
#include "DbFaultFixture.h"

#include <QFile>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// A tmpfs of its own, mounted for the test's life (root only).
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& folder) : folder_(folder) {
        QDir().mkpath(folder_);
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, "size=4m,mode=0770") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // Writes a file until the file system has no block left.
    void fill() {
        QFile filler(folder_ + "/filler");
        if (!filler.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    void free() { QFile::remove(folder_ + "/filler"); }

private:
    QString folder_;
    bool mounted_ = false;
};

class FullDatabase : public hosttest::DbFaultTest {
protected:
    // A small file system for the task database; false where none can be mounted.
    bool mountSmallDisk() {
        disk = std::make_unique<SmallFileSystem>(home.file("full"));
        return disk->mounted();
    }
    // Task 1 on a task database in it, its search submitted.
    void startTask() {
        const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + home.file("full/TaskDB.mdb");
        platform::AdoConnection::createDatabase(cs);
        useDatabase(cs);
        addNowTask(1, {dataFile(home.file("data/run1.qpl"))});
        startService();
        ASSERT_TRUE(waitForLog("|1|Search submitted")) << qPrintable(log());
    }
    void TearDown() override {
        // Nothing may hold the file system when it goes.
        DbFaultTest::TearDown();
        disk.reset();
    }
    std::unique_ptr<SmallFileSystem> disk;
};

// The disk fills before the search ends: its result row and the task's end
// wait for space, and the task is never paused for it.
TEST_P(FullDatabase, AResultThatMeetsAFullDiskIsStoredOnceSpaceReturns) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    if (!mountSmallDisk()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    ASSERT_NO_FATAL_FAILURE(startTask());
    disk->fill();
    // The service has read the search's end from the server.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.targets().filter("client.pl?results").size() > 0; }, 30000));
    for (int i = 0; i < 3; ++i) wake();
    EXPECT_EQ(rows->status(1), "running");
    EXPECT_EQ(results(1), 0);

    disk->free();
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(logged("The task database takes no writes (database or disk is full"), 1) << qPrintable(log());
    EXPECT_EQ(logged("|1|Waiting for the task database (database or disk is full"), 1) << qPrintable(log());
    // Said once writes have gone through for a while.
    ASSERT_TRUE(waitForLog("The task database takes writes again")) << qPrintable(log());
    EXPECT_EQ(logged("The task database takes writes again"), 1) << qPrintable(log());
    EXPECT_EQ(logged("Task paused"), 0) << qPrintable(log());
    EXPECT_EQ(logged("TVS10"), 0) << qPrintable(log());
}

// A pause asked for as the disk fills: it waits for space, the task stays
// "running" in its row and in the service alike meanwhile, and then the
// pause and the user's resume go as ever.
TEST_P(FullDatabase, APauseThatMeetsAFullDiskIsMadeOnceSpaceReturns) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    if (!mountSmallDisk()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    ASSERT_NO_FATAL_FAILURE(startTask());

    // The user asks for a pause just as the disk fills up.
    rows->request(1, "Pause");
    disk->fill();
    wake();
    ASSERT_TRUE(waitForLog("The task database takes no writes (database or disk is full")) << qPrintable(log());
    // The task waits for space to write its pause.
    ASSERT_TRUE(waitForLog("|1|Waiting for the task database (database or disk is full")) << qPrintable(log());
    for (int i = 0; i < 3; ++i) wake();
    EXPECT_EQ(rows->status(1), "running");
    EXPECT_EQ(rows->requestWord(1).toString(), "Pause");
    EXPECT_FALSE(rows->response(1).startsWith("Error")) << qPrintable(rows->response(1));
    EXPECT_EQ(results(1), 0);
    EXPECT_EQ(logged("takes no writes"), 1) << qPrintable(log());
    EXPECT_EQ(logged("Task paused"), 0) << qPrintable(log());

    disk->free();
    wake();
    // The pause is made (the search it met is polled again after the
    // resume), and the user's resume goes on from there.
    ASSERT_TRUE(ends(1, "paused")) << qPrintable(log());
    EXPECT_LE(results(1), 1);
    ASSERT_TRUE(waitForLog("The task database takes writes again")) << qPrintable(log());
    rows->request(1, "Resume");
    wake();
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(logged("Task paused"), 1) << qPrintable(log());
    EXPECT_EQ(logged("TVS10"), 0) << qPrintable(log());
}

INSTANTIATE_TEST_SUITE_P(Engines, FullDatabase, ::testing::Values(testsupport::DbEngine::Sqlite),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
