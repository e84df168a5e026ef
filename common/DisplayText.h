#pragma once
// Texts of task rows read for display. Any member of a lab may write a value
// of megabytes into a shared task database (a SQLite file keeps whatever it
// is given); every client would then spend seconds laying it out and its
// memory holding it, at every refresh. So the engine cuts such texts before
// they are read: far beyond any column's width, so nothing a program wrote
// is ever cut.
#include <QHash>
#include <QString>

namespace common {

inline constexpr int kDisplayTextLimit = 4000;

// "substr(column, 1, kDisplayTextLimit) AS column", for a select list.
QString displayText(const char* column);

// The text columns of a table of the task database (lower case), each with
// kDisplayTextLimit: for platform::AdoRecordset::openTable.
QHash<QString, int> displayTextLimits(const QString& table);

}  // namespace common
