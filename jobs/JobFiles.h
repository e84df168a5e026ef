#pragma once
// The job's Files rows and its current file, with one owner. The job keeps
// its task's rows open in due order, and every step that chooses, converts,
// submits or ends a file goes through this class, which alone walks the
// list: a step visits rows (walk, visitFile) or reads and writes the current
// file's row, wherever a walk or a new row left the list.
#include "common/NewKey.h"
#include "platform/AdoRecordset.h"
#include "platform/Result.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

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

// What a visit of a walk over the rows says: go on to the next row, pick
// this row (the walk stops; choose() makes it the current file), or stop.
enum class Walk { Next, Pick, Stop };

class JobFiles {
public:
    // One row as a walk or a look-up meets it: read, changed and stored in
    // place. It is valid only inside the visit it is handed to.
    class Row {
    public:
        QVariant value(const QString& column) const { return rows_.value(column); }
        QVariant value(int index) const { return rows_.value(index); }
        // The index of `column`, for a walk that reads it on every row.
        int column(const QString& name) const;
        // The row for the readers of a row's times (common/RowTimes.h).
        const platform::AdoRecordset& fields() const { return rows_; }
        qint32 number() const;
        void setValue(const QString& column, const QVariant& value) { rows_.setValue(column, value); }
        void setTime(const QString& column, const QDateTime& when);
        // Stores the changed row: done, or the failure the row helper said
        // (or a fault of the database as a whole, said once; see storeRow).
        platform::Done store();

    private:
        friend class JobFiles;
        explicit Row(platform::AdoRecordset& rows) : rows_(rows) {}
        platform::AdoRecordset& rows_;
    };

    // --- the list ------------------------------------------------------------
    // The task's rows in due order (rows due at the same time in the order
    // they were written).
    void open(qint32 taskUID);
    bool isOpen() const { return rows_.isOpen(); }
    // Reads the rows again (other tasks add to a follower's list).
    void requery() { rows_.requery(); }
    int count() const { return rows_.recordCount(); }
    bool isEmpty() const { return rows_.bof() && rows_.eof(); }

    // --- walks over the rows (the choosers, the merge, the watch) ------------
    // Visits the rows in due order, from the first, until a visit picks one
    // or stops; a walk forgets what an earlier one picked.
    template <typename Visit>
    void walk(Visit&& visit) {
        picked_.reset();
        rows_.moveFirst();
        Row row(rows_);
        for (; !rows_.eof(); rows_.moveNext()) {
            const Walk next = visit(row);
            if (next == Walk::Next) continue;
            if (next == Walk::Pick) picked_ = row.number();
            return;
        }
    }
    // Visits the row of `fileNumber` alone: what the visit said, nothing
    // when the list holds no such row.
    template <typename Visit>
    std::optional<Walk> visitFile(qint32 fileNumber, Visit&& visit) {
        if (!toFile(fileNumber)) return std::nullopt;
        Row row(rows_);
        const Walk said = visit(row);
        if (said == Walk::Pick) picked_ = fileNumber;
        return said;
    }
    // Visits the current file's row (a change pending on it kept), for a
    // step that reads or changes several of its columns at once: what the
    // visit said, or the failure of the row gone (as currentValue's).
    template <typename Visit>
    platform::Result<Walk> visitCurrent(Visit&& visit) {
        if (!toCurrent()) return rowGone();
        Row row(rows_);
        return visit(row);
    }
    // Whether the last walk picked a row.
    bool picked() const { return picked_.has_value(); }
    // Adds `row` under a new key (the row helper says what failed): the key,
    // 0 when it was not stored. The current file's row is found again when
    // next asked for.
    long add(const common::TaskFileRow& row);
    // The same with what failed, for a caller that tells a fault of the
    // database from a row refused, and says it itself.
    common::NewKeyOutcome addQuietly(const common::TaskFileRow& row);
    // A row being added, or a change of the row, is dropped.
    void cancelChange() { rows_.cancelUpdate(); }

    // --- the current file ------------------------------------------------------
    // The row the last walk picked becomes the current file: its number, or
    // the failure of the row gone (as currentValue's). Nothing picked is a
    // fault of the caller, thrown as NoCurrentRecord.
    platform::Result<qint32> choose();
    // The row of `fileNumber` becomes the current file; false when the list
    // holds no such row.
    bool chooseFile(qint32 fileNumber);
    qint32 number() const { return number_; }
    // The current row's column, and a change of it. The current row gone
    // (deleted by another program, or the list read again without it) is a
    // failure the caller must handle, never a read or a write of another
    // row: each hands back NoCurrentRecord with the file's number (see
    // rowGone), storing a row that is there gives the row helper's failure.
    platform::Result<QVariant> currentValue(const QString& column);
    platform::Done setCurrentValue(const QString& column, const QVariant& value);
    platform::Done setCurrentTime(const QString& column, const QDateTime& when);
    platform::Done storeCurrent();
    // Whether a failure handed back by the above is that of the row gone,
    // not of a store the row helper said or a fault of the database.
    static bool isRowGone(const platform::Failure& failure);
    // The current row's column while the list stands on that row (a file is
    // worked on); nothing once a walk has gone past it or the row is gone.
    std::optional<QVariant> standingValue(const QString& column) const;
    // A submitted search on the current row: its task id, and its title as
    // the row's comment. Whether the row was stored (a failure said by the
    // row helper), or the failure of the row gone.
    platform::Result<bool> storeSubmission(const QString& taskId, const QString& title);
    // What was written was taken back: the rows read again, the list on the
    // current row where it still is (the next tick reads them anyway).
    void reread();

    CurrentFile& file() { return file_; }
    const CurrentFile& file() const { return file_; }

private:
    // The list on the current file's row again (rows were added, a walk went
    // past it); where it stands already, a change pending on the row is
    // kept. False when the list has no rows or the row is gone.
    bool toCurrent();
    // The cursor on the row of `fileNumber`; false, at the end of the list,
    // when the list holds no such row.
    bool toFile(qint32 fileNumber);
    platform::Failure rowGone() const;

    platform::AdoRecordset rows_;
    qint32 number_ = 0;  // file_number of the current row
    std::optional<qint32> picked_;  // the row the last walk picked
    CurrentFile file_;
};

}  // namespace tavrelsvc
