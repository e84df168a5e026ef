/*
 * Reads rows of the task table into TaskState values, with each text column cut for display and
 * selected in one fixed order that stateOf reads by position. The whole table is read in ascending
 * task_UID, or one row is read by key. forEachKeySlice splits a key list into groups of bound "?"
 * marks for callers that build IN lists.
 */
#include "status/TaskStates.h"

#include "common/DisplayText.h"
#include "status/StatusNodes.h"
#include "platform/AdoConnection.h"

#include <QSqlQuery>
#include <QStringList>

namespace tavrel {

namespace {

// Each statement built by forEachKeySlice binds at most this many values.
constexpr qsizetype kKeysPerStatement = 500;

using common::displayText;

// Texts cut for display (common/DisplayText.h).
const QString kColumns = QStringLiteral("SELECT task_UID, ") + displayText("task_label") + QStringLiteral(", ") +
                         displayText("task_status") + QStringLiteral(", ") + displayText("schedule_type") +
                         QStringLiteral(", ") + displayText("computer_name") + QStringLiteral(", ") +
                         displayText("action_request") + QStringLiteral(", ") + displayText("action_response") +
                         QStringLiteral(", ") + displayText("status_note") + QStringLiteral(" FROM Sorvex_Tavrel_Tasks");

// The indices follow the column order of kColumns, so a column added or moved there must be
// matched here.
TaskState stateOf(const QSqlQuery& q) {
    TaskState s;
    s.uid = q.value(0).toInt();
    s.label = q.value(1).toString();
    s.status = q.value(2).toString();
    s.schedule = q.value(3).toString();
    // Null is recorded before toString turns it into an empty text, so isLocal can treat a Null
    // computer as never local.
    s.computerNull = q.value(4).isNull();
    s.computer = q.value(4).toString();
    s.request = q.value(5).toString();
    s.response = q.value(6).toString();
    s.note = q.value(7).toString();
    return s;
}

}  // namespace

bool TaskState::pending() const { return isPendingExchange(request, response); }

bool TaskState::isLocal(const QString& localComputerName) const {
    return !computerNull && computer.compare(localComputerName, Qt::CaseInsensitive) == 0;
}

QList<TaskState> readTaskStates(platform::AdoConnection& connection) {
    // The ascending order lets planTaskNodes and takeRowChanges take their path that skips
    // duplicate checks.
    QSqlQuery q = connection.query(kColumns + QStringLiteral(" ORDER BY task_UID"), {}, platform::kStatementTimeoutSeconds);
    QList<TaskState> states;
    while (q.next()) states.append(stateOf(q));
    return states;
}

bool readTaskState(platform::AdoConnection& connection, qint32 uid, TaskState* state) {
    QSqlQuery q = connection.query(kColumns + QStringLiteral(" WHERE task_UID = ?"), {uid}, platform::kStatementTimeoutSeconds);
    // No row leaves *state untouched and returns false.
    if (!q.next()) return false;
    *state = stateOf(q);
    return true;
}

void forEachKeySlice(const QList<qint32>& keys,
                     const std::function<void(const QString& marks, const QVariantList& values)>& run) {
    // With 1200 keys, run is called three times, with 500, 500 and 200 values and as many "?"
    // marks. An empty list never calls run.
    for (qsizetype first = 0; first < keys.size(); first += kKeysPerStatement) {
        const QList<qint32> part = keys.mid(first, kKeysPerStatement);
        QVariantList values;
        values.reserve(part.size());
        for (qint32 key : part) values << key;
        run(QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(',')), values);
    }
}

}  // namespace tavrel
