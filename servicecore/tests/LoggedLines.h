#pragma once
// The event log as the database-fault tests read it: "type|message" a line.
#include "platform/testsupport/TestSupport.h"
#include "servicecore/EventLog.h"

#include <QStringList>

namespace tavrelsvc {

inline QStringList typeAndMessageLines(const QString& logPath) {
    QStringList lines;
    for (const QString& l : QString::fromUtf8(testsupport::readFile(logPath)).split("\r\n", Qt::SkipEmptyParts)) {
        const QStringList f = splitEventLine(l);
        lines << f.value(0) + "|" + f.value(6);
    }
    return lines;
}

}  // namespace tavrelsvc
