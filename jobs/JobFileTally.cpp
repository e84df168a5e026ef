#include "jobs/JobFileTally.h"

namespace tavrelsvc {

void JobFileTally::startFile(qint32 fileNumber) {
    if (fileNumber == current_) return;  // the same file again (a resume, a sample of it)
    current_ = fileNumber;
    error_.clear();
    warning_.clear();
}

void JobFileTally::noteProblem(bool error, const QString& message) {
    QString& first = error ? error_ : warning_;
    if (first.isEmpty()) first = message;
}

void JobFileTally::searched(qint32 fileNumber) { searched_.insert(fileNumber); }

void JobFileTally::failed(qint32 fileNumber, const QString& reason) {
    if (!failed_.contains(fileNumber)) failed_.insert(fileNumber, reason);
    if (firstFailure_.isEmpty()) firstFailure_ = reason;
}

bool JobFileTally::noteWaiting(qint32 fileNumber) {
    if (waiting_.contains(fileNumber)) return false;
    waiting_.insert(fileNumber);
    return true;
}

int JobFileTally::total() const {
    int n = doneBefore_ + int(searched_.size());
    for (auto it = failed_.cbegin(); it != failed_.cend(); ++it) n += searched_.contains(it.key()) ? 0 : 1;
    return n;
}

QString fileFailureNote(const JobFileTally& tally) {
    if (tally.failedCount() == 0) return QString();
    const int total = tally.total();
    return QStringLiteral("%1 of %2 %3 could not be converted: %4")
        .arg(tally.failedCount())
        .arg(total)
        .arg(total == 1 ? QStringLiteral("file") : QStringLiteral("files"), tally.firstFailure());
}

}  // namespace tavrelsvc
