#pragma once
// The peak-list root is a setting every member of a lab may change, and a
// Delete removes folders below it: which roots a Delete may work in is
// decided here, once, for every member alike.
#include "platform/TrustedFolder.h"

#include <QString>

namespace common {

// The root, opened for a Delete, or the reason it is not one a Delete may
// work in (platform::folderMissing when the root is not there: nothing
// below it is left to remove).
//  - Inside the program folder (the default "qpl"): reached from the
//    program folder without any link, and either the folder owner's (the
//    service's account: the service or the installation made it) or a
//    folder of the program folder's group with its set-group-id bit, as the
//    programs make every folder there (one an older client made).
//  - Outside it: the service's account's (the program folder's owner), on
//    a path whose links only root or this account could have put there.
//  - Never a folder every account may write (/tmp, /var/tmp, /dev/shm),
//    nor the program folder itself, where any member may rename another
//    member's folder to a task's folder name.
platform::OpenedFolder openPeakListRoot(const QString& programFolder, const QString& peakListRoot);

}  // namespace common
