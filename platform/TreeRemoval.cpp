/*
 * Removes a folder tree, or a single file or link, through descriptors relative to an open parent,
 * so a link put in place of any folder is removed as an entry and never followed. Walk::remove
 * checks each entry without following links and unlinks anything that is not a folder.
 * removeFolder opens a folder, confirms it is the one that was checked, lists its names, removes
 * each one a level deeper, and then removes the folder itself. Whatever stays is added to the
 * caller's list with its reason, and removeTree decides gone by looking at the name once more
 * afterwards.
 */
#include "platform/TreeRemoval.h"

#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Far deeper than any task's folder grows; one descriptor is open per level.
constexpr int kMaxDepth = 64;

// The reason given when what stands at a name differs between checking it and acting on it.
const QString kChanged = QStringLiteral("it changed while it was removed");

struct DirCloser {
    void operator()(DIR* dir) const {
        if (dir) ::closedir(dir);
    }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

class Walk {
public:
    // left_ refers to the caller's list, so a Walk must not outlive that list.
    explicit Walk(QStringList& left) : left_(left) {}

    // Removes the entry of the opened folder; false when anything was left.
    bool remove(int parent, const QByteArray& name, const QString& shown, int depth);

private:
    // Returns false so that callers can return its result directly as "something was left".
    bool leave(const QString& shown, const QString& why) {
        left_ << shown + QStringLiteral(": ") + why;
        return false;
    }
    bool removeFolder(int parent, const QByteArray& name, const QString& shown, int depth, const struct stat& seen);

    QStringList& left_;
    dev_t device_ = 0;
};

bool Walk::remove(int parent, const QByteArray& name, const QString& shown, int depth) {
    struct stat st {};
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || leave(shown, systemText(errno));
    if (!S_ISDIR(st.st_mode)) {
        // A file, a link, a fifo: the entry goes, nothing it names is opened.
        if (::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT) return true;
        // EISDIR means a folder took the file's place after the check.
        return leave(shown, errno == EISDIR ? kChanged : systemText(errno));
    }
    // The top folder's device is the reference: a folder below it on another device, such as a
    // mount point, is left with everything in it.
    if (depth == 0) device_ = st.st_dev;
    if (st.st_dev != device_) return leave(shown, QStringLiteral("another file system is mounted there"));
    // The top folder is depth 0, so folders up to depth 63 are removed and a deeper one is
    // reported.
    if (depth >= kMaxDepth) return leave(shown, QStringLiteral("its folders nest too deep"));
    return removeFolder(parent, name, shown, depth, st);
}

bool Walk::removeFolder(int parent, const QByteArray& name, const QString& shown, int depth, const struct stat& seen) {
    UniqueFd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT) return true;
        return leave(shown, errno == ELOOP || errno == ENOTDIR ? kChanged : systemText(errno));
    }
    struct stat opened {};
    // Comparing device and inode proves the opened folder is the one remove checked, not one
    // swapped in meanwhile.
    if (::fstat(fd.get(), &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)
        return leave(shown, kChanged);

    // The names first: removing while reading may make the reading skip some.
    QList<QByteArray> names;
    {
        // fdopendir takes over the descriptor it is given, so a copy is handed over and fd stays
        // usable for the *at calls.
        const int copy = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
        DirStream dir(copy >= 0 ? ::fdopendir(copy) : nullptr);
        if (!dir) {
            const int error = errno;
            if (copy >= 0) ::close(copy);
            return leave(shown, systemText(error));
        }
        // readdir returns null both at the end and on failure; only a changed errno tells the two
        // apart.
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            const QByteArray child(entry->d_name);
            if (child != "." && child != "..") names << child;
        }
        if (errno != 0) return leave(shown, systemText(errno));
    }
    bool all = true;
    for (const QByteArray& child : names)
        all = remove(fd.get(), child, shown + QLatin1Char('/') + QFile::decodeName(child), depth + 1) && all;
    fd.reset();

    // A link put in the folder's place is no folder: AT_REMOVEDIR refuses it.
    if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT) return all;
    if (errno == ENOTDIR) return leave(shown, kChanged);
    if (errno == ENOTEMPTY || errno == EEXIST)
        return all ? leave(shown, QStringLiteral("something was put into it while it was removed")) : false;
    return leave(shown, systemText(errno));
}

}  // namespace

TreeRemoval removeTree(const QString& parent, const QString& name) {
    UniqueFd folder(::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!folder) {
        TreeRemoval result;
        // A missing parent means nothing is there to remove: gone, with nothing left.
        if (errno == ENOENT) result.gone = true;
        else result.left << parent + QStringLiteral(": ") + systemText(errno);
        return result;
    }
    return removeTree(folder.get(), parent, name);
}

TreeRemoval removeTree(int parent, const QString& parentShown, const QString& name) {
    TreeRemoval result;
    const QByteArray entry = QFile::encodeName(name);
    // Only a single entry name is accepted: for example, "a/b", "." and ".." are refused.
    if (entry.isEmpty() || entry.contains('/') || entry == "." || entry == "..") {
        result.left << name + QStringLiteral(": it is no name of an entry of ") + parentShown;
        return result;
    }
    Walk(result.left).remove(parent, entry, name, 0);
    struct stat st {};
    // gone reflects the final state, so an entry that was recreated meanwhile makes it false.
    result.gone = ::fstatat(parent, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    return result;
}

}  // namespace platform
