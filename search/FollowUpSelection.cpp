/*
 * Decides whether a finished search's file is searched again. selectFollowUp first asks
 * perQueryFollowUp; when it holds, selectQueries walks the reply lines in threes and collects the
 * texts of failing queries, and otherwise the top score is compared with fu_score or with the
 * significance score plus offset. Discard is derived last from the selection.
 */
#include "search/FollowUpSelection.h"

#include "common/ServerReplies.h"
#include "platform/Error.h"

namespace tavrelsvc {

namespace {

QString afterEquals(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

float numberAfterEquals(const QString& line) {
    return static_cast<float>(common::leadingNumber(afterEquals(line)));
}

// The queries that failed, and whether any passed.
void selectQueries(const FollowUpCriterion& c, const QStringList& lines, FollowUpSelection& s, bool& nonePassed) {
    qsizetype first = -1;
    for (qsizetype i = 0; i < lines.size() && first < 0; ++i)
        if (lines[i].left(8) == QLatin1String("ionquery")) first = i;
    if (first < 0)
        throw platform::Error(platform::errnum::InvalidProcedureCall,
                              QStringLiteral("No query lines in the per-query search results"));
    // fu_score is the fixed threshold for every condition but Probability, which replaces it per
    // query with that query's base plus offset.
    float threshold = static_cast<float>(c.fu_score);
    // The reply's last line is no query's: it ends the reply.
    for (qsizetype i = first; i + 2 < lines.size() - 1; i += 3) {
        const float score = numberAfterEquals(lines[i + 1]);
        const float base = numberAfterEquals(lines[i + 2]);
        if (c.follow_up == stored(common::FollowUpCondition::Probability)) threshold = base + c.offset;
        // A zero score or a base of -1 always fails. Example for Probability: base 30, offset 5
        // gives threshold 35, so a score of 34 fails and its query text is listed.
        if (score != 0 && base != -1 && score >= threshold) nonePassed = false;
        else s.queries << afterEquals(lines[i]);
    }
    s.selected = !s.queries.isEmpty();
}

}  // namespace

bool perQueryFollowUp(qint16 follow_up, const SearchResultsRecord& record) {
    return follow_up > stored(common::FollowUpCondition::None) && record.queries > 0 && record.selectpeptides == 1;
}

FollowUpSelection selectFollowUp(const FollowUpCriterion& c, const SearchResultsRecord& record, qint32 topScore) {
    FollowUpSelection s;
    bool nonePassed = true;
    s.perQuery = perQueryFollowUp(c.follow_up, record);
    if (s.perQuery) selectQueries(c, record.lines, s, nonePassed);
    else if (c.follow_up == stored(common::FollowUpCondition::ScoreBelow)) s.selected = topScore < c.fu_score;
    else if (c.follow_up == stored(common::FollowUpCondition::Probability))
        s.selected = double(c.offset) + record.sigscoreprot > double(topScore);
    // In the per-search case nonePassed stays true, so discard follows fu_discard and selected
    // alone.
    s.discard = c.fu_discard && s.selected && nonePassed;
    return s;
}

}  // namespace tavrelsvc
