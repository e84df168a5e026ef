#include "common/MountTable.h"

#include "platform/testsupport/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/mount.h>

using common::MountTable;

namespace {

std::optional<QByteArray> readNow(MountTable& table, bool& reread) { return table.bytes(&reread); }

}  // namespace

// A test's table is an ordinary file: what it holds now is what is read.
TEST(MountTable, AnOrdinaryFileIsReadEachTime) {
    testsupport::TempHome home;
    const QString file = home.file(QStringLiteral("mounts"));
    testsupport::writeFile(file, "a /a ext4 rw 0 0\n");
    MountTable table(file);
    bool reread = false;
    EXPECT_EQ(readNow(table, reread), QByteArray("a /a ext4 rw 0 0\n"));
    testsupport::writeFile(file, "b /b nfs rw 0 0\n");
    EXPECT_EQ(readNow(table, reread), QByteArray("b /b nfs rw 0 0\n"));
    EXPECT_TRUE(reread);
    QFile::remove(file);
    EXPECT_FALSE(table.bytes().has_value());
}

// The kernel's table is read once, then again only after a mount or an
// unmount: each is seen at the next look, never a stale table.
TEST(MountTable, TheKernelsTableIsReadAgainOnlyWhenAMountChanged) {
    MountTable table(QStringLiteral("/proc/self/mounts"));
    bool reread = false;
    const std::optional<QByteArray> first = readNow(table, reread);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(reread);
    EXPECT_EQ(readNow(table, reread), first);
    EXPECT_FALSE(reread);

    testsupport::TempHome home;
    const QString point = home.file(QStringLiteral("point"));
    ASSERT_TRUE(QDir().mkpath(point));
    const QByteArray where = QFile::encodeName(point);
    if (::mount("tavrel-test", where.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no mount here (needs root): the change of the table is not tried";
    const std::optional<QByteArray> mounted = readNow(table, reread);
    const bool sawMount = reread && mounted && mounted->contains(where);
    ::umount(where.constData());
    EXPECT_TRUE(sawMount);
    const std::optional<QByteArray> after = readNow(table, reread);
    EXPECT_TRUE(reread);
    ASSERT_TRUE(after.has_value());
    EXPECT_FALSE(after->contains(where));
}
