// The service's run/ in a program folder every member may write: names a
// member planted keep no start from putting a member's run/ aside, and a run
// of renames is said once.
#include "platform/ProgramFolder.h"
#include "platform/testsupport/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

// Five seconds of put-aside names, starting now, are planted as folders: each plain and with -1 to
// -100, 505 in all. The claim must still return "" and put the member's run/ aside under some name
// with the same prefix.
TEST(RuntimeFolder, PutAsideNamesPlantedBeforehandKeepNoStartOut) {
    QTemporaryDir folder;
    const QString run = folder.filePath("run");
    ASSERT_TRUE(QDir().mkdir(run));
    ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0777), 0);  // one others may write: not the service's
    // Every name of the coming seconds, plain and numbered.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 5; ++s) {
        const QString stamp = now.addSecs(s).toString("yyyyMMdd-HHmmss");
        ASSERT_TRUE(QDir().mkdir(run + ".put-aside-" + stamp));
        for (int n = 1; n <= 100; ++n) ASSERT_TRUE(QDir().mkdir(run + ".put-aside-" + stamp + QString("-%1").arg(n)));
    }
    QString aside;
    // claimRuntimeFolder returns "" when it succeeds and writes the path it put run/ aside to into
    // aside.
    EXPECT_EQ(platform::claimRuntimeFolder(folder.path(), &aside), "");
    EXPECT_TRUE(aside.startsWith(run + ".put-aside-")) << qPrintable(aside);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &st), 0);
    // The 0777 mode set above singles out the member's folder among the planted ones, which were
    // made with the default mode.
    EXPECT_EQ(st.st_mode & 0777, 0777u) << "the member's folder is what was put aside";
    // After the claim, the run/ left in its place must show no problem.
    EXPECT_EQ(platform::runtimeFolderProblem(folder.path()), "");
}

// A fake clock starts at 0. The first rename is reported. Three more, each 60000 ms later, are
// silent. One after a quiet time is reported again, with the silent count.
TEST(RuntimeFolder, ARunOfRenamesIsSaidOnceAndAgainAfterAQuietTime) {
    QTemporaryDir folder;
    const QString run = folder.filePath("run");
    ASSERT_EQ(platform::claimRuntimeFolder(folder.path(), nullptr), "");
    platform::RuntimeFolderHold hold;
    ASSERT_TRUE(hold.hold(folder.path()));
    qint64 now = 0;
    // The lambda reads now by reference, so the test moves time just by changing now.
    hold.setClock([&now] { return now; });
    // Each look must undo the rename: run/ is a folder again and the renamed name is gone.
    const auto renameAndLook = [&](const QString& to, QString* said) {
        EXPECT_TRUE(QDir().rename(run, to));
        const platform::RuntimeFolderHold::Look look = hold.look(said);
        EXPECT_TRUE(QFileInfo(run).isDir() && !QFileInfo::exists(to));
        return look;
    };
    QString said;
    EXPECT_EQ(renameAndLook(run + ".a", &said), platform::RuntimeFolderHold::Look::MovedBack);
    EXPECT_TRUE(said.contains("was renamed to " + run + ".a")) << qPrintable(said);
    for (int i = 0; i < 3; ++i) {
        now += 60000;
        said.clear();
        EXPECT_EQ(renameAndLook(run + ".b", &said), platform::RuntimeFolderHold::Look::MovedBack);
        EXPECT_EQ(said, "");
    }
    said.clear();
    // With no rename in between, look reports Same and leaves said empty.
    EXPECT_EQ(hold.look(&said), platform::RuntimeFolderHold::Look::Same);
    // The clock now stands at least kQuietMs past every earlier rename. The last of those was at
    // 180000 ms.
    now += platform::RuntimeFolderHold::kQuietMs;
    EXPECT_EQ(renameAndLook(run + ".c", &said), platform::RuntimeFolderHold::Look::MovedBack);
    EXPECT_TRUE(said.contains("was renamed to " + run + ".c")) << qPrintable(said);
    // The three silent renames between the two reports are counted in the second one.
    EXPECT_TRUE(said.contains("3 more times")) << qPrintable(said);
}
