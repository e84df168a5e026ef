// The mark a service holds on its folder: another process of this account
// finds it whatever is renamed in the folder, and by key.
#include "platform/FolderMark.h"
#include "platform/testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

// The body of the child process; run only when the test below starts it.
TEST(FolderMarkChild, DISABLED_HoldsTheMarkUntilItsInputEnds) {
    platform::FolderMark mark;
    ASSERT_TRUE(mark.take(qEnvironmentVariable("TAVREL_MARK_FOLDER"), "a service"));
    char c = 0;
    while (::read(0, &c, 1) > 0) {
    }
}

TEST(FolderMark, AnotherProcessOfThisAccountIsFoundByItsKeyWhateverIsRenamed) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkdir(folder.filePath("run")));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVREL_MARK_FOLDER", folder.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=FolderMarkChild.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return platform::FolderMark::isHeld(folder.path(), "a service"); }, 30000))
        << child.readAllStandardOutput().toStdString();

    EXPECT_EQ(platform::FolderMark::holders(folder.path(), "a service"), QList<qint64>{child.processId()});
    EXPECT_TRUE(platform::FolderMark::holders(folder.path(), "another key").isEmpty());
    EXPECT_FALSE(platform::FolderMark::isHeld(folder.path(), "another key"));
    // What is renamed inside the folder moves no mark.
    ASSERT_TRUE(QDir().rename(folder.filePath("run"), folder.filePath("run.moved")));
    EXPECT_EQ(platform::FolderMark::holders(folder.path(), "a service"), QList<qint64>{child.processId()});

    // A mark of this process is never among the others.
    platform::FolderMark own;
    ASSERT_TRUE(own.take(folder.path(), "a service"));
    EXPECT_EQ(platform::FolderMark::holders(folder.path(), "a service"), QList<qint64>{child.processId()});

    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_TRUE(platform::FolderMark::holders(folder.path(), "a service").isEmpty());
    EXPECT_TRUE(platform::FolderMark::isHeld(folder.path(), "a service"));
    own.release();
    EXPECT_FALSE(platform::FolderMark::isHeld(folder.path(), "a service"));
}
