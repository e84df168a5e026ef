#pragma once
// One service per computer name works a task database: the lock that says
// so may be held by something else (a process of the service's account, any
// login of a PostgreSQL server). Who holds it is said here, once, for every
// message: never "another Sorvex Tavrel Service" unless it is one.
#include "platform/AdoConnection.h"

#include <QString>

namespace tavrelsvc {

// After a failed tryLockSession of the computer's lock: "Another Sorvex
// Tavrel Service (HOLDER) works on this task database for computer X" when
// the holder is a TavrelService process of this computer (the system says
// what it runs), else "HOLDER holds the lock of computer X on this task
// database" (another process, or a database session of elsewhere, named as
// the system or the server names it).
QString computerLockHeld(const platform::AdoConnection& connection, const QString& computer);

}  // namespace tavrelsvc
