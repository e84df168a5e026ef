// A member may put a link in place of a folder on the way to a file the
// programs write (a task's folder in the peak-list root, run/ in the program
// folder): nothing is made, written, replaced or removed through it, and the
// link is named. In a folder of this account alone a link it put there is
// its own choice, and followed.
#include "platform/KernelLockFile.h"
#include "platform/ReplacingFile.h"
#include "platform/SharedFile.h"
#include "platform/SharedFolder.h"
#include "platform/testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(SharedPath, NothingIsWrittenOrRemovedThroughALinkOnTheWay) {
    QTemporaryDir shared, elsewhere;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 02770), 0);
    testsupport::writeFile(elsewhere.filePath("peaks.qpl"), "kept");
    const QString link = shared.filePath("7 task");
    ASSERT_TRUE(QFile::link(elsewhere.path(), link));
    const QString path = link + "/peaks.qpl";
    const QString made = shared.filePath("made.qpl");
    const QStringList before = entries(elsewhere.path());

    struct Case {
        const char* what;
        std::function<QString()> act;  // the reason given
    } cases[] = {
        {"made anew", [&] {
             QString why;
             const platform::UniqueFd fd = platform::openForWriting(path, platform::FileReaders::Folder, &why);
             return fd ? QString("opened") : why;
         }},
        {"appended to", [&] {
             QString why;
             const platform::UniqueFd fd = platform::openForAppending(path, platform::FileReaders::Folder, &why);
             return fd ? QString("opened") : why;
         }},
        {"replaced", [&] { return platform::saveFileReplacing(path, "new peaks"); }},
        {"removed", [&] { return platform::removeSharedFile(path); }},
        {"a folder made in it", [&] { return platform::makeSharedFolder(link + "/sub"); }},
        {"the link taken for the folder", [&] { return platform::makeSharedFolder(link); }},
        {"renamed over", [&] {
             testsupport::writeFile(made, "peaks");
             QString why;
             return platform::renameSharedFile(made, path, &why) == 0 ? QString("renamed") : why;
         }},
        {"a lock taken", [&] {
             platform::KernelLockFile lock;
             return lock.tryLock(path + ".lock") == platform::KernelLockFile::Outcome::Refused ? lock.problem()
                                                                                             : QString("locked");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString why = c.act();
        EXPECT_TRUE(why.contains(link + " is a symbolic link in a folder other accounts write, which is never followed"))
            << qPrintable(why);
        EXPECT_EQ(entries(elsewhere.path()), before);
        EXPECT_EQ(testsupport::readFile(elsewhere.filePath("peaks.qpl")), "kept");
    }
}

TEST(SharedPath, ALinkInAFolderOfThisAccountAloneIsFollowed) {
    QTemporaryDir own, elsewhere;
    ASSERT_EQ(::chmod(QFile::encodeName(own.path()).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(elsewhere.path(), own.filePath("cache")));
    EXPECT_EQ(platform::saveFileReplacing(own.filePath("cache/peaks.qpl"), "peaks"), "");
    EXPECT_EQ(testsupport::readFile(elsewhere.filePath("peaks.qpl")), "peaks");
    EXPECT_EQ(platform::makeSharedFolder(own.filePath("cache")), "");
    EXPECT_EQ(platform::removeSharedFile(own.filePath("cache/peaks.qpl")), "");
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("peaks.qpl")));
}
