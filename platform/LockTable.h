#pragma once
// What the kernel tells of the locks on a file: the lock table every
// account may read (/proc/locks, which names the file by its inode and, for
// a lock of an open file description, no process), and the descriptors of
// the processes this account may look into, each of which lists the locks
// held through it.
#include <QList>

#include <optional>
#include <sys/stat.h>

namespace platform {

// True when the table lists a lock held on the file (one that begins at
// `start`, when given). Only the inode number is compared: a layered file
// system shows the device of the layer below, and a stranger's lock of the
// same number only makes a caller wait as if it were held. Nullopt when
// the table cannot be read.
std::optional<bool> lockListed(const struct stat& file, std::optional<qint64> start = std::nullopt);

// The processes that hold a lock on the file through a descriptor of
// theirs (one that begins at `start`, when given), found among those this
// account may look into (its own; every one for root), or only among this
// account's own with `ownAccountOnly`. This process is left out.
QList<qint64> descriptorLockHolders(const struct stat& file, std::optional<qint64> start = std::nullopt,
                                    bool ownAccountOnly = false);

}  // namespace platform
