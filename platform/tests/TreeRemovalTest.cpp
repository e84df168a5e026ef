// Removing a folder tree without ever following a link in it.
#include "platform/TreeRemoval.h"

#include "platform/testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::removeTree;

namespace {

// Each test gets a fresh temporary folder holding an empty root and an outside tree of two files.
// expectOutsideKept checks that no removal reached them.
class TreeRemovalTest : public ::testing::Test {
protected:
    QString root() const { return dir.filePath("root"); }
    QString outside() const { return dir.filePath("outside"); }
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(root()));
        testsupport::writeFile(outside() + "/keep.txt", "kept");
        testsupport::writeFile(outside() + "/inner/keep.txt", "kept");
    }
    void expectOutsideKept() {
        EXPECT_EQ(testsupport::readFile(outside() + "/keep.txt"), "kept");
        EXPECT_EQ(testsupport::readFile(outside() + "/inner/keep.txt"), "kept");
    }
    // QFile::link makes a symbolic link at at naming target. It returns false if that fails.
    bool link(const QString& target, const QString& at) { return QFile::link(target, at); }

    // QTemporaryDir deletes the whole tree when the test ends.
    QTemporaryDir dir;
};

// Whatever the task folder holds, a link at any depth goes as a link and
// what it names stays.
TEST_F(TreeRemovalTest, RemovesEverythingAndLinksOnlyAsLinks) {
    // Links sit at several depths, pointing to a folder, a file and nothing. There is also a fifo.
    // All must go with the task folder.
    const QString task = root() + "/1 run";
    testsupport::writeFile(task + "/a.qpl", "peaks");
    testsupport::writeFile(task + "/sub/deeper/b.qpl", "peaks");
    ASSERT_TRUE(link(outside(), task + "/sub/to-outside"));
    ASSERT_TRUE(link(outside() + "/keep.txt", task + "/sub/deeper/to-file"));
    ASSERT_TRUE(link(task + "/gone", task + "/dangling"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(task + "/sub/fifo").constData(), 0600), 0);

    // removeTree takes the root and one name in it. gone says the entry no longer exists, and left
    // lists what stayed and why.
    const platform::TreeRemoval removal = removeTree(root(), "1 run");
    EXPECT_TRUE(removal.gone);
    EXPECT_TRUE(removal.left.isEmpty()) << qPrintable(removal.left.join('\n'));
    EXPECT_FALSE(QFileInfo::exists(task));
    expectOutsideKept();
}

TEST_F(TreeRemovalTest, TheEntryItselfAsALinkOrAFileOrMissing) {
    struct Row {
        const char* what;
        std::function<bool(const QString& at)> make;
    } rows[] = {
        {"a link to a folder", [&](const QString& at) { return link(outside(), at); }},
        {"a file", [&](const QString& at) { testsupport::writeFile(at, "x"); return true; }},
        {"nothing", [](const QString&) { return true; }},
    };
    // Every row reuses "2 run", so each one relies on the row before leaving nothing at that name.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString at = root() + "/2 run";
        ASSERT_TRUE(row.make(at));
        const platform::TreeRemoval removal = removeTree(root(), "2 run");
        EXPECT_TRUE(removal.gone);
        EXPECT_TRUE(removal.left.isEmpty()) << qPrintable(removal.left.join('\n'));
        // exists() follows links and calls a dangling one absent. isSymLink catches a link that
        // stayed.
        EXPECT_FALSE(QFileInfo(at).exists() || QFileInfo(at).isSymLink());
        expectOutsideKept();
    }
}

// The configured root may itself be reached through a link; a name that
// would lead out of it is refused; a missing root holds nothing.
TEST_F(TreeRemovalTest, TheRootIsFollowedANameNeverLeavesIt) {
    testsupport::writeFile(root() + "/3 run/a.qpl", "peaks");
    ASSERT_TRUE(link(root(), dir.filePath("root-link")));
    // The root is given through a link to it and is followed, so the entry under the real root
    // goes.
    EXPECT_TRUE(removeTree(dir.filePath("root-link"), "3 run").gone);
    EXPECT_FALSE(QFileInfo::exists(root() + "/3 run"));

    // Each name either is empty, is the root itself, or leads above the root. Each is refused with
    // one entry in left, and outside stays.
    for (const char* name : {"..", ".", "", "x/../../outside"}) {
        const platform::TreeRemoval removal = removeTree(root(), QString::fromLatin1(name));
        EXPECT_FALSE(removal.gone) << name;
        EXPECT_EQ(removal.left.size(), 1) << name;
    }
    expectOutsideKept();
    // A root that does not exist holds nothing, so the entry counts as gone.
    EXPECT_TRUE(removeTree(dir.filePath("no-such-root"), "1 run").gone);
}

// A file system mounted inside the task's folder is not walked into.
TEST_F(TreeRemovalTest, StaysOnTheFolderFileSystem) {
    const QString task = root() + "/4 run";
    const QString mounted = task + "/mounted";
    ASSERT_TRUE(QDir().mkpath(mounted));
    // The test only runs as root on a system that allows mounting a tmpfs.
    if (::getuid() != 0 || ::mount("tmpfs", QFile::encodeName(mounted).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that allows it";
    testsupport::writeFile(mounted + "/keep.txt", "kept");
    testsupport::writeFile(task + "/a.qpl", "peaks");
    const platform::TreeRemoval removal = removeTree(root(), "4 run");
    // This is read before umount, because once unmounted the file is no longer at that path.
    EXPECT_EQ(testsupport::readFile(mounted + "/keep.txt"), "kept");
    ::umount(QFile::encodeName(mounted).constData());
    // The mount point stays, so the task is not gone. left names it with its reason, while the
    // task's own file beside it is still removed.
    EXPECT_FALSE(removal.gone);
    EXPECT_EQ(removal.left, QStringList{"4 run/mounted: another file system is mounted there"});
    EXPECT_FALSE(QFileInfo::exists(task + "/a.qpl"));
}

}  // namespace
