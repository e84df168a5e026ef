#pragma once
// Opening a folder that a setting names, where other accounts may have put a
// link on the way to it (a lab's peak-list root, which members can move and
// replace): a link is followed only where the folder holding it is written by
// nobody but root and this account, and the folder reached must belong to an
// account the caller trusts. What is then done below it starts from the
// descriptor, never from the name again.
#include "platform/UniqueFd.h"

#include <QString>

#include <initializer_list>
#include <sys/types.h>

namespace platform {

// Opens the folder at the absolute path step by step. Invalid, with errno
// set and the reason in *problem (the folder named: "... is a symbolic link in
// a folder other accounts write, which is never followed", "... belongs to
// NAME, not to ..."), when a step is a link in a folder that another account
// may write, when the path is no folder, or when the folder belongs to none of
// `owners`. errno is ENOENT (and *problem empty) when the folder is not there.
UniqueFd openTrustedFolder(const QString& path, std::initializer_list<uid_t> owners, QString* problem);
// The same, whoever owns the folder reached: the caller weighs it.
UniqueFd openTrustedFolder(const QString& path, QString* problem);

// Opens the folder at the relative path below the opened folder `base`
// (named `shownBase` in a reason), following no link at all and never
// leaving it (".." is refused). Invalid with errno and *problem as above.
UniqueFd openFolderBelow(int base, const QString& shownBase, const QString& relative, QString* problem);

}  // namespace platform
