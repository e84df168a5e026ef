/*
 * Keeps one task's rows of Sorvex_Tavrel_Files open in a recordset and tracks the current file by
 * its file_number, not by cursor position. Walks and adds move the shared cursor, so each read or
 * write of the current file first calls toCurrent. toCurrent finds the row again by number_ unless
 * the cursor already stands on it, which keeps a pending edit. choose must follow a walk that
 * picked a row. A row that has vanished comes back as a NoCurrentRecord failure instead of a read
 * or write of whatever row the cursor is on.
 */
#include "jobs/JobFiles.h"

#include "common/RowTimes.h"
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "platform/AdoErrors.h"
#include "platform/Error.h"
#include "servicecore/DbRows.h"
#include "servicecore/TaskDb.h"

namespace tavrelsvc {

namespace {
const QString kFileNumber = QStringLiteral("file_number");
}  // namespace

void JobFiles::open(qint32 taskUID) {
    // The due-time then file_number order is what walk visits, so the first Pick is the earliest
    // due row.
    rows_.openQuery(TaskDbConnection,
                    QStringLiteral("select * FROM Sorvex_Tavrel_Files WHERE task_UID = ? "
                                   "ORDER BY next_action ASC, file_number ASC"),
                    {taskUID}, common::kFilesTable, platform::kStatementTimeoutSeconds);
}

int JobFiles::Row::column(const QString& name) const {
    for (int i = 0; i < rows_.fieldCount(); ++i)
        if (rows_.fieldName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    // A misspelt column fails loudly here, not as index -1 read on every row.
    throw platform::Error(platform::adoerr::ItemNotFound, QStringLiteral("Item cannot be found in the collection: ") + name);
}

qint32 JobFiles::Row::number() const { return rows_.value(kFileNumber).toInt(); }

void JobFiles::Row::setTime(const QString& column, const QDateTime& when) { common::setRowTime(rows_, column, when); }

platform::Done JobFiles::Row::store() { return storeRow(rows_); }

bool JobFiles::toFile(qint32 fileNumber) {
    rows_.moveFirst();
    // The search starts at the first row, so a file is found wherever the cursor was left. For
    // file 12 the criterion is "file_number=12".
    rows_.find(kFileNumber + QLatin1Char('=') + QString::number(fileNumber));
    return !rows_.eof();
}

long JobFiles::add(const common::TaskFileRow& row) {
    rows_.addNew();
    common::assignNewTaskFileRow(rows_, row);
    // The cursor now stands on the new row, while number_ still names the earlier current file.
    return modGlobal_AddRowWithNewKey(rows_, MaxFileNumberCommand, kFileNumber);
}

common::NewKeyOutcome JobFiles::addQuietly(const common::TaskFileRow& row) {
    rows_.addNew();
    common::assignNewTaskFileRow(rows_, row);
    return common::addRowWithNewKey(rows_, MaxFileNumberCommand, kFileNumber);
}

platform::Result<qint32> JobFiles::choose() {
    if (!picked_) throw platform::Error(platform::adoerr::NoCurrentRecord, QStringLiteral("No row of the task's files was chosen"));
    // picked_ is cleared before the look-up, so a second choose without a new walk throws.
    const qint32 number = *std::exchange(picked_, std::nullopt);
    if (!chooseFile(number)) {
        // number_ takes the picked number even though its row is missing, so rowGone's message
        // names that file.
        number_ = number;
        return rowGone();
    }
    return number_;
}

bool JobFiles::chooseFile(qint32 fileNumber) {
    // Where the walk stopped on it already, a change pending on the row is kept.
    if (rows_.bof() || rows_.eof() || rows_.value(kFileNumber).toInt() != fileNumber) {
        if (!toFile(fileNumber)) return false;
    }
    // On false, number_ keeps the earlier current file.
    number_ = fileNumber;
    return true;
}

bool JobFiles::toCurrent() {
    if (isEmpty()) return false;
    // Already there: a change of the row may be pending.
    if (!rows_.bof() && !rows_.eof() && rows_.value(kFileNumber).toInt() == number_) return true;
    return toFile(number_);
}

platform::Failure JobFiles::rowGone() const {
    return platform::Failure(platform::adoerr::NoCurrentRecord,
                             QStringLiteral("The row of file %1 is no longer in the task's list").arg(number_));
}

bool JobFiles::isRowGone(const platform::Failure& failure) {
    // storeRow says each failure of its own, or marks a fault of the database.
    return failure.number() == platform::adoerr::NoCurrentRecord && failure.said().isEmpty() &&
           !failure.databaseFault();
}

platform::Result<QVariant> JobFiles::currentValue(const QString& column) {
    if (!toCurrent()) return rowGone();
    return rows_.value(column);
}

platform::Done JobFiles::setCurrentValue(const QString& column, const QVariant& value) {
    if (!toCurrent()) return rowGone();
    rows_.setValue(column, value);
    return {};
}

platform::Done JobFiles::setCurrentTime(const QString& column, const QDateTime& when) {
    if (!toCurrent()) return rowGone();
    common::setRowTime(rows_, column, when);
    return {};
}

platform::Done JobFiles::storeCurrent() {
    if (!toCurrent()) return rowGone();
    return storeRow(rows_);
}

std::optional<QVariant> JobFiles::standingValue(const QString& column) const {
    // The method is const and cannot move the cursor, so any other position yields nothing rather
    // than a search.
    if (!rows_.isOpen() || rows_.bof() || rows_.eof() || rows_.value(kFileNumber).toInt() != number_) return std::nullopt;
    return rows_.value(column);
}

platform::Result<bool> JobFiles::storeSubmission(const QString& taskId, const QString& title) {
    if (!toCurrent()) return rowGone();
    rows_.setValue(QStringLiteral("sorvex_task_id"), taskId);
    // The title is cut to fit file_comment before it is stored.
    rows_.setValue(QStringLiteral("file_comment"),
                   common::fitColumn(common::kFilesTable, QStringLiteral("file_comment"), title));
    // False means that storeRow failed, while a missing row is the failure returned above.
    return storeRow(rows_).ok();
}

void JobFiles::reread() {
    try {
        rows_.requery();
        // Requery moves the cursor, so it is put back on the current row. An empty list is left at
        // its end.
        if (!rows_.eof()) toFile(number_);
    } catch (const platform::Error&) {
        // The next tick reads the list again.
    }
}

}  // namespace tavrelsvc
