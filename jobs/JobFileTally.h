#pragma once
// What became of a task's files in this run of the job: which were searched
// and which were given up (not converted, no data, missing, an import that
// failed, a search the server gave up), with the first reason. The task's end
// is told from it: a task whose every file failed ends in error, never
// "completed"; one where some failed completes and says how many.
#include <QHash>
#include <QSet>
#include <QString>

namespace tavrelsvc {

// The columns of a Files row that keep what became of its search: how often
// it was submitted again after the server forgot it, and why it was given
// up (Null while it was not).
inline const QString kResubmissionsColumn = QStringLiteral("resubmissions");
inline const QString kAbandonReasonColumn = QStringLiteral("abandon_reason");

class JobFileTally {
public:
    // A new current file: the reasons noted from now on are its own.
    void startFile(qint32 fileNumber);
    // What a conversion of the current file logged as a warning or an error.
    // When it gives no peak list, its first error is the reason, else its
    // first warning.
    void noteProblem(bool error, const QString& message);
    const QString& currentProblem() const { return error_.isEmpty() ? warning_ : error_; }

    void searched(qint32 fileNumber);
    // `reason` names the file; the first failure of the task is kept. A file
    // already searched fails when its search was abandoned.
    void failed(qint32 fileNumber, const QString& reason);
    // The file's row holds a due time that cannot be read: it is not
    // searched, and counts among the failed files as such.
    void dueTimeUnreadable(qint32 fileNumber, const QString& reason);
    // A file searched that the task asks to search again is not (`reason`
    // says why); the first reason is kept.
    void notRepeated(const QString& reason);
    // Rows the task had done before this run of the job (a restart); the
    // searches abandoned then are told by failed() as those of this run.
    void setDoneBefore(int rows) { doneBefore_ = rows; }

    // True the first time a file is found still being written.
    bool noteWaiting(qint32 fileNumber);

    // The reason the file failed for, "" when it did not.
    QString failure(qint32 fileNumber) const { return failed_.value(fileNumber); }
    int failedCount() const { return int(failed_.size()); }
    int total() const;
    // The searches of the task (those before a restart too), and those of
    // them that were abandoned.
    int searchCount() const { return doneBefore_ + int(searched_.size()); }
    int abandonedCount() const;
    const QString& firstAbandoned() const { return firstAbandoned_; }
    // Files given up before any search (their conversion failed).
    int unconvertedCount() const { return failedCount() - abandonedCount() - unreadableCount(); }
    const QString& firstUnconverted() const { return firstUnconverted_; }
    // Files whose row holds no due time that can be read.
    int unreadableCount() const { return int(unreadable_.size()); }
    const QString& firstUnreadable() const { return firstUnreadable_; }
    const QString& firstNotRepeated() const { return firstNotRepeated_; }
    bool nothingSucceeded() const { return !failed_.isEmpty() && total() == failedCount(); }
    const QString& firstFailure() const { return firstFailure_; }

private:
    qint32 current_ = 0;
    QString error_, warning_;
    QSet<qint32> searched_;
    QHash<qint32, QString> failed_;
    QString firstFailure_, firstAbandoned_, firstUnconverted_, firstUnreadable_, firstNotRepeated_;
    QSet<qint32> unreadable_;
    int doneBefore_ = 0;
    QSet<qint32> waiting_;
};

// The task's status note for its failed files: "2 of 2 files could not be
// converted: <first reason>", "1 of 2 files have a due time that cannot be
// read: <first reason>", "1 of 3 searches were abandoned: <first reason>",
// and why a file is not searched again as the task asks. Empty when none
// failed.
QString fileFailureNote(const JobFileTally& tally);

}  // namespace tavrelsvc
