#pragma once
// A mark that a program of this account works on a folder, which nothing
// another account does in the folder can move, remove or hold away: a
// shared (read) lock on the folder itself, at a place in it that its key
// names. Every account may take such a lock and none may refuse it (a folder
// is never open for writing, so nobody holds a lock that excludes it), and
// the folder stays where it is whatever is renamed inside it. Whose a mark
// is, the kernel tells this account from its own processes' descriptors.
// The service marks its program folder (one service per folder) and the
// folder of a SQLite task database (one service per computer name).
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

class FolderMark {
public:
    // Marks the folder with `key`; false with errno set when the folder
    // cannot be opened or locked.
    bool take(const QString& folder, const QByteArray& key);
    void release() { fd_.reset(); }
    bool isTaken() const { return fd_.valid(); }

    // The other processes of this account that hold the mark `key` on the
    // folder, this process left out.
    static QList<qint64> holders(const QString& folder, const QByteArray& key);
    // Whether any process holds it, of whatever account: what another
    // account can tell (not whose it is).
    static bool isHeld(const QString& folder, const QByteArray& key);

private:
    UniqueFd fd_;
};

}  // namespace platform
