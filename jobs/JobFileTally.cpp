/*
 * Keeps what happened to each file in this run: the first error and warning of the current file,
 * which files were searched, and which failed with the first reason of each kind. fileFailureNote
 * builds the task's status note from its counts and first reasons. failed() sorts a failure as an
 * abandoned search or an unconverted file by whether searched() was called for that file first, so
 * the order of calls decides the kind. total() counts each file once, whether it was searched,
 * failed or both.
 */
#include "jobs/JobFileTally.h"

#include <QStringList>

namespace tavrelsvc {

void JobFileTally::startFile(qint32 fileNumber) {
    if (fileNumber == current_) return;  // the same file again (a resume, a sample of it)
    current_ = fileNumber;
    error_.clear();
    warning_.clear();
}

void JobFileTally::noteProblem(bool error, const QString& message) {
    QString& first = error ? error_ : warning_;
    // Only the first message of each kind is kept; later ones are dropped.
    if (first.isEmpty()) first = message;
}

void JobFileTally::searched(qint32 fileNumber) { searched_.insert(fileNumber); }

void JobFileTally::failed(qint32 fileNumber, const QString& reason) {
    if (!failed_.contains(fileNumber)) failed_.insert(fileNumber, reason);
    if (firstFailure_.isEmpty()) firstFailure_ = reason;
    // After searched(), the file counts as an abandoned search; before it, as unconverted.
    QString& first = searched_.contains(fileNumber) ? firstAbandoned_ : firstUnconverted_;
    if (first.isEmpty()) first = reason;
}

void JobFileTally::dueTimeUnreadable(qint32 fileNumber, const QString& reason) {
    // A file that has already failed is not counted again, so unconvertedCount never subtracts it
    // twice.
    if (failed_.contains(fileNumber)) return;
    failed_.insert(fileNumber, reason);
    unreadable_.insert(fileNumber);
    if (firstFailure_.isEmpty()) firstFailure_ = reason;
    if (firstUnreadable_.isEmpty()) firstUnreadable_ = reason;
}

void JobFileTally::notRepeated(const QString& reason) {
    if (firstNotRepeated_.isEmpty()) firstNotRepeated_ = reason;
}

int JobFileTally::abandonedCount() const {
    int n = 0;
    for (auto it = failed_.cbegin(); it != failed_.cend(); ++it) n += searched_.contains(it.key()) ? 1 : 0;
    return n;
}

bool JobFileTally::noteWaiting(qint32 fileNumber) {
    if (waiting_.contains(fileNumber)) return false;
    waiting_.insert(fileNumber);
    return true;
}

int JobFileTally::total() const {
    int n = doneBefore_ + int(searched_.size());
    // Example: 1 done before, searched {1,2}, failed {2,3}: 1+2+1 = 4, with file 2 counted once.
    for (auto it = failed_.cbegin(); it != failed_.cend(); ++it) n += searched_.contains(it.key()) ? 0 : 1;
    return n;
}

namespace {

// "N of TOTAL <one|many> <what>: <first reason>", nothing when N is 0.
void addCount(QStringList& parts, int n, int total, const char* one, const char* many, const char* what,
              const QString& first) {
    if (n <= 0) return;
    parts << QStringLiteral("%1 of %2 %3 %4: %5")
                 .arg(n)
                 .arg(total)
                 .arg(QLatin1String(total == 1 ? one : many), QLatin1String(what), first);
}

}  // namespace

QString fileFailureNote(const JobFileTally& tally) {
    QStringList parts;
    addCount(parts, tally.unconvertedCount(), tally.total(), "file", "files", "could not be converted",
             tally.firstUnconverted());
    addCount(parts, tally.unreadableCount(), tally.total(), "file has", "files have", "a due time that cannot be read",
             tally.firstUnreadable());
    addCount(parts, tally.abandonedCount(), tally.searchCount(), "search was", "searches were", "abandoned",
             tally.firstAbandoned());
    if (!tally.firstNotRepeated().isEmpty()) parts << tally.firstNotRepeated();
    return parts.join(QStringLiteral("; "));
}

}  // namespace tavrelsvc
