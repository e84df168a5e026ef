// Which finished searches are searched again, and with which queries: the
// decision alone, row by row, at its boundaries.
#include "search/FollowUp.h"
#include "search/FollowUpSelection.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace tavrelsvc;

namespace {

// One query of a built reply: its score and the server's threshold, both as text written verbatim
// into the qscore and qbase lines.
struct Query {
    const char* score;
    const char* base;  // the server's own threshold for the query
};

// A results reply that selected peptides over the queries q1, q2, ... in
// order; `closed` false ends the reply with the last query's threshold line.
SearchResultsRecord perQueryReply(std::initializer_list<Query> queries, bool closed = true) {
    // The fields are set as well as the raw lines, since selectFollowUp may read either.
    SearchResultsRecord r;
    r.file = QStringLiteral("../data/F1.dat");
    r.selectpeptides = 1;
    r.sigscoreprot = 45;
    r.lines = QStringList{"file=../data/F1.dat", "queries=" + QString::number(queries.size()), "sigscoreprot=45"};
    // Queries are numbered from 1, so the n-th entry becomes ionqueryN=qN, qscoreN and qbaseN.
    int n = 0;
    for (const Query& q : queries) {
        ++n;
        r.lines << QStringLiteral("ionquery%1=q%1").arg(n) << QStringLiteral("qscore%1=%2").arg(n).arg(q.score)
                << QStringLiteral("qbase%1=%2").arg(n).arg(q.base);
    }
    r.queries = n;
    // Left off, the reply ends on the last query's qbase line; the row "the reply's last line is
    // no query's" expects that last query (score 10) not to be selected.
    if (closed) r.lines << QStringLiteral("selectpeptides=1");
    return r;
}

// No lines and no selectpeptides are set, so these rows are decided per search from topScore
// against fu_score or sigscoreprot.
SearchResultsRecord perSearchReply(double sigscoreprot = 45) {
    SearchResultsRecord r;
    r.queries = 3;
    r.sigscoreprot = sigscoreprot;
    return r;
}

}  // namespace

TEST(FollowUpSelection, QueriesAndSearchesAtTheirThresholds) {
    struct Row {
        const char* name;
        // The four values are, judging by the rows: the mode (0 none, 1 score below, 2
        // probability), fu_score, the probability offset, and discard. In probability rows the
        // offset equals probabilityOffset of the second value (200 gives 10, 2 gives -10).
        FollowUpCriterion criterion;
        SearchResultsRecord record;
        // The search's top score; per-search rows compare it, and per-query rows pass the best
        // score they hold.
        qint32 topScore;
        bool perQuery, selected;
        QStringList queries;
        bool discard;
    } rows[] = {
        // Per query, "score below": the threshold is fu_score.
        {"a score equal to the threshold passes", {1, 30, 0, true}, perQueryReply({{"30", "25"}}), 30,
         true, false, {}, false},
        {"a score just below it is searched again", {1, 30, 0, false}, perQueryReply({{"29.9", "25"}, {"40", "25"}}),
         40, true, true, {"q1"}, false},
        {"score 0 is searched again whatever the threshold", {1, -5, 0, false}, perQueryReply({{"0", "25"}}), 0,
         true, true, {"q1"}, false},
        {"a threshold of -1 is searched again whatever the score", {1, 10, 0, false}, perQueryReply({{"90", "-1"}}),
         90, true, true, {"q1"}, false},
        // Per query, "probability": the threshold is the query's own plus the offset.
        {"probability: below base plus offset", {2, 200, 10, false}, perQueryReply({{"34", "25"}}), 34, true,
         true, {"q1"}, false},
        {"probability: equal to base plus offset passes", {2, 200, 10, false}, perQueryReply({{"35", "25"}}), 35,
         true, false, {}, false},
        {"probability: a negative offset lowers the threshold", {2, 2, -10, false}, perQueryReply({{"16", "25"}}),
         16, true, false, {}, false},
        {"probability: base -1 is searched again", {2, 200, 10, false}, perQueryReply({{"90", "-1"}}), 90, true,
         true, {"q1"}, false},
        // Discarding: only when no query passed.
        {"discard with no query passing", {1, 30, 0, true}, perQueryReply({{"10", "25"}, {"0", "25"}}), 10, true,
         true, {"q1", "q2"}, true},
        {"no discard once one query passed", {1, 30, 0, true}, perQueryReply({{"10", "25"}, {"31", "25"}}), 31, true,
         true, {"q1"}, false},
        {"discard off keeps the result", {1, 30, 0, false}, perQueryReply({{"10", "25"}}), 10, true, true, {"q1"},
         false},
        {"the reply's last line is no query's", {1, 30, 0, false}, perQueryReply({{"40", "25"}, {"10", "25"}}, false),
         40, true, false, {}, false},
        // Per search: no peptides selected, or a search without queries.
        {"per search: a top score equal to fu_score is kept", {1, 30, 0, true}, perSearchReply(), 30, false, false,
         {}, false},
        {"per search: a top score below fu_score is discarded", {1, 30, 0, true}, perSearchReply(), 29, false, true,
         {}, true},
        {"per search: below fu_score, discard off", {1, 30, 0, false}, perSearchReply(), 29, false, true, {}, false},
        {"per search, probability: top score equal to sigscoreprot", {2, 20, 0, false}, perSearchReply(45), 45, false,
         false, {}, false},
        {"per search, probability: one below sigscoreprot", {2, 20, 0, false}, perSearchReply(45), 44, false, true,
         {}, false},
        {"per search, probability: the offset adds to sigscoreprot", {2, 200, 10, false}, perSearchReply(45), 54,
         false, true, {}, false},
        {"no follow-up: nothing is selected", {0, 30, 0, true}, perQueryReply({{"0", "-1"}}), 0, false, false, {},
         false},
    };
    // SCOPED_TRACE names the row in any failure message.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FollowUpSelection s = selectFollowUp(row.criterion, row.record, row.topScore);
        EXPECT_EQ(s.perQuery, row.perQuery);
        EXPECT_EQ(s.selected, row.selected);
        EXPECT_EQ(s.queries, row.queries);
        EXPECT_EQ(s.discard, row.discard);
    }
}

// Per-query follow-up needs mode 1 or 2, a nonzero selectpeptides and at least one query; any one
// missing falls back to per search.
TEST(FollowUpSelection, PerQueryNeedsQueriesAndSelectedPeptides) {
    SearchResultsRecord r = perQueryReply({{"10", "25"}});
    EXPECT_TRUE(perQueryFollowUp(1, r));
    EXPECT_TRUE(perQueryFollowUp(2, r));
    EXPECT_FALSE(perQueryFollowUp(0, r));
    r.selectpeptides = 0;
    EXPECT_FALSE(perQueryFollowUp(1, r));
    r.selectpeptides = 1;
    r.queries = 0;
    EXPECT_FALSE(perQueryFollowUp(1, r));

    // A per-query reply without query lines is an error, not "nothing failed".
    SearchResultsRecord bare = perQueryReply({});
    // The count claims two queries, but no ionquery, qscore or qbase lines follow.
    bare.queries = 2;
    try {
        selectFollowUp({1, 30, 0, false}, bare, 0);
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        // The error number and text are checked exactly, so changing them breaks this test.
        EXPECT_EQ(e.number(), 5);
        EXPECT_EQ(e.description(), "No query lines in the per-query search results");
    }
}

TEST(FollowUpRules, ProbabilityOffsetAndIntervals) {
    // The offset is 0 at 20, +10 at 200 and -10 at 2; 0 has no offset.
    EXPECT_FLOAT_EQ(*probabilityOffset(20), 0);
    EXPECT_FLOAT_EQ(*probabilityOffset(200), 10);
    EXPECT_FLOAT_EQ(*probabilityOffset(2), -10);
    EXPECT_FALSE(probabilityOffset(0));
    const QDateTime t(QDate(2024, 1, 31), QTime(12, 0));
    // 90 minutes is 5400 seconds; 3 hours is 10800.
    EXPECT_EQ(followUpTime(t, 90, common::followUpIntervalOf("minutes")), t.addSecs(5400));
    EXPECT_EQ(followUpTime(t, 3, common::followUpIntervalOf("hours")), t.addSecs(10800));
    // One month after 31 January 2024 clamps to 29 February, that year being a leap year.
    EXPECT_EQ(followUpTime(t, 1, common::followUpIntervalOf("months")), QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
    // An interval name that is not recognised yields the zero date, not an error.
    EXPECT_EQ(followUpTime(t, 1, common::followUpIntervalOf("fortnights")), common::jetZeroDate());
}
