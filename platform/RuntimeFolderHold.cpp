// The service's hold on its run/: a rename of the folder (by any member,
// who may write the program folder) is undone, and said once for a run of
// renames.
#include "platform/ProgramFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace platform {

namespace {

// Turns an errno value into the system's own message, decoded from the local 8-bit encoding, for
// the texts this file returns.
QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

// Members may have made names of the kind beforehand: after the plain one
// each try adds letters nobody can foresee.
QString putFolderAside(const QString& folder, QString* putAside) {
    // Digits and lower-case letters; sizeof counts the closing zero, so the draw below is bounded
    // by one less and never picks it.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray path = QFile::encodeName(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Try 0 uses the plain name <folder>.put-aside-<stamp>; each later try adds a dash and eight
    // random characters. Only EEXIST leads to another try, and n reaching 100 stops it, so there
    // are at most 101 tries.
    for (int n = 0;; ++n) {
        QString aside = folder + QStringLiteral(".put-aside-") + stamp;
        if (n > 0) {
            aside += QLatin1Char('-');
            for (int i = 0; i < 8; ++i)
                aside += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters) - 1)]);
        }
        // RENAME_NOREPLACE makes the rename fail with EEXIST rather than overwrite whatever a
        // member placed at the name, with no gap between the check and the rename.
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, QFile::encodeName(aside).constData(), RENAME_NOREPLACE) ==
            0) {
            // An empty result means the folder was moved; the new name is handed back only when
            // the caller asks for it.
            if (putAside) *putAside = aside;
            return QString();
        }
        if (errno != EEXIST || n >= 100) return QStringLiteral("%1 cannot be put aside: %2").arg(folder, systemText(errno));
    }
}

// Opens <programFolder>/run with O_PATH, a handle that follows the folder through renames without
// needing read access; O_NOFOLLOW refuses a symlink standing at the name. A fresh hold clears any
// earlier loss.
bool RuntimeFolderHold::hold(const QString& programFolder) {
    folder_ = programFolder + QStringLiteral("/run");
    fd_.reset(::open(QFile::encodeName(folder_).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    lost_ = false;
    return fd_.valid();
}

// The kernel keeps /proc/self/fd/<fd> pointing at the held folder's present path; the result is
// empty when the link cannot be read.
QString RuntimeFolderHold::currentName() const {
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd_.get())).symLinkTarget();
}

// Matching device and inode means the entry at path is the held folder itself; lstat keeps a
// symlink at path from passing for it.
bool RuntimeFolderHold::heldAt(const QString& path) const {
    struct stat held {}, at {};
    return ::fstat(fd_.get(), &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &at) == 0 &&
           at.st_dev == held.st_dev && at.st_ino == held.st_ino;
}

// Returns Same when nothing is held or the folder is still in place. Otherwise it runs up to
// kRounds rounds that put aside whatever stands at the name and rename the held folder back, then
// reports MovedBack or Lost from a final check.
RuntimeFolderHold::Look RuntimeFolderHold::look(QString* said) {
    if (!fd_ || heldAt(folder_)) {
        lost_ = false;
        return Look::Same;
    }
    const QByteArray path = QFile::encodeName(folder_);
    // Taken before any round, so the message names where the folder was first found, not where
    // later swaps left it.
    const QString renamedTo = currentName();
    QStringList asides;
    QString why;
    // Somebody who keeps swapping the names may undo a step: a few rounds.
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds && !heldAt(folder_); ++round) {
        struct stat at {};
        // Something stands at the run name, so it must leave before the held folder can be renamed
        // back under that name without replacing anything.
        if (::lstat(path.constData(), &at) == 0) {
            QString aside;
            if (why = putFolderAside(folder_, &aside); !why.isEmpty()) break;
            if (heldAt(aside)) {
                // Swapped in just before it was put aside: it is back at once.
                ::renameat2(AT_FDCWD, QFile::encodeName(aside).constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE);
                continue;
            }
            asides << aside;
        }
        const QString now = currentName();
        // A folder moved out of the program folder is not fetched back; the parent directories
        // must match.
        if (QFileInfo(now).path() != QFileInfo(folder_).path()) {
            why = QStringLiteral("it is no longer in the program folder");
            break;
        }
        // EEXIST (a new entry took the name) and ENOENT (the held folder moved again after
        // currentName) are left to the next round's check instead of ending the loop.
        if (::renameat2(AT_FDCWD, QFile::encodeName(now).constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) != 0 &&
            errno != EEXIST && errno != ENOENT) {
            why = systemText(errno);
            break;
        }
    }
    // The outcome rests on this last check, not on how the rounds went.
    if (heldAt(folder_)) {
        lost_ = false;
        // An installed clock_ replaces the steady clock; both give milliseconds.
        const qint64 now = clock_ ? clock_()
                                  : std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
        // lastMovedBack_ is updated on every move back, so renames that keep coming less than
        // kQuietMs apart are said only once, and the count appears in the next message after a
        // quiet gap.
        const bool quiet = !lastMovedBack_ || now - *lastMovedBack_ >= kQuietMs;
        lastMovedBack_ = now;
        if (!quiet) {
            ++unsaid_;
            return Look::MovedBack;
        }
        *said = QStringLiteral("The service's folder %1 was renamed to %2 while the service ran: the service moved it "
                               "back%3%4")
                    .arg(folder_, renamedTo,
                         asides.isEmpty() ? QString()
                                          : QStringLiteral(", and put what stood in its place aside as ") +
                                                asides.join(QStringLiteral(", ")),
                         unsaid_ == 0 ? QString()
                                      : QStringLiteral(" (it had been renamed and moved back %1 more times since this "
                                                       "was last said)")
                                            .arg(unsaid_));
        // The next message counts only the moves back made after this one.
        unsaid_ = 0;
        return Look::MovedBack;
    }
    if (why.isEmpty()) why = QStringLiteral("another folder takes its place again and again");
    // lost_ stays set until a look finds the folder in place again, so each loss is said once.
    if (lost_) return Look::Lost;  // said already
    lost_ = true;
    *said = QStringLiteral("The service's folder %1 was renamed%2 while the service ran and cannot be moved back (%3): "
                           "clients cannot reach the service until it is started again")
                .arg(folder_, renamedTo.isEmpty() ? QString() : QStringLiteral(" to ") + renamedTo, why);
    return Look::Lost;
}

}  // namespace platform
