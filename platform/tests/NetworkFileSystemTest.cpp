// A task database file on a network file system is told apart from a local one.
#include "platform/NetworkFileSystem.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(NetworkFileSystem, KindsByTheirMagicNumber) {
    const struct {
        quint64 kind;
        const char* name;
    } rows[] = {
        {0x6969, "nfs"},      {0xFF534D42, "cifs"}, {0xFE534D42, "smb3"}, {0x517B, "smb"},
        {0x00C36400, "ceph"}, {0x01021997, "9p"},   {0x0BD00BD0, "lustre"}, {0x65735546, "fuse"},
        // Local ones: ext4, tmpfs, xfs, btrfs, overlayfs.
        {0xEF53, ""},         {0x01021994, ""},     {0x58465342, ""},     {0x9123683E, ""},
        {0x794C7630, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::networkFileSystemName(row.kind), QString::fromLatin1(row.name)) << std::hex << row.kind;
}

// A database that does not exist yet is judged by the folder it will be made in.
TEST(NetworkFileSystem, ALocalFolderAndAFileNotYetMadeAreLocal) {
    QTemporaryDir dir;
    EXPECT_EQ(platform::networkFileSystemOf(dir.path()), QString());
    EXPECT_EQ(platform::networkFileSystemOf(dir.filePath("not/yet/TaskDB.mdb")), QString());
    EXPECT_EQ(platform::networkFileSystemOf(QString()), QString());
}

// FUSE mounts are told apart by their type in the mount table: sshfs and gvfs
// serve files of other computers, one over a local disk does not.
TEST(NetworkFileSystem, AFuseMountIsNamedByItsTypeInTheMountTable) {
    const QByteArray table = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                             "alice@lab:/data /mnt/lab fuse.sshfs rw,nosuid,nodev 0 0\n"
                             "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid,nodev 0 0\n"
                             "/dev/sdb1 /media/usb\\040disk fuseblk rw,nosuid 0 0\n"
                             "/dev/sdc1 /mnt/lab/local ext4 rw 0 0\n";
    const struct {
        const char* path;
        const char* type;
    } rows[] = {
        {"/mnt/lab/run1/a.raw", "fuse.sshfs"},
        {"/mnt/lab", "fuse.sshfs"},
        {"/mnt/laboratory/a.raw", "ext4"},  // not below /mnt/lab
        {"/mnt/lab/local/a.raw", "ext4"},   // a mount inside the mount
        {"/run/user/1000/gvfs/smb-share:server=pc,share=data/x", "fuse.gvfsd-fuse"},
        {"/media/usb disk/run.raw", "fuseblk"},
        {"/home/alice", "ext4"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::mountTypeOf(table, QString::fromUtf8(row.path)), QString::fromLatin1(row.type)) << row.path;
    EXPECT_EQ(platform::mountTypeOf(QByteArray(), "/home"), QString());
}

}  // namespace
