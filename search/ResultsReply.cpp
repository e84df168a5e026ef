#include "search/ResultsReply.h"

#include "common/ServerReplies.h"
#include "common/UncName.h"
#include "platform/AdoRecordset.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "servicecore/TaskDb.h"

namespace tavrelsvc {

namespace {

// The keys of a search's results.
bool isResultsKey(QStringView key) {
    static const QStringList keys = {QStringLiteral("file"),      QStringLiteral("release"),
                                     QStringLiteral("queries"),   QStringLiteral("num_hits"),
                                     QStringLiteral("h1"),        QStringLiteral("h1_text"),
                                     QStringLiteral("sigscoreprot"), QStringLiteral("resultsperlscript"),
                                     QStringLiteral("selectpeptides")};
    return keys.contains(key);
}

// A key as the server's programs write them: letters, digits, "_", "-", ".".
bool isServerKey(QStringView key) {
    if (key.isEmpty()) return false;
    for (const QChar ch : key)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 0x80) && ch != u'_' && ch != u'-' && ch != u'.') return false;
    return true;
}

}  // namespace

QString resultsReplyText(const QByteArray& reply) {
    QString text = platform::fromCp1252(reply);
    for (QChar& ch : text)
        if (ch.category() == QChar::Other_Control && ch != u'\t' && ch != u'\r' && ch != u'\n') ch = kControlMark;
    return text;
}

QString resultsDocumentProblem(const QString& reply, bool complete) {
    // A search the server ended with an error number gets the server's text
    // for it unless its reply names a result file: whatever else it holds,
    // it is read.
    if (!complete) return QString();
    const QStringList lines = common::splitReplyLines(reply);
    bool first = true, foreignStart = false, results = false, hits = false;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        const auto kv = common::splitKeyLine(line);
        if (std::exchange(first, false)) foreignStart = !kv || !isServerKey(kv->first);
        if (!kv) continue;
        results = results || isResultsKey(kv->first);
        hits = hits || kv->first == QLatin1String("num_hits");
    }
    // A line without "=" is skipped wherever it stands, so a reply holding
    // the results' keys is read whatever its first line. Without them, one
    // that does not begin as the server's lines of key=value do (a page of a
    // proxy or a web server, bytes of no text) stands in the results' place
    // and is waited out; one that does is the server's own word.
    if (!results && foreignStart)
        return QStringLiteral("is not a results document: it is a page in another format than the server's "
                              "lines of key=value");
    // A whole document of a finished search holds its count of hits, also
    // when it is 0; the other lines are read where they are.
    if (results && !hits) return QStringLiteral("is cut short: it holds no count of hits (\"num_hits=\")");
    return QString();
}

ResultFileCheck resultFileOwner(const SearchResultsRecord& record, const ResultRowInput& searched) {
    ResultFileCheck check;
    check.file = record.file;
    if (record.resultUrl.isEmpty() || !searched.Job_submitted.isValid()) return check;
    // The task's rows that recorded the page: this search's own (1), those of
    // its other searches (another data file, or another submission: 0).
    const QString file = resultDataFile(searched);
    platform::AdoRecordset rs;
    rs.openQuery(TaskDbConnection,
                 QStringLiteral("SELECT sorvex_task_id, CASE WHEN input_data_file = ? AND submitted = ? THEN 1 "
                                "WHEN NOT (input_data_file = ? AND submitted = ?) THEN 0 END AS same_search "
                                "FROM Sorvex_Tavrel_Results WHERE task_UID = ? AND result_url = ?"),
                 {file, searched.Job_submitted, file, searched.Job_submitted, qint32(searched.uID), record.resultUrl},
                 QString(), platform::kStatementTimeoutSeconds);
    check.recorded = false;
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant same = rs.value(QStringLiteral("same_search"));
        if (same.isNull()) continue;
        if (same.toInt() == 1) {
            check.recorded = true;
            continue;
        }
        const QVariant id = rs.value(QStringLiteral("sorvex_task_id"));
        if (id.isNull() || searched.sorvex_task_id.isEmpty() || id.toString() != searched.sorvex_task_id) {
            check.owner = ResultFileOwner::AnotherSearch;
            check.recorded.reset();  // not looked at to the end
            return check;
        }
        check.owner = ResultFileOwner::ReusedId;
    }
    return check;
}

}  // namespace tavrelsvc
