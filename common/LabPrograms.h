#pragma once
// Which TavrelService a line that another account runs (root, or the
// service's own account through runuser) may name. Only one that nobody but
// root and that account can change: a program in a member's own prefix
// would run with the lab's data and task commands, and its owner could put
// anything there.
#include <QString>

#include <sys/types.h>

namespace common {

struct LabProgram {
    QString path;     // the program to name, empty when none may be named
    QString refusal;  // then why, and what to start the service with instead
};

// `candidate` (the program beside the one speaking) when it is the lab's;
// else the one the program folder's registration names (-install wrote it),
// else the package's, when either is the lab's; else none, with the reason.
// The lab's: a file named TavrelService that neither it nor any folder
// above it can be changed by any account but root and `runAs`.
LabProgram labServiceProgram(const QString& candidate, uid_t runAs);

}  // namespace common
