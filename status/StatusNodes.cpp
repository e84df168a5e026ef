/*
 * Builds and takes apart the status tree's node keys, and makes the texts, tags, images and status
 * words the tree and lists show for a task. Keys are a prefix plus a number, and a placeholder key
 * is "dummy_" plus a task key. splitNodeKey and nodeNumber read keys back by cutting at
 * underscores.
 */
#include "status/StatusNodes.h"

#include "common/TaskVocabulary.h"

namespace tavrel {

namespace {

const QString kTaskPrefix = QStringLiteral("task_");
const QString kResultPrefix = QStringLiteral("result_");
const QString kDummyPrefix = QStringLiteral("dummy_");

}  // namespace

QString taskNodeKey(qint32 taskUid) { return kTaskPrefix + QString::number(taskUid); }

QString resultNodeKey(qint32 resultNumber) { return kResultPrefix + QString::number(resultNumber); }

QString placeholderKey(const QString& taskKey) { return kDummyPrefix + taskKey; }

// The number part runs from the first "_" to the next one, or to the end. "task_7" gives
// {"task","7"}, "dummy_task_12" gives {"dummy","task"}, and "root" gives {"root",""}.
NodeKeyParts splitNodeKey(const QString& key) {
    const qsizetype cut = key.indexOf(QLatin1Char('_'));
    if (cut < 0) return {key, QString()};
    const qsizetype next = key.indexOf(QLatin1Char('_'), cut + 1);
    return {key.left(cut), key.mid(cut + 1, next < 0 ? -1 : next - cut - 1)};
}

// A number part that is not a whole number gives 0, so a placeholder or the root yields 0.
qint32 nodeNumber(const QString& key) {
    bool ok = false;
    const qint32 n = splitNodeKey(key).number.toInt(&ok);
    return ok ? n : 0;
}

QString taskNodeText(qint32 taskUid, const QString& taskLabel) {
    return QString::number(taskUid) + QStringLiteral(": ") + taskLabel;
}

QString taskNodeTag(const QString& scheduleType, qint32 taskUid, const QString& taskStatus) {
    return scheduleType + QLatin1Char('_') + QString::number(taskUid) + QLatin1Char('_') + taskStatus;
}

bool isShownStatus(const QString& taskStatus) { return common::taskStatusOf(taskStatus).has_value(); }

bool isPendingExchange(const QString& actionRequest, const QString& actionResponse) {
    return !actionRequest.isEmpty() || (!actionResponse.isEmpty() && actionResponse != common::answer::OK);
}

// Pending and New come first, so a pending running follower still shows "pending". Any other
// status word is itself the image key.
QString TaskTreeIcon(const QString& taskStatus, const QString& scheduleType, bool pending) {
    if (pending || taskStatus == common::word(common::TaskStatus::New)) return imagekey::Pending;
    if (common::scheduleTypeOf(scheduleType) == common::ScheduleType::Follower &&
        common::taskStatusOf(taskStatus) == common::TaskStatus::Running)
        return imagekey::Follower;
    return taskStatus;
}

bool taskFailed(const QString& taskStatus, const QString& note) {
    // A cancelled task without a note counts as cancelled by the user, not failed.
    return !note.isEmpty() && common::taskStatusOf(taskStatus) == common::TaskStatus::Cancelled;
}

QString taskStatusText(const QString& taskStatus, const QString& note) {
    if (note.isEmpty()) return taskStatus;
    return (taskFailed(taskStatus, note) ? QStringLiteral("failed") : taskStatus) + QStringLiteral(": ") + note;
}

// "\\srv\share\a.raw" gives "a.raw" and "/data/x/a.raw" gives "a.raw". A relative "x/a.raw" is
// returned whole because it neither holds "\" nor starts with "/".
QString fileNamePart(const QString& storedPath) {
    const qsizetype backslash = storedPath.lastIndexOf(QLatin1Char('\\'));
    if (backslash >= 0) return storedPath.mid(backslash + 1);
    if (storedPath.startsWith(QLatin1Char('/'))) return storedPath.mid(storedPath.lastIndexOf(QLatin1Char('/')) + 1);
    return storedPath;
}

}  // namespace tavrel
