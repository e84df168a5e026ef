#include "jobs/JobFiles.h"

#include "common/RowTimes.h"
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "platform/Error.h"
#include "servicecore/DbRows.h"
#include "servicecore/TaskDb.h"

namespace tavrelsvc {

namespace {
const QString kFileNumber = QStringLiteral("file_number");
}  // namespace

void JobFiles::open(qint32 taskUID) {
    rows_.openQuery(TaskDbConnection,
                    QStringLiteral("select * FROM Sorvex_Tavrel_Files WHERE task_UID = ? "
                                   "ORDER BY next_action ASC, file_number ASC"),
                    {taskUID}, common::kFilesTable, platform::kStatementTimeoutSeconds);
}

void JobFiles::toEnd() {
    rows_.moveLast();
    rows_.moveNext();
}

bool JobFiles::toFile(qint32 fileNumber) {
    rows_.moveFirst();
    rows_.find(kFileNumber + QLatin1Char('=') + QString::number(fileNumber));
    return !rows_.eof();
}

void JobFiles::setTime(const QString& column, const QDateTime& when) { common::setRowTime(rows_, column, when); }

platform::Done JobFiles::store() { return storeRow(rows_); }

long JobFiles::add(const common::TaskFileRow& row) {
    rows_.addNew();
    common::assignNewTaskFileRow(rows_, row);
    return modGlobal_AddRowWithNewKey(rows_, MaxFileNumberCommand, kFileNumber);
}

common::NewKeyOutcome JobFiles::addQuietly(const common::TaskFileRow& row) {
    rows_.addNew();
    common::assignNewTaskFileRow(rows_, row);
    return common::addRowWithNewKey(rows_, MaxFileNumberCommand, kFileNumber);
}

qint32 JobFiles::choose() {
    number_ = rows_.value(kFileNumber).toInt();
    return number_;
}

bool JobFiles::toCurrent() {
    if (isEmpty()) return false;
    // Already there: a change of the row may be pending.
    if (!rows_.bof() && !rows_.eof() && rows_.value(kFileNumber).toInt() == number_) return true;
    return toFile(number_);
}

QVariant JobFiles::currentValue(const QString& column) {
    toCurrent();
    return rows_.value(column);
}

void JobFiles::setCurrentValue(const QString& column, const QVariant& value) {
    toCurrent();
    rows_.setValue(column, value);
}

platform::Done JobFiles::storeCurrent() {
    toCurrent();
    return store();
}

bool JobFiles::storeSubmission(const QString& taskId, const QString& title) {
    setCurrentValue(QStringLiteral("sorvex_task_id"), taskId);
    setCurrentValue(QStringLiteral("file_comment"),
                    common::fitColumn(common::kFilesTable, QStringLiteral("file_comment"), title));
    return store().ok();
}

void JobFiles::reread() {
    try {
        rows_.requery();
        if (!rows_.eof()) toFile(number_);
    } catch (const platform::Error&) {
        // The next tick reads the list again.
    }
}

}  // namespace tavrelsvc
