// The service's per-computer lock on a SQLite task database lies in the
// runtime folder beside the database, which any member may rename: a second
// taker is kept out all the same, by the holder's mark on the database's
// folder.
#include "platform/AdoConnection.h"
#include "platform/ProgramFolder.h"
#include "platform/testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kLock = QStringLiteral("TavrelService LABPC");

QString connection(const QString& folder) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "/TaskDB.mdb";
}

}  // namespace

// The body of the child process; run only when the test below starts it.
TEST(AdoSessionMarkChild, DISABLED_HoldsTheLockUntilItsInputEnds) {
    platform::AdoConnection c;
    c.setPrivateSessionLocks(true);
    c.open(connection(qEnvironmentVariable("TAVREL_MARK_FOLDER")));
    ASSERT_TRUE(c.tryLockSession(kLock));
    std::printf("locked\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
}

TEST(AdoSessionMark, APrivateLockHoldsWhateverIsRenamedBesideTheDatabase) {
    QTemporaryDir folder;
    testsupport::writeFile(folder.filePath("TaskDB.mdb"), "");  // an empty file is an empty database
    ASSERT_EQ(platform::claimRuntimeFolder(folder.path(), nullptr), "");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVREL_MARK_FOLDER", folder.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=AdoSessionMarkChild.*", "--gtest_also_run_disabled_tests"});
    const auto taken = [&] {
        platform::AdoConnection c;
        c.setPrivateSessionLocks(true);
        c.open(connection(folder.path()));
        return c.tryLockSession(kLock);
    };
    QByteArray said;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (said += child.readAllStandardOutput()).contains("locked"); }, 30000))
        << said.toStdString();

    ASSERT_TRUE(QDir().rename(folder.filePath("run"), folder.filePath("run.moved")));
    platform::AdoConnection second;
    second.setPrivateSessionLocks(true);
    second.open(connection(folder.path()));
    EXPECT_FALSE(second.tryLockSession(kLock));
    EXPECT_TRUE(second.lockHolderText().contains(QString::number(child.processId()))) << qPrintable(second.lockHolderText());

    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_TRUE(taken());
}
