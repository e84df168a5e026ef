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
    if (first.isEmpty()) first = message;
}

void JobFileTally::searched(qint32 fileNumber) { searched_.insert(fileNumber); }

void JobFileTally::failed(qint32 fileNumber, const QString& reason) {
    if (!failed_.contains(fileNumber)) failed_.insert(fileNumber, reason);
    if (firstFailure_.isEmpty()) firstFailure_ = reason;
    QString& first = searched_.contains(fileNumber) ? firstAbandoned_ : firstUnconverted_;
    if (first.isEmpty()) first = reason;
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
    for (auto it = failed_.cbegin(); it != failed_.cend(); ++it) n += searched_.contains(it.key()) ? 0 : 1;
    return n;
}

QString fileFailureNote(const JobFileTally& tally) {
    QStringList parts;
    if (const int n = tally.unconvertedCount(); n > 0) {
        const int total = tally.total();
        parts << QStringLiteral("%1 of %2 %3 could not be converted: %4")
                     .arg(n)
                     .arg(total)
                     .arg(total == 1 ? QStringLiteral("file") : QStringLiteral("files"), tally.firstUnconverted());
    }
    if (const int n = tally.abandonedCount(); n > 0) {
        const int total = tally.searchCount();
        parts << QStringLiteral("%1 of %2 %3 abandoned: %4")
                     .arg(n)
                     .arg(total)
                     .arg(total == 1 ? QStringLiteral("search was") : QStringLiteral("searches were"),
                          tally.firstAbandoned());
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace tavrelsvc
