// A results reply that is not what the search found, switched on at the
// server once the task's first search went out: TavrelService -debug against
// sorvex-sim. A reply cut short, or one that names another search's result
// file, never becomes a result: the task pauses with the reason and ends
// with its true results once the fault clears. A whole reply whose top hit
// holds three fields is a result.
#include "EndToEndFixture.h"

namespace {

class ResultsDocument : public hosttest::EndToEndTest {
protected:
    int uploads() { return int(sim.targets().filter("nph-sorvex.exe").size()); }
    // The task's result rows: accession (Null read as "<null>"), score, title, URL.
    QList<QStringList> resultRows(int uid) {
        QList<QStringList> out;
        QSqlQuery q = rows->connection().query("SELECT accession, hit_score, title_text, result_url FROM "
                                               "Sorvex_Tavrel_Results WHERE task_UID = ? ORDER BY result_number",
                                               {uid});
        while (q.next())
            out << QStringList{q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString(),
                               q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
        return out;
    }
};

// A reply that is not the search's results, switched on once the task's
// first search is under way (`afterFirstResult`: once its result is stored,
// so that the second file's search meets it): the task pauses with `reason`
// and stores nothing of it; cleared, a resume reads the true results.
struct SpoiledResults {
    const char* name;
    const char* results;  // sorvex-sim's "search.results"
    const char* reason;
    int files = 1;
    bool afterFirstResult = false;
};

void PrintTo(const SpoiledResults& c, std::ostream* os) { *os << c.name; }

class SpoiledResultsTest : public ResultsDocument, public ::testing::WithParamInterface<SpoiledResults> {};

TEST_P(SpoiledResultsTest, IsNoResultAndTheTaskPausesWithTheReason) {
    const SpoiledResults& c = GetParam();
    startService();
    addTask(1, {}, c.files);
    if (c.afterFirstResult)
        ASSERT_TRUE(testsupport::waitUntil([&] { return results(1) == 1; }, 60000)) << qPrintable(log());
    else
        ASSERT_TRUE(testsupport::waitUntil([&] { return uploads() == 1; }, 60000)) << qPrintable(log());
    ASSERT_TRUE(sim.reload(QByteArray(R"({"search": {"results": ")") + c.results + R"("}})"));
    const int before = results(1);

    ASSERT_TRUE(ends(1, "paused")) << qPrintable(log());
    EXPECT_TRUE(testsupport::waitUntil([&] { return note(1).contains(QLatin1String(c.reason)); }))
        << qPrintable(note(1)) << "\n" << qPrintable(log());
    EXPECT_EQ(results(1), before) << qPrintable(log());
    EXPECT_LE(loggedFor(1, QLatin1String(c.reason)), 2) << qPrintable(log());
    EXPECT_EQ(loggedFor(1, "Search did not return any matches"), 0) << qPrintable(log());

    ASSERT_TRUE(sim.reload("{}"));
    ask(1, "Resume");
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    const QList<QStringList> stored = resultRows(1);
    ASSERT_EQ(stored.size(), c.files) << qPrintable(log());
    QStringList pages;
    for (const QStringList& row : stored) {
        EXPECT_TRUE(row[0].startsWith('P')) << qPrintable(row.join('|'));
        pages << row[3];
    }
    pages.removeDuplicates();
    EXPECT_EQ(pages.size(), c.files) << "one result page per search: " << qPrintable(pages.join(' '));
    EXPECT_EQ(uploads(), c.files) << "a resume reads the search's results, it does not search again";
    EXPECT_TRUE(note(1).isEmpty()) << qPrintable(note(1));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SpoiledResultsTest,
    ::testing::Values(SpoiledResults{"CutBeforeItsHits", "cut", "is cut short"},
                      // The second file's results name the first file's result file.
                      SpoiledResults{"NamingAnotherSearchsFile", "otherfile", "../data/F1000.dat", 2, true}));

// A whole reply whose top hit holds three fields (accession, score, mass):
// read as a top hit of fewer than four fields is, the result keeps what the
// search started with (no accession, score and mass 0) and its description,
// and the task completes.
TEST_F(ResultsDocument, AWholeReplyWithAThreeFieldTopHitIsAResult) {
    startService();
    addTask(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return uploads() == 1; }, 60000)) << qPrintable(log());
    ASSERT_TRUE(sim.reload(R"({"search": {"results": "h1three"}})"));
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    const QList<QStringList> stored = resultRows(1);
    ASSERT_EQ(stored.size(), 1) << qPrintable(log());
    EXPECT_EQ(stored[0][0], "<null>");
    EXPECT_EQ(stored[0][1], "0");
    EXPECT_TRUE(stored[0][2].startsWith("Simulated protein P")) << qPrintable(stored[0][2]);
    EXPECT_TRUE(stored[0][3].contains("master_results.pl?file=../data/F1000.dat")) << qPrintable(stored[0][3]);
    EXPECT_TRUE(note(1).isEmpty()) << qPrintable(note(1));
    EXPECT_EQ(loggedFor(1, "cut short"), 0) << qPrintable(log());
}

}  // namespace
