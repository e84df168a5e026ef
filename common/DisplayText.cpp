/*
 * Builds select-list expressions and per-column limits that cut texts of the task database to
 * kDisplayTextLimit characters. displayTextLimits lists only the Text columns of the table's
 * definition, keyed by their lower-case names.
 */
#include "common/DisplayText.h"

#include "common/TaskDbTables.h"

namespace common {

QString displayText(const char* column) {
    const QString name = QString::fromLatin1(column);
    return QStringLiteral("substr(%1, 1, %2) AS %1").arg(name).arg(kDisplayTextLimit);
}

QHash<QString, int> displayTextLimits(const QString& table) {
    QHash<QString, int> limits;
    for (const ColumnDef& column : taskDbTable(table).columns)
        if (column.type == ColumnType::Text) limits.insert(column.name.toLower(), kDisplayTextLimit);
    return limits;
}

}  // namespace common
