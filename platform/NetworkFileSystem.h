#pragma once
// Whether a file lies on a network file system, where file locks of one
// computer do not hold against the writers of another, and where a folder's
// change notifications only tell of what this computer wrote there.
#include <QByteArray>
#include <QString>

namespace platform {

// The name of the network file system of that kind ("nfs", "cifs" ...), empty
// for a local one. The kind is the file system's magic number (statfs). Every
// FUSE mount ("fuse") counts: a program serves its files (sshfs, gvfs ...),
// from wherever it takes them.
QString networkFileSystemName(quint64 kind);

// The same for the file system that holds the path (or its nearest existing
// folder); empty when local or unknown. A FUSE mount is named by its type in
// the mount table ("fuse.sshfs"); one over a local block device ("fuseblk")
// is local.
QString networkFileSystemOf(const QString& path);

// The type the mount table (the text of /proc/self/mounts) gives the mount
// that holds the path (an absolute path without links): the entry of the
// longest mount point that contains it. Empty when none does.
QString mountTypeOf(const QByteArray& mountTable, const QString& path);

}  // namespace platform
