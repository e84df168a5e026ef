/*
 * Reads a finished search's results reply and turns it into the job's outputs, its search record
 * and a row of the results table. parseResult fetches the reply, or reuses one kept after a
 * database fault. It rejects a document that is cut short or that names another search's page,
 * then parses into copies and commits them only when the reply is this search's.
 * parseSearchResultsReply does the line-by-line reading and throws platform::Error on a bad
 * number. resultRowOf builds the stored row from the same outputs, fitting texts to their columns.
 */
#include "search/SearchResults.h"

#include "search/ResultsReply.h"

#include "common/ServerCodes.h"
#include "common/ServerReplies.h"
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "common/UncName.h"
#include "platform/Error.h"
#include "platform/Inet.h"
#include "servicecore/ServerWaits.h"
#include "servicecore/TaskDbFaults.h"

#include <QFileInfo>

#include <cmath>

namespace tavrelsvc {

namespace {

// Every conversion failure in this file ends here, as a TypeMismatch error whose text is
// "key=value".
[[noreturn]] void badValue(const QString& key, const QString& value) {
    throw platform::Error(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch: %1=%2").arg(key, value));
}

// Surrounding spaces are dropped, but the rest must be a whole number text. NaN and infinities are
// refused too, so " 12.5 " gives 12.5 while "12abc" or "inf" throws.
double number(const QString& key, const QString& value) {
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) badValue(key, value);
    return v;
}

// Throws when common::roundToInt32 gives no value for the parsed number.
qint32 int32(const QString& key, const QString& value) {
    const std::optional<qint32> v = common::roundToInt32(number(key, value));
    if (!v) badValue(key, value);
    return *v;
}

// Narrowed through int32 first, so "40000" passes int32 but throws here for being outside
// -32768..32767.
qint16 int16(const QString& key, const QString& value) {
    const qint32 v = int32(key, value);
    if (v < -32768 || v > 32767) badValue(key, value);
    return static_cast<qint16>(v);
}

// Unlike int32, the text goes through common::leadingNumber rather than having to be a number as a
// whole.
qint32 leadingInt32(const QString& key, const QString& value) {
    const std::optional<qint32> v = common::roundToInt32(common::leadingNumber(value));
    if (!v) badValue(key, value);
    return *v;
}

}  // namespace

void parseSearchResultsReply(const QString& reply, const QString& task_sorvex_url, SearchResultOutputs& out,
                             SearchResultsRecord& record) {
    // The lines are stored before any value is read, so a record copy left by a throw still holds
    // the whole reply.
    record.lines = common::splitReplyLines(reply);
    for (const QString& line : record.lines) {
        const auto kv = common::splitKeyLine(line);
        if (!kv) continue;
        const auto& [key, value] = *kv;
        // Keys after this line are not read by this loop, even if they repeat ones above it.
        if (key == QLatin1String("ionquery1")) break;
        if (key == QLatin1String("file")) record.file = value;
        else if (key == QLatin1String("release")) record.release = value;
        else if (key == QLatin1String("queries")) record.queries = int32(key, value);
        else if (key == QLatin1String("num_hits")) record.num_hits = int32(key, value);
        else if (key == QLatin1String("h1")) record.h1 = value;
        else if (key == QLatin1String("h1_text")) record.h1_text = value;
        else if (key == QLatin1String("sigscoreprot")) record.sigscoreprot = number(key, value);
        else if (key == QLatin1String("resultsperlscript")) record.resultsperlscript = value;
    }
    // Only the last key line of the reply is looked at: if it is selectpeptides it is read, and
    // either way the scan stops there.
    for (qsizetype i = record.lines.size() - 1; i >= 0; --i) {
        const auto kv = common::splitKeyLine(record.lines[i]);
        if (!kv) continue;
        if (kv->first == QLatin1String("selectpeptides")) record.selectpeptides = int16(kv->first, kv->second);
        break;
    }
    // Everything that can fail is read before any output changes.
    SearchResultOutputs next = out;
    next.resultFile = record.file;
    next.database = record.release;
    // With no hits, fixed placeholder values replace whatever the caller passed in.
    if (record.num_hits < 1) {
        next.accession = QStringLiteral("<no result>");
        next.score = 0;
        next.mass = 0;
        next.title = QStringLiteral("Search did not return any matches");
    } else {
        next.title = record.h1_text.left(250);
        const QStringList fields = record.h1.split(QLatin1Char(','));
        // With fewer than four comma-separated fields, accession, score and mass keep the caller's
        // values. For "P1,87,x,15000" the accession is P1, the score 87 and the mass 15000; the
        // third field is never read.
        if (fields.size() >= 4) {
            next.accession = fields[0];
            next.score = leadingInt32(QStringLiteral("h1 score"), fields[1]);
            next.mass = leadingInt32(QStringLiteral("h1 mass"), fields[3]);
        }
    }
    // When the reply names no file, record.resultUrl is left as it was.
    if (!next.resultFile.isEmpty()) {
        // A password in the server's address is the service's to send, never
        // a page's address to store or show.
        QString base = platform::urlWithoutPassword(task_sorvex_url) +
                       (record.resultsperlscript.isEmpty() ? QStringLiteral("master_results.pl") : record.resultsperlscript) +
                       QStringLiteral("?file=");
        // Folds the redundant step: "/cgi/" is 5 characters and "../cgi/" is 7, so
        // ".../cgi/../cgi/master_results.pl" becomes ".../cgi/master_results.pl".
        const qsizetype at = base.indexOf(QStringLiteral("/cgi/../cgi/"));
        if (at >= 0) base.remove(at + 5, 7);
        record.resultUrl = base + next.resultFile;
    }
    // The outputs are assigned only here, after every throwing read and the URL have been worked
    // out.
    out = next;
}

// The first call fills the mutable cache and later calls return it, so the mount-table lookup runs
// once per ResultRowInput.
const QString& resultUncDataPath(const ResultRowInput& in) {
    if (!in.uncDataPath) in.uncDataPath = common::modUncName_GetUncPath(in.Data_path);
    return *in.uncDataPath;
}

QString resultDataFile(const ResultRowInput& in) {
    return common::fitColumn(common::kResultsTable, QStringLiteral("input_data_file"), resultUncDataPath(in));
}

namespace {

// What a reply that did not come whole lacks: its transfer ended early, or
// it did not end within its time; "" for one the server never began.
QString transferCut(const HttpGetAnswer& answer) {
    // A read error takes precedence over slowness when both are set.
    if (answer.readError != 0)
        return QStringLiteral("is cut short: its transfer ended early (%1)")
            .arg(modGlobal_WinInetErrorText(answer.readError).trimmed());
    if (answer.slow) return QStringLiteral("is cut short: it did not come whole within its time");
    return QString();
}

// Whose the result page is, or nothing when the task database could not
// say: its fault is noted (said once), any other error of it logged.
std::optional<ResultFileCheck> checkedOwner(const SearchResultsRecord& record, const ResultRowInput& searched,
                                            const SearchJobContext& job) {
    try {
        return resultFileOwner(record, searched);
    } catch (const platform::Error& e) {
        // A fault that noteTaskDatabaseFault takes is not logged again here; any other one is
        // logged with TVS1018.
        if (!noteTaskDatabaseFault(e)) job.log(EventError, e.report(QStringLiteral("(TVS1018) ")));
    }
    return std::nullopt;
}

}  // namespace

// Both out and record are changed only on the Parsed and ParseError paths; every other outcome
// leaves them as the caller gave them.
ParseOutcome parseResult(JobSession& session, const QString& task_sorvex_url, const QString& sorvex_task_id, qint16 code,
                         SearchResultOutputs& out, SearchResultsRecord& record, const SearchJobContext& job,
                         const ResultRowInput* searched, QString* notWhole) {
    QString reply;
    try {
        QString path = QStringLiteral("client.pl?results&task_id=") + sorvex_task_id;
        if (const QString id = session.sessionText(); !id.isEmpty()) path += QStringLiteral("&sessionID=") + id;
        const auto lacking = [&](const QString& what) {
            if (notWhole) *notWhole = what;
            return ParseOutcome::NotWhole;
        };
        // A reply kept after a database fault is used instead of a new request, so the retry
        // judges the same document.
        const std::optional<QByteArray> kept = session.takeResultsReply(sorvex_task_id);
        const QByteArray document =
            kept ? *kept : session.GetHttpDocWithLogin(task_sorvex_url, path, resultsDocumentBounds());
        if (document.isEmpty()) {
            const QString cut = transferCut(session.lastAnswer());
            // An empty document with no sign of a cut transfer counts as no reply at all.
            return cut.isEmpty() ? ParseOutcome::EmptyReply : lacking(cut);
        }
        reply = resultsReplyText(document);
        // The second argument is true only when code is the complete code.
        if (const QString problem = resultsDocumentProblem(reply, code == common::searchcode::Complete);
            !problem.isEmpty())
            return lacking(problem);
        // Read once: the owner check looks at the page the reply names, and
        // a reply that is not this search's leaves `out` and `record` as
        // they were.
        SearchResultOutputs read = out;
        SearchResultsRecord readRecord = record;
        // A parse failure is not returned yet: the record copy still carries the lines, and the
        // error result is built below.
        bool parsed = true;
        try {
            parseSearchResultsReply(reply, task_sorvex_url, read, readRecord);
        } catch (const platform::Error&) {
            parsed = false;
        }
        // The owner check runs only for a reply that parsed, since it needs the file the reply
        // names.
        if (searched && parsed) {
            const std::optional<ResultFileCheck> checked = checkedOwner(readRecord, *searched, job);
            if (!checked) {
                // The document is kept under the server's task id so the retry after the fault
                // parses it without fetching again.
                session.keepResultsReply(sorvex_task_id, document);
                return ParseOutcome::DatabaseFault;
            }
            const ResultFileCheck& owner = *checked;
            readRecord.recorded = owner.recorded;
            if (owner.owner == ResultFileOwner::AnotherSearch)
                return lacking(QStringLiteral("names the result file %1, which this task recorded for another of its "
                                              "searches")
                                   .arg(owner.file.left(200)));
            // A reused id is only warned about; the result is still taken as this search's.
            if (owner.owner == ResultFileOwner::ReusedId)
                job.log(EventWarning, QStringLiteral("The Sorvex server handed out search id %1 again (it was started "
                                                     "anew): the result file %2, which this task recorded for an "
                                                     "earlier search under that id, is taken for this search's")
                                          .arg(searched->sorvex_task_id, owner.file.left(200)));
        }
        // The record is committed on a parse error too, so the reply's lines stay available with
        // the error result.
        record = readRecord;
        if (!parsed) {
            job.log(EventError, QStringLiteral("Failed to parse response from ms-searchcontrol.exe: last 250 characters "
                                               "are in result description field"));
            // A single space rather than "" marks the error result's file and database, and the
            // title carries the last 250 characters of the reply.
            out.resultFile = QStringLiteral(" ");
            out.database = QStringLiteral(" ");
            out.accession = QStringLiteral("<error>");
            out.score = 0;
            out.mass = 0;
            out.title = reply.right(250);
            return ParseOutcome::ParseError;
        }
        out = read;
        return ParseOutcome::Parsed;
    } catch (const platform::Error& e) {
        job.log(EventError, e.report(QStringLiteral("(TVS1018) ")));
    }
    return ParseOutcome::Failed;
}

common::ResultRow resultRowOf(const ResultRowInput& in, const SearchResultOutputs& out, const QString& resultUrl) {
    const auto fit = [](const char* column, const QString& text) {
        return common::fitColumn(common::kResultsTable, QString::fromLatin1(column), text);
    };
    common::ResultRow row;
    row.task_UID = qint32(in.uID);
    // Empty texts leave the row's fields at their defaults rather than storing "".
    if (!out.accession.isEmpty()) row.accession = out.accession;
    row.hit_mass = out.mass;
    row.hit_score = out.score;
    if (!out.title.isEmpty()) row.title_text = fit("title_text", out.title);
    if (!out.database.isEmpty()) row.seq_database = fit("seq_database", out.database);
    row.input_data_file = resultDataFile(in);
    if (!in.Search_title.isEmpty()) row.result_comment = fit("result_comment", in.Search_title);
    // The address is dropped rather than cut when it is longer than the result_url column, and
    // never stored for the "<error>" result.
    if (out.accession != QLatin1String("<error>") && !resultUrl.isEmpty() &&
        resultUrl.size() <= common::columnLength(common::kResultsTable, QStringLiteral("result_url")))
        row.result_url = resultUrl;
    row.submitted = in.Job_submitted;
    row.returned = in.now;
    row.auto_print = qint16(in.auto_print ? 1 : 0);
    if (!in.sorvex_task_id.isEmpty())
        row.sorvex_task_id = common::fitColumn(common::kResultsTable, QStringLiteral("sorvex_task_id"), in.sorvex_task_id);
    // The project is stored by its network name, and only when the path names something that
    // exists.
    if (!in.QuellmarkProjectPath.isEmpty() && QFileInfo::exists(in.QuellmarkProjectPath))
        row.quellmark_project = fit("quellmark_project", common::modUncName_GetUncPath(in.QuellmarkProjectPath));
    return row;
}

}  // namespace tavrelsvc
