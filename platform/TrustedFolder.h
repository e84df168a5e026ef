#pragma once
// Opening a folder that a setting names, where other accounts may have put a
// link on the way to it (a lab's peak-list root, which members can move and
// replace): a link is followed only where the folder holding it is written by
// nobody but root and this account, and the folder reached must belong to an
// account the caller trusts. What is then done below it starts from the
// descriptor, never from the name again. The descriptors name folders
// (O_PATH): they serve the *at calls and fstat; a caller that lists a folder
// opens "." of it.
#include "platform/Result.h"
#include "platform/UniqueFd.h"

#include <QString>

#include <cerrno>
#include <initializer_list>
#include <sys/types.h>

namespace platform {

// A folder opened, or why it was not: the failure's number is the errno
// value, its description the reason with the folder named. A folder that is
// not there fails with ENOENT and no description (folderMissing).
using OpenedFolder = Result<UniqueFd>;
inline bool folderMissing(const OpenedFolder& opened) {
    return !opened && opened.failure().number() == ENOENT && opened.failure().description().isEmpty();
}

// Opens the folder at the absolute path step by step. Fails (the folder
// named: "... is a symbolic link in a folder other accounts write, which is
// never followed", "... belongs to NAME, not to ...") when a step is a link
// in a folder that another account may write, when the path is no folder,
// or when the folder belongs to none of `owners`.
OpenedFolder openTrustedFolder(const QString& path, std::initializer_list<uid_t> owners);
// The same, whoever owns the folder reached: the caller weighs it.
OpenedFolder openTrustedFolder(const QString& path);

// An entry of a folder that other accounts may write into or rename (the
// program folder, the peak-list folders): its folder opened as
// openTrustedFolder opens it, and its name there. Whatever is then made,
// replaced or removed at the entry is done relative to `folder`, so no link
// at any part of the path is followed where another account could have put
// it, and a folder swapped meanwhile is never written through.
struct TrustedEntry {
    UniqueFd folder;  // invalid, with errno set, when it cannot be opened
    QByteArray name;  // the entry's name in it
    // Why the folder cannot be opened (a link on the way named); empty
    // when a folder on the way is missing (errno ENOENT).
    QString problem;
    bool valid() const { return folder.valid(); }
};
// A relative path is taken from the current folder.
TrustedEntry openTrustedEntry(const QString& path);

// Opens the folder at the relative path below the opened folder `base`
// (named `shownBase` in a reason), following no link at all and never
// leaving it (".." is refused). Fails as above.
OpenedFolder openFolderBelow(int base, const QString& shownBase, const QString& relative);

}  // namespace platform
