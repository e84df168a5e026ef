#include "servicecore/ComputerLock.h"

namespace tavrelsvc {

QString computerLockHeld(const platform::AdoConnection& connection, const QString& computer) {
    const QString holder = connection.lockHolderText();
    // Only a process of this computer is known for what it runs; a database
    // session of elsewhere is named as the server names it.
    if (holder.endsWith(QStringLiteral(", TavrelService)")))
        return QStringLiteral("Another Sorvex Tavrel Service (%1) works on this task database for computer %2")
            .arg(holder, computer);
    QString who = holder.isEmpty() ? QStringLiteral("A holder that the system does not name") : holder;
    who[0] = who[0].toUpper();
    return QStringLiteral("%1 holds the lock of computer %2 on this task database").arg(who, computer);
}

}  // namespace tavrelsvc
