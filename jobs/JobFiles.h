#pragma once
// The job's Files rows and its current file, with one owner. The job keeps
// its task's rows open in due order, and every step that chooses, converts,
// submits or ends a file goes through this class, which alone moves the
// list's cursor. A step that reads or writes the current file's row gets
// that row wherever a walk or a new row left the cursor; a file number is
// looked up in one place (toFile).
#include "common/NewKey.h"
#include "platform/AdoRecordset.h"
#include "platform/Result.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace common {
struct TaskFileRow;
}

namespace tavrelsvc {

// What the job holds of its current file beside its row: made when the row
// becomes current, and changed by the conversion and search steps.
struct CurrentFile {
    QString PeakListFile;          // local path of the file's peak list, "" when none
    QString PeakListText;          // the peak list held in memory, "" when none
    QString CurrentMethod;         // import filter, or the follow-up method
    QString CurrentMethodCode;     // "?1" ordinary search, "?4" follow-up search
    QString QuellmarkProjectPath;  // the project beside the cached peak list, "" when none
    QString StoredPeakList;        // the row's peak_list as stored (UNC form)
};

class JobFiles {
public:
    // --- the list ------------------------------------------------------------
    // The task's rows in due order (rows due at the same time in the order
    // they were written); the cursor on the first.
    void open(qint32 taskUID);
    bool isOpen() const { return rows_.isOpen(); }
    // Reads the rows again (other tasks add to a follower's list); the
    // cursor on the first.
    void requery() { rows_.requery(); }
    int count() const { return rows_.recordCount(); }
    bool isEmpty() const { return rows_.bof() && rows_.eof(); }

    // --- a walk over the rows (the choosers, the merge, the watch) -----------
    void toFirst() { rows_.moveFirst(); }
    void toNext() { rows_.moveNext(); }
    // Past the last row: nothing is chosen.
    void toEnd();
    bool atEnd() const { return rows_.eof(); }
    // The cursor on the row of `fileNumber`; false, at the end of the list,
    // when the list holds no such row.
    bool toFile(qint32 fileNumber);
    // The row under the cursor, to read.
    const platform::AdoRecordset& row() const { return rows_; }
    QVariant value(const QString& column) const { return rows_.value(column); }
    void setValue(const QString& column, const QVariant& value) { rows_.setValue(column, value); }
    void setTime(const QString& column, const QDateTime& when);
    // Stores the changed row under the cursor: done, or the failure the row
    // helper said (or a fault of the database as a whole, said once; see
    // storeRow). The cursor stays on the row.
    platform::Done store();
    // Adds `row` under a new key (the row helper says what failed): the key,
    // 0 when it was not stored. The cursor is left where the key helper
    // leaves it; the current file's row is found again when next asked for.
    long add(const common::TaskFileRow& row);
    // The same with what failed, for a caller that tells a fault of the
    // database from a row refused, and says it itself.
    common::NewKeyOutcome addQuietly(const common::TaskFileRow& row);
    // A row being added, or a change of the row, is dropped.
    void cancelChange() { rows_.cancelUpdate(); }

    // --- the current file ------------------------------------------------------
    // The row under the cursor becomes the current file; its number.
    qint32 choose();
    qint32 number() const { return number_; }
    // The cursor on the current file's row; where it stands already, a
    // change pending on the row is kept. False when the list has no rows or
    // the row is gone (the cursor then at the end).
    bool toCurrent();
    // The current row's column; reading or writing a row that is gone
    // throws as the recordset does.
    QVariant currentValue(const QString& column);
    void setCurrentValue(const QString& column, const QVariant& value);
    platform::Done storeCurrent();
    // A submitted search on the current row: its task id, and its title as
    // the row's comment; false when the row was not stored (said).
    bool storeSubmission(const QString& taskId, const QString& title);
    // What was written was taken back: the rows read again, the cursor on
    // the current row where it still is (the next tick reads them anyway).
    void reread();

    CurrentFile& file() { return file_; }
    const CurrentFile& file() const { return file_; }

private:
    platform::AdoRecordset rows_;
    qint32 number_ = 0;  // file_number of the current row
    CurrentFile file_;
};

}  // namespace tavrelsvc
