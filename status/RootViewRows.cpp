/*
 * Builds the root list view's rows, one per task, from a single SELECT over the task table.
 * rootColumns fixes the column order that Col indexes. readRootViewRows runs the query for all
 * tasks or for given ids and drops records whose status is not shown. rootRow turns each remaining
 * record into cells, blanking those that the schedule type or the follow-up settings make
 * meaningless.
 */
#include "status/StatusListRows.h"

#include "common/DisplayText.h"
#include "common/EventLogLine.h"
#include "common/TaskVocabulary.h"
#include "status/StatusNodes.h"
#include "status/TaskStates.h"
#include "platform/AdoConnection.h"

#include <QDateTime>
#include <QSqlQuery>

namespace tavrel {

namespace {

// Result positions in the SELECT built by rootColumns. Both must list the same columns in the same
// order, or every q.value(c) reads the wrong field.
enum Col {
    cUid, cLabel, cStatus, cParameterSet, cImportFilter, cSchedule, cNewOnly, cSubDirs, cStart, cMonitorDir,
    cMonitorFile, cFollowUp, cScore, cRepeat, cNumber, cInterval, cDiscard, cMove, cFuTask, cAutoPrint,
    cRequest, cResponse, cNote,
};

using common::displayText;

// The texts cut for display (common/DisplayText.h), in the order of Col.
QString rootColumns() {
    const QString t = QStringLiteral(", ");
    return QStringLiteral("SELECT task_UID, ") + displayText("task_label") + t + displayText("task_status") + t +
           displayText("parameter_set") + t + displayText("import_filter") + t + displayText("schedule_type") +
           QStringLiteral(", new_files_only, sub_directories, start_time, ") + displayText("monitor_directory") + t +
           displayText("monitor_filename") + QStringLiteral(", follow_up, fu_score, fu_repeat, fu_number, ") +
           displayText("fu_interval") + QStringLiteral(", fu_discard, fu_move, ") + displayText("fu_task") +
           QStringLiteral(", auto_print, ") + displayText("action_request") + t + displayText("action_response") + t +
           displayText("status_note") + QStringLiteral(" FROM Sorvex_Tavrel_Tasks ");
}
// Built once, at static initialisation. The trailing space after the table name lets callers
// append ORDER BY or WHERE directly.
const QString kRootColumns = rootColumns();

ListCell text(const QString& t) { return {t, QVariant(), false, QString()}; }
// Shows the value as a whole number and carries the same 64-bit number beside the text. Callers
// pass only non-null values.
ListCell number(const QVariant& v) { return {QString::number(v.toLongLong()), v.toLongLong(), false, QString()}; }

QString followUpText(int followUp) {
    using common::FollowUpCondition;
    // Any other stored value, 0 included, reads "No follow-up".
    if (followUp == common::stored(FollowUpCondition::ScoreBelow)) return QStringLiteral("Score <");
    if (followUp == common::stored(FollowUpCondition::Probability)) return QStringLiteral("P(rand) > 1 in");
    return QStringLiteral("No follow-up");
}

// A watched folder and its file pattern, joined as its own kind of path joins them.
QString monitorPath(const QVariant& folder, const QVariant& pattern) {
    const QString dir = folder.toString();
    const QString file = pattern.isNull() ? QStringLiteral("*.*") : pattern.toString();
    const QChar separator = dir.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    return dir + separator + file;
}

ListRow rootRow(const QSqlQuery& q) {
    const auto v = [&q](int c) { return q.value(c); };
    const qint32 uid = v(cUid).toInt();
    const QString status = v(cStatus).toString();
    const QString schedule = v(cSchedule).toString();
    const bool monitor = schedule == common::word(common::ScheduleType::Monitor);
    const int followUp = v(cFollowUp).toInt();
    const bool fu = followUp > 0;
    // The repeat count and interval count only when follow-up is on and repeat is set; a null
    // repeat counts as off.
    const bool repeat = fu && v(cRepeat).toInt() != 0;

    ListRow row;
    row.key = taskNodeKey(uid);
    row.icon = TaskTreeIcon(status, schedule, isPendingExchange(v(cRequest).toString(), v(cResponse).toString()));
    QList<ListCell>& c = row.cells;
    // Eighteen cells, one per column of the root view's default column table, in that order.
    c.reserve(18);
    const QString note = v(cNote).toString();
    // Gets its text, failure flag and tool tip from the status together with the status note.
    c << ListCell{taskStatusText(status, note), status, false, note, taskFailed(status, note)}
      << ListCell{taskNodeText(uid, v(cLabel).toString()), uid, false, QString()}
      << text(fileNamePart(v(cParameterSet).toString()))
      << text(v(cImportFilter).isNull() ? common::NoneChosen : v(cImportFilter).toString()) << text(schedule);
    c << text(monitor && !v(cNewOnly).isNull() ? flagText(v(cNewOnly)) : QString())
      << text(monitor && !v(cSubDirs).isNull() ? flagText(v(cSubDirs)) : QString());
    // A start time shows only for a timed task that has one. Every other case still adds an empty
    // cell, so the later cells keep their columns.
    if (schedule == common::word(common::ScheduleType::Timed) && !v(cStart).isNull())
        c << ListCell{listDateTimeText(v(cStart)), v(cStart).toDateTime(), false, QString()};
    else c << text(QString());
    c << text(monitor ? monitorPath(v(cMonitorDir), v(cMonitorFile)) : QString()) << text(followUpText(followUp));
    // Each follow-up detail stays blank unless follow-up is on, and also when its own field is
    // null, instead of showing False or 0.
    c << (fu && !v(cScore).isNull() ? number(v(cScore)) : text(QString()))
      << text(fu && !v(cRepeat).isNull() ? flagText(v(cRepeat)) : QString())
      << (repeat && !v(cNumber).isNull() ? number(v(cNumber)) : text(QString()))
      << text(repeat && !v(cInterval).isNull() ? v(cInterval).toString() : QString())
      << text(fu && !v(cDiscard).isNull() ? flagText(v(cDiscard)) : QString())
      << text(fu && !v(cMove).isNull() ? flagText(v(cMove)) : QString());
    const bool move = fu && v(cMove).toInt() != 0;
    // The follow-up task shows only when follow-up move is set. A null auto-print flag reads
    // False.
    c << text(move ? (v(cFuTask).isNull() ? common::NoneChosen : v(cFuTask).toString()) : QString())
      << text(flagText(v(cAutoPrint).isNull() ? QVariant(0) : v(cAutoPrint)));
    return row;
}

}  // namespace

QString listDateTimeText(const QVariant& value) {
    const QDateTime when = value.toDateTime();
    // A value that is not a valid date-time shows as its own text rather than blank.
    if (!when.isValid()) return value.toString();
    return common::eventDateText(when.date()) + QLatin1Char(' ') + common::eventTimeText(when.time());
}

QString flagText(const QVariant& value) {
    // Any nonzero number reads True; null or non-numeric values convert to 0 and read False.
    return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

QList<ListRow> readRootViewRows(platform::AdoConnection& connection) {
    QSqlQuery q = connection.query(kRootColumns + QStringLiteral("ORDER BY task_UID"), {}, platform::kStatementTimeoutSeconds);
    QList<ListRow> rows;
    while (q.next())
        if (isShownStatus(q.value(cStatus).toString())) rows.append(rootRow(q));
    return rows;
}

QList<ListRow> readRootViewRows(platform::AdoConnection& connection, const QList<qint32>& taskUids) {
    QList<ListRow> rows;
    // The ids go in slices, each with its own placeholder list and bound values. Rows are ordered
    // by task_UID within each slice and are appended slice after slice.
    forEachKeySlice(taskUids, [&](const QString& marks, const QVariantList& values) {
        QSqlQuery q = connection.query(kRootColumns + QStringLiteral("WHERE task_UID IN (") + marks +
                                           QStringLiteral(") ORDER BY task_UID"),
                                       values, platform::kStatementTimeoutSeconds);
        while (q.next())
            if (isShownStatus(q.value(cStatus).toString())) rows.append(rootRow(q));
    });
    return rows;
}

}  // namespace tavrel
