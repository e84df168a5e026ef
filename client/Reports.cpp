/*
 * Builds the tasks and results reports as HTML text documents from database rows, for the printing
 * and preview code to use. buildTasksReport and buildResultsReport walk a recordset and turn each
 * row into a band: a heading, then one table row for each entry of kTaskFields or kResultFields.
 * Task bands also hold a four-stage actions table. Every value passes through shown, which formats
 * dates, masks secrets and escapes HTML. page wraps the bands in a styled body with the print
 * time, and document sets the title that the preview and PDF export read back.
 */
#include "client/Reports.h"

#include "clientcore/ClientClock.h"
#include "common/Secrets.h"
#include "platform/AdoConnection.h"
#include "platform/AdoRecordset.h"
#include "status/StatusNodes.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTextDocument>

namespace tavrel {

namespace {

// Pairs a database column with the label printed beside it; a column the recordset lacks prints as
// an empty value.
struct Field {
    const char* column;
    const char* label;  // "" for a field shown in the band's heading
};

// The order here is the order of the rows in every task band.
const Field kTaskFields[] = {
    {"parameter_set", "Parameter set:"},      {"import_filter", "Import filter:"},
    {"filter_options", "Filter options:"},     {"schedule_type", "Schedule Type:"},
    {"new_files_only", "New files only:"},    {"start_time", "Start time:"},
    {"sub_directories", "Sub-directories:"},  {"monitor_directory", "Monitor path:"},
    {"monitor_filename", "Wild card:"},       {"user_name", "Owner:"},
    {"auto_print", "Auto print:"},            {"follow_up", "Follow up:"},
    {"fu_score", "Threshold:"},               {"fu_repeat", "Repeat:"},
    {"fu_number", "Number:"},                 {"fu_interval", "Interval:"},
    {"fu_task", "Task:"},                     {"fu_move", "Move:"},
    {"fu_discard", "Discard:"},
};

// The order here is the order of the rows in every result band, under a heading that names the
// input data file.
const Field kResultFields[] = {
    {"accession", "Accession:"},     {"hit_mass", "Mass:"},         {"hit_score", "Score:"},
    {"title_text", "Description:"},  {"seq_database", "Database:"}, {"result_comment", "Title:"},
    {"submitted", "Submitted:"},     {"returned", "Returned:"},     {"result_url", "URL:"},
};

// Null or invalid values print as empty text. A QDateTime, or a string that starts like an ISO
// date and parses as one, prints as yyyy-MM-dd HH:mm:ss. Dates are returned unescaped, since that
// format holds only digits, dashes, colons and a space.
QString shown(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A date the engine hands over as text.
    if (value.metaType().id() == QMetaType::QString) {
        // Only the prefix is tested, so seconds, milliseconds or a zone may follow; fromString
        // decides whether the whole text really is a date.
        static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d"));
        const QString text = value.toString();
        if (iso.match(text).hasMatch()) {
            const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
            // Text that looks like a date but does not parse falls through and is shown as masked,
            // escaped text.
            if (when.isValid()) return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
    }
    // A command or an address may carry a password; a report never shows one.
    return common::maskSecrets(value.toString()).toHtmlEscaped();
}

// Returns text that is already HTML, so callers put it into markup without escaping it again.
QString valueOf(const platform::AdoRecordset& rs, const char* column) {
    const QString name = QLatin1String(column);
    return rs.hasField(name) ? shown(rs.value(name)) : QString();
}

// The field's text as stored (not escaped); a note may name a command or an address: no password.
QString rawOf(const platform::AdoRecordset& rs, const char* column) {
    const QString name = QLatin1String(column);
    return rs.hasField(name) ? common::maskSecrets(rs.value(name).toString()) : QString();
}

// label and note are escaped here, but value is not: it must already be HTML, as valueOf returns
// it.
QString row(const QString& label, const QString& value, const QString& note = QString()) {
    return QStringLiteral("<tr><td class='label' width='22%'>%1</td><td>%2%3</td></tr>")
        .arg(label.toHtmlEscaped(), value,
             note.isEmpty() ? QString() : QStringLiteral(" <i>%1</i>").arg(note.toHtmlEscaped()));
}

// The title is escaped, but bands go in as they are and must already be HTML. The print time comes
// from clientNow.
QString page(const QString& title, const QString& bands) {
    return QStringLiteral(
               "<html><head><style>"
               "body { font-family: Arial; font-size: 9pt; }"
               "h1 { font-family: 'Arial Black', Arial; font-size: 16pt; }"
               "td.label { color: #333333; padding-right: 8px; white-space: nowrap; }"
               "th { text-align: left; background: #dde4ec; padding: 2px 4px; }"
               "</style></head><body><h1>%1</h1><p>Printed %2</p>%3</body></html>")
        .arg(title.toHtmlEscaped(), clientNow().toString(QStringLiteral("yyyy-MM-dd HH:mm")), bands);
}

std::unique_ptr<QTextDocument> document(const QString& title, const QString& html) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setHtml(html);
    // After the page: setHtml takes the title from the page's head, which has none.
    doc->setMetaInformation(QTextDocument::DocumentTitle, title);
    return doc;
}

// Reads the row the recordset is on and does not move it. The heading joins UID, label, status
// text and computer name with non-breaking spaces.
QString taskBand(const platform::AdoRecordset& rs) {
    QString band = QStringLiteral("<table width='100%' cellspacing='0' cellpadding='2'><tr><th colspan='2'>%1 "
                                  "&nbsp; %2 &nbsp; %3 &nbsp; %4</th></tr>")
                       .arg(valueOf(rs, "task_UID"), valueOf(rs, "task_label"),
                            // A task that ended in error reads "failed: <reason>", as in the status tree.
                            taskStatusText(rawOf(rs, "task_status"), rawOf(rs, "status_note")).toHtmlEscaped(),
                            valueOf(rs, "computer_name"));
    // Only follow_up gets a note, which explains its numeric codes.
    for (const Field& f : kTaskFields) {
        const QString note = QLatin1String(f.column) == QLatin1String("follow_up")
                                 ? QStringLiteral("(0: No follow-up; 1: Score < threshold, 2: P(rand) > 1 in threshold)")
                                 : QString();
        band += row(QLatin1String(f.label), valueOf(rs, f.column), note);
    }
    band += QStringLiteral("</table><p><b>Actions:</b></p><table cellspacing='0' cellpadding='2'>"
                           "<tr><td></td><th>Command:</th><th>Wait:</th><th>Halt:</th></tr>");
    // Each stage reads three columns built from its prefix, for example pre_task_command,
    // pre_task_wait and pre_task_halt.
    const char* const stages[][2] = {
        {"Pre-task:", "pre_task"}, {"Pre-search:", "pre_search"}, {"Post-search:", "post_search"}, {"Post-task:", "post_task"}};
    for (const auto& stage : stages) {
        const QString prefix = QLatin1String(stage[1]);
        band += QStringLiteral("<tr><td class='label'>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                    .arg(QLatin1String(stage[0]), valueOf(rs, (prefix + QStringLiteral("_command")).toLatin1().constData()),
                         valueOf(rs, (prefix + QStringLiteral("_wait")).toLatin1().constData()),
                         valueOf(rs, (prefix + QStringLiteral("_halt")).toLatin1().constData()));
    }
    return band + QStringLiteral("</table><hr/>");
}

}  // namespace

// Moves through the rows only when recordCount reports some, then goes back to the first row so
// the caller can read them again. With no rows, the report still has its title and print time.
std::unique_ptr<QTextDocument> buildTasksReport(platform::AdoRecordset& tasks) {
    QString bands;
    if (tasks.recordCount() > 0) {
        for (tasks.moveFirst(); !tasks.eof(); tasks.moveNext()) bands += taskBand(tasks);
        tasks.moveFirst();
    }
    const QString title = QStringLiteral("Sorvex Tavrel Tasks");
    return document(title, page(title, bands));
}

// Tasks are ordered by task_UID and the query runs under the platform's statement timeout; any
// error from openQuery is not caught here.
std::unique_ptr<QTextDocument> buildTasksReport(platform::AdoConnection& connection) {
    platform::AdoRecordset tasks;
    tasks.openQuery(connection, QStringLiteral("select * FROM Sorvex_Tavrel_Tasks ORDER BY task_UID"), {}, QString(),
                    platform::kStatementTimeoutSeconds);
    return buildTasksReport(tasks);
}

// The task UID is bound as a parameter, not written into the SQL text.
std::unique_ptr<QTextDocument> buildResultsReport(platform::AdoConnection& connection, long taskUid) {
    platform::AdoRecordset results;
    results.openQuery(connection,
                      QStringLiteral("select * FROM Sorvex_Tavrel_Results WHERE task_UID = ? ORDER BY result_number"),
                      {QVariant::fromValue<qint32>(static_cast<qint32>(taskUid))}, QString(),
                      platform::kStatementTimeoutSeconds);
    QString bands;
    // Unlike the tasks report, this one leaves the recordset at its end after the loop.
    for (; !results.eof(); results.moveNext()) {
        bands += QStringLiteral("<table width='100%' cellspacing='0' cellpadding='2'><tr><th colspan='2'>%1</th></tr>")
                     .arg(valueOf(results, "input_data_file"));
        for (const Field& f : kResultFields) bands += row(QLatin1String(f.label), valueOf(results, f.column));
        bands += QStringLiteral("</table><hr/>");
    }
    const QString title = QStringLiteral("Sorvex Tavrel Results");
    return document(title, page(title, bands));
}

}  // namespace tavrel
