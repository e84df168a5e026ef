#include "search/SearchResults.h"

#include "common/ServerCodes.h"
#include "common/ServerReplies.h"
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "common/UncName.h"
#include "platform/AdoConnection.h"
#include "platform/AdoRecordset.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "servicecore/DbRows.h"
#include "servicecore/ServerWaits.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"

#include <QFileInfo>

#include <cmath>

namespace tavrelsvc {

namespace {

[[noreturn]] void badValue(const QString& key, const QString& value) {
    throw platform::Error(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch: %1=%2").arg(key, value));
}

double number(const QString& key, const QString& value) {
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) badValue(key, value);
    return v;
}

qint32 int32(const QString& key, const QString& value) {
    const std::optional<qint32> v = common::roundToInt32(number(key, value));
    if (!v) badValue(key, value);
    return *v;
}

qint16 int16(const QString& key, const QString& value) {
    const qint32 v = int32(key, value);
    if (v < -32768 || v > 32767) badValue(key, value);
    return static_cast<qint16>(v);
}

qint32 leadingInt32(const QString& key, const QString& value) {
    const std::optional<qint32> v = common::roundToInt32(common::leadingNumber(value));
    if (!v) badValue(key, value);
    return *v;
}

// The input_data_file of the search's result row.
QString resultDataFile(const ResultRowInput& in) {
    return common::fitColumn(common::kResultsTable, QStringLiteral("input_data_file"),
                             common::modUncName_GetUncPath(in.Data_path));
}

// The keys a results reply of the server holds (the first of them, at least).
bool isResultsKey(QStringView key) {
    static const QStringList keys = {QStringLiteral("file"),      QStringLiteral("release"),
                                     QStringLiteral("queries"),   QStringLiteral("num_hits"),
                                     QStringLiteral("h1"),        QStringLiteral("h1_text"),
                                     QStringLiteral("sigscoreprot"), QStringLiteral("resultsperlscript"),
                                     QStringLiteral("selectpeptides")};
    return keys.contains(key);
}

bool isQueryKey(QStringView key) {
    return key.startsWith(u"ionquery") || key.startsWith(u"qscore") || key.startsWith(u"qbase");
}

// A document that ends before what a whole one holds ("" for a whole one):
// no count of hits; hits without the top hit's line (of however many
// fields); a query section the reply breaks off in (a whole one is followed
// by the reply's closing line); and, where results are due, no closing
// "selectpeptides=" line with its value, which the server writes last. Cut
// anywhere, a reply lacks one of them. A value that is no number is the
// parser's to report, not a sign of a cut.
QString cutShortProblem(const QStringList& lines, bool resultsDue) {
    std::optional<QString> hits;
    bool h1 = false, queries = false, closing = false;
    for (const QString& line : lines) {
        if (line.left(8) == QLatin1String("ionquery")) queries = true;
        const auto kv = common::splitKeyLine(line);
        if (!kv) continue;
        if (kv->first == QLatin1String("num_hits") && !queries) hits = kv->second.trimmed();
        else if (kv->first == QLatin1String("h1") && !queries) h1 = true;
        else if (kv->first == QLatin1String("selectpeptides") && !kv->second.trimmed().isEmpty()) closing = true;
    }
    if (!hits) return QStringLiteral("is cut short: it holds no count of hits (\"num_hits=\")");
    bool number = false;
    const double count = hits->toDouble(&number);
    if (number && std::nearbyint(count) >= 1 && !h1)
        return QStringLiteral("is cut short: it announces %1 hits but holds no top hit (\"h1=\")").arg(hits->left(20));
    if (queries) {
        qsizetype last = lines.size() - 1;
        while (last >= 0 && lines[last].trimmed().isEmpty()) --last;
        const auto end = last >= 0 ? common::splitKeyLine(lines[last]) : std::nullopt;
        if (!end || isQueryKey(end->first))
            return QStringLiteral("is cut short: its queries break off (\"%1\")").arg(lines.value(last).left(40));
    }
    if (resultsDue && !closing)
        return QStringLiteral("is cut short: it ends before its closing line (\"selectpeptides=\")");
    return QString();
}

}  // namespace

QString resultsDocumentProblem(const QByteArray& reply, bool resultsDue) {
    for (const char c : reply) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\r' && c != '\n' && c != '\t') || byte == 0x7F)
            return QStringLiteral("is not a results document: it holds bytes that are not text");
    }
    const QStringList lines = common::splitReplyLines(platform::fromCp1252(reply));
    bool results = false;
    for (const QString& line : lines) {
        const auto kv = common::splitKeyLine(line);
        if (kv && isResultsKey(kv->first)) {
            results = true;
            break;
        }
    }
    // A search the server ended with an error may leave nothing to read
    // but the server's word on it: that is its results reply.
    if (!results) {
        if (!resultsDue) return QString();
        return QStringLiteral("is not a results document: none of its lines is one of a search's results "
                              "(\"file=\", \"num_hits=\" ...)");
    }
    return cutShortProblem(lines, resultsDue);
}

void parseSearchResultsReply(const QString& reply, const QString& task_sorvex_url, SearchResultOutputs& out,
                             SearchResultsRecord& record) {
    record.lines = common::splitReplyLines(reply);
    for (const QString& line : record.lines) {
        const auto kv = common::splitKeyLine(line);
        if (!kv) continue;
        const auto& [key, value] = *kv;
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
    if (record.num_hits < 1) {
        next.accession = QStringLiteral("<no result>");
        next.score = 0;
        next.mass = 0;
        next.title = QStringLiteral("Search did not return any matches");
    } else {
        next.title = record.h1_text.left(250);
        const QStringList fields = record.h1.split(QLatin1Char(','));
        if (fields.size() >= 4) {
            next.accession = fields[0];
            next.score = leadingInt32(QStringLiteral("h1 score"), fields[1]);
            next.mass = leadingInt32(QStringLiteral("h1 mass"), fields[3]);
        }
    }
    if (!next.resultFile.isEmpty()) {
        QString base = task_sorvex_url +
                       (record.resultsperlscript.isEmpty() ? QStringLiteral("master_results.pl") : record.resultsperlscript) +
                       QStringLiteral("?file=");
        const qsizetype at = base.indexOf(QStringLiteral("/cgi/../cgi/"));
        if (at >= 0) base.remove(at + 5, 7);
        record.resultUrl = base + next.resultFile;
    }
    out = next;
}

QString anotherSearchsResultProblem(const QByteArray& reply, const QString& task_sorvex_url,
                                    const ResultRowInput& searched) {
    SearchResultOutputs out;
    SearchResultsRecord record;
    try {
        parseSearchResultsReply(platform::fromCp1252(reply), task_sorvex_url, out, record);
    } catch (const platform::Error&) {
        return QString();  // the parse that follows reports it
    }
    if (record.resultUrl.isEmpty() || !searched.Job_submitted.isValid()) return QString();
    try {
        const QVariant others = TaskDbConnection.scalarPrepared(
            QStringLiteral("SELECT COUNT(*) FROM Sorvex_Tavrel_Results WHERE task_UID = ? AND result_url = ? "
                           "AND NOT (input_data_file = ? AND submitted = ?)"),
            {qint32(searched.uID), record.resultUrl, resultDataFile(searched), searched.Job_submitted},
            platform::kStatementTimeoutSeconds);
        if (others.toLongLong() == 0) return QString();
    } catch (const platform::Error&) {
        return QString();
    }
    return QStringLiteral("names the result file %1, which this task recorded for another of its searches")
        .arg(record.file.left(200));
}

ParseOutcome clsJob_ParseResult(JobSession& session, const QString& task_sorvex_url, const QString& sorvex_task_id,
                                qint16 code, SearchResultOutputs& out, SearchResultsRecord& record,
                                const SearchJobContext& job, const ResultRowInput* searched) {
    QString reply;
    try {
        QString path = QStringLiteral("client.pl?results&task_id=") + sorvex_task_id;
        if (const QString id = session.sessionText(); !id.isEmpty()) path += QStringLiteral("&sessionID=") + id;
        const bool resultsDue = code == common::searchcode::Complete;
        const auto problem = [&](const QByteArray& document) {
            QString why = resultsDocumentProblem(document, resultsDue);
            if (why.isEmpty() && searched) why = anotherSearchsResultProblem(document, task_sorvex_url, *searched);
            return why;
        };
        reply = platform::fromCp1252(
            session.GetHttpDocWithLogin(task_sorvex_url, path, resultsDocumentBounds(), problem));
        if (reply.isEmpty()) return ParseOutcome::EmptyReply;
        try {
            parseSearchResultsReply(reply, task_sorvex_url, out, record);
        } catch (const platform::Error&) {
            job.log(EventError, QStringLiteral("Failed to parse response from ms-searchcontrol.exe: last 250 characters "
                                               "are in result description field"));
            out.resultFile = QStringLiteral(" ");
            out.database = QStringLiteral(" ");
            out.accession = QStringLiteral("<error>");
            out.score = 0;
            out.mass = 0;
            out.title = reply.right(250);
            return ParseOutcome::ParseError;
        }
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
    if (!out.accession.isEmpty()) row.accession = out.accession;
    row.hit_mass = out.mass;
    row.hit_score = out.score;
    if (!out.title.isEmpty()) row.title_text = fit("title_text", out.title);
    if (!out.database.isEmpty()) row.seq_database = fit("seq_database", out.database);
    row.input_data_file = resultDataFile(in);
    if (!in.Search_title.isEmpty()) row.result_comment = fit("result_comment", in.Search_title);
    if (out.accession != QLatin1String("<error>") && !resultUrl.isEmpty() &&
        resultUrl.size() <= common::columnLength(common::kResultsTable, QStringLiteral("result_url")))
        row.result_url = resultUrl;
    row.submitted = in.Job_submitted;
    row.returned = in.now;
    row.auto_print = qint16(in.auto_print ? 1 : 0);
    if (!in.QuellmarkProjectPath.isEmpty() && QFileInfo::exists(in.QuellmarkProjectPath))
        row.quellmark_project = fit("quellmark_project", common::modUncName_GetUncPath(in.QuellmarkProjectPath));
    return row;
}

}  // namespace tavrelsvc
