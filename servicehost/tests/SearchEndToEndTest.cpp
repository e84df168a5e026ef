// A task searched for real: TavrelService -debug against sorvex-sim, the task
// and its files written into the task database as the client writes them.
#include "EndToEndFixture.h"

#include "search/tests/SearchSimFixture.h"

#include <QSqlQuery>

#include <cmath>

namespace {

using searchtest::ionBlock;

class SearchEndToEnd : public hosttest::ServiceFolderTest {
protected:
    void SetUp() override {
        ServiceFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The parameter file is written with CRLF line ends; its TOL=1.5 is what the first test
        // later expects as the TOL form field of the first upload body.
        testsupport::writeFile(rows->parameterFile, "DB=SwissProt\r\nSEARCH=MIS\r\nCOM=Run <taskname>\r\nTOL=1.5\r\n");
    }
    void startSim(const QByteArray& members = {}) {
        // The sim saves each upload body under this folder, which is how the first test reads
        // upload-1.body.
        bodies = home.file("bodies");
        QByteArray scenario = "{\"bodies\": \"" + bodies.toUtf8() + "\"";
        // Extra members go inside the same braces, so a faults array gives {"bodies": "...",
        // "faults": [...]}.
        if (!members.isEmpty()) scenario += ", " + members;
        ASSERT_TRUE(sim.start(scenario + "}")) << qPrintable(sim.error());
        hosttest::saveSettings(sim.baseUrl(), db.connectionString(), home.file("qpl"), 60);
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TimerTick", "1"));
        // The first status poll comes after 1 s instead of the service's own ten seconds, keeping
        // each search short.
        waits.firstPollMs = 1000;
    }
    // Task 1, schedule "now", filter "--- None ---", with one Files row per peak list.
    void addTask(const QList<QByteArray>& peakLists) {
        // Every Files row belongs to task 1 and is numbered from 1, so the lists become run1.qpl,
        // run2.qpl and so on.
        rows->addDueTask(1);
        for (int i = 0; i < peakLists.size(); ++i) {
            const QString path = home.file(QStringLiteral("data/run%1.qpl").arg(i + 1));
            testsupport::writeFile(path, peakLists[i]);
            rows->addDueFile(i + 1, 1, path);
        }
        // Run is requested only after every Files row exists, so the task starts with all of its
        // peak lists.
        rows->request(1, "Run");
    }
    QString bodies;
};

TEST_F(SearchEndToEnd, NowTaskOfTwoPeakListsEndsWithTwoResultRowsAndCompleted) {
    startSim();
    // The lists differ in their ion blocks, two against three, so a result stored under the wrong
    // file would not match its expected top hit.
    const QList<QByteArray> lists = {ionBlock(1, 500.5) + ionBlock(2, 612.25),
                                     ionBlock(7, 733.0) + ionBlock(8, 845.5) + ionBlock(9, 901.75)};
    addTask(lists);
    startService();
    ASSERT_TRUE(hosttest::wakeService());
    ASSERT_TRUE(ended(1, 60000));
    ASSERT_EQ(rows->status(1), "completed")
        << qPrintable(log());

    // Ordering by input_data_file puts the run1.qpl row first, matching index 0 of lists.
    QSqlQuery q = rows->connection().query(
        "SELECT accession, hit_score, hit_mass, result_url, input_data_file, result_comment FROM Sorvex_Tavrel_Results "
        "WHERE task_UID = 1 ORDER BY input_data_file");
    for (int i = 0; i < lists.size(); ++i) {
        ASSERT_TRUE(q.next()) << "result row " << i + 1;
        // The expected hit is derived from the list's hash and its count of BEGIN IONS blocks, the
        // same inputs the sim uses.
        const sorvexsim::TopHit hit = sorvexsim::topHitFor(searchtest::oracleHash(lists[i]), lists[i].count("BEGIN IONS"));
        EXPECT_EQ(q.value(0).toString(), hit.accession);
        // Score and mass are stored as integers, so they are compared after rounding to the
        // nearest one.
        EXPECT_EQ(q.value(1).toInt(), qint32(std::nearbyint(hit.score.toDouble())));
        EXPECT_EQ(q.value(2).toInt(), qint32(std::nearbyint(hit.mass.toDouble())));
        EXPECT_TRUE(q.value(3).toString().startsWith(sim.baseUrl() + "master_results.pl?file=../data/F"))
            << qPrintable(q.value(3).toString());
        EXPECT_TRUE(q.value(4).toString().endsWith(QStringLiteral("run%1.qpl").arg(i + 1)));
        EXPECT_EQ(q.value(5).toString(), "Run Task 1");
    }
    EXPECT_FALSE(q.next());

    // The status is stored before the completion is logged.
    EXPECT_TRUE(testsupport::waitUntil([&] { return logged("|1|Task completed") == 1; }, 5000));
    for (const char* step : {"|1|Starting new task", "|1|Search submitted", "|1|Search completed", "|1|Task completed"})
        EXPECT_GE(logged(step), QString(step).contains("Search") ? 2 : 1) << step;
    EXPECT_EQ(logged("Connected to Sorvex server at " + sim.baseUrl()), 1);
    EXPECT_TRUE(testsupport::readFile(QDir(bodies).filePath("upload-1.body")).contains("name=\"TOL\"\r\n\r\n1.5\r\n"));
}

TEST_F(SearchEndToEnd, UploadRefusedByTheServerPausesTheTaskWithTheStatus) {
    // An empty faults match list would hit every request; this one matches only uploads, so login
    // still succeeds.
    startSim(R"("faults": [{"match": "nph-sorvex.exe", "status": 500}])");
    addTask({ionBlock(1, 500.5)});
    startService();
    ASSERT_TRUE(hosttest::wakeService());
    // The row says "paused" a moment before the event log does.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return rows->status(1) == "paused" && logged("|1|Task paused") > 0; }, 20000))
        << qPrintable(log());
    EXPECT_EQ(logged("Sorvex Server returned HTTP error status code 500"), 1);
    // The refused upload never counts as submitted, so no search id exists and no result rows can
    // follow.
    EXPECT_EQ(logged("Search submitted"), 0);
    EXPECT_EQ(logged("|1|Task paused"), 1);
    QSqlQuery q = rows->connection().query("SELECT COUNT(*) FROM Sorvex_Tavrel_Results");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

}  // namespace
