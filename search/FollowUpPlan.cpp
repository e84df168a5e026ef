#include "search/FollowUpPlan.h"

#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "platform/SharedFile.h"
#include "search/SearchForm.h"

#include <QFileInfo>

namespace tavrelsvc {

namespace {

// A value from the server's reply goes into the next search's body: one that
// holds the form's boundary would frame parts of its own, so it is refused.
QByteArray quePart(const QString& name, const QByteArray& value) {
    if (holdsFormBoundary(value))
        throw platform::Error(platform::errnum::InvalidProcedureCall,
                              QStringLiteral("The server's reply holds the search form's boundary text; the queries "
                                             "of the follow-up search cannot be sent"));
    return "--" + SearchFormBoundary + "\r\nContent-Disposition: form-data; name=\"" + name.toLatin1() + "\"\r\n\r\n" +
           value + "\r\n";
}

// The offset a probability condition adds to the server's thresholds; 0 for
// any other condition, and for a score it cannot be taken from (logged).
float offsetFor(const FollowUpInput& in, const SearchJobContext& job) {
    if (in.settings.follow_up != stored(common::FollowUpCondition::Probability)) return 0;
    if (const auto offset = probabilityOffset(in.settings.fu_score)) return *offset;
    job.log(EventError, QStringLiteral("Invalid probability criterion for follow-up"));
    return 0;
}

// The intermediate file's head: the result file of the search and the
// search's parameters as the server kept them.
QByteArray intermediateHead(JobSession& session, const FollowUpInput& in, const SearchResultsRecord& record) {
    QByteArray content = "--" + SearchFormBoundary +
                         "\r\nContent-Disposition: form-data; name=\"INTERMEDIATE\"\r\n\r\n" +
                         platform::toCp1252(record.file) + "\r\n";
    if (holdsFormBoundary(platform::toCp1252(record.file)))
        throw platform::Error(platform::errnum::InvalidProcedureCall,
                              QStringLiteral("The server's result file name holds the search form's boundary "
                                             "text; the follow-up search cannot be sent"));
    QString path = QStringLiteral("client.pl?user_params&task_id=") + in.sorvex_task_id;
    if (const QString id = session.sessionText(); !id.isEmpty()) path += QStringLiteral("&sessionID=") + id;
    const QByteArray params = session.GetHttpDocWithLogin(in.task_sorvex_url, path);
    if (!params.isEmpty()) content += quePart(QStringLiteral("QUE"), params);
    return content;
}

void writeIntermediate(QByteArray content, const QStringList& queries, const QString& path) {
    for (const QString& query : queries) content += quePart(QStringLiteral("QUE"), platform::toCp1252(query));
    // The last line end belongs to the delimiter the submission adds.
    if (content.endsWith("\r\n")) content.chop(2);
    // The cache folder is the group's: a link planted there is replaced, not written through.
    if (!platform::saveFileReplacing(path, content).isEmpty())
        throw platform::Error(platform::errnum::PathFileAccessError, QStringLiteral("Path/File access error: ") + path);
}

}  // namespace

FollowUpPlan planFollowUp(JobSession& session, const FollowUpInput& in, const SearchRead& read,
                          const SearchJobContext& job) {
    FollowUpPlan plan;
    const common::TaskSettings& s = in.settings;
    const bool perQuery = perQueryFollowUp(s.follow_up, read.record);
    plan.intermediate = intermediateFilePath(in.Peak_list_cache, in.file_number);
    const float offset = offsetFor(in, job);
    const QByteArray head = perQuery ? intermediateHead(session, in, read.record) : QByteArray();
    plan.selection = selectFollowUp({s.follow_up, s.fu_score, offset, s.fu_discard != common::kFlagClear}, read.record,
                                    read.result.score);
    plan.queriesWritten = !plan.selection.queries.isEmpty();
    if (perQuery) writeIntermediate(head, plan.selection.queries, plan.intermediate);
    plan.useIntermediate = plan.queriesWritten && QFileInfo(plan.intermediate).size() > 0;
    return plan;
}

}  // namespace tavrelsvc
