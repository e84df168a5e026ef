// "merge data files" tasks with the real merge step.
#include "JobTestFixture.h"

#include "jobs/ImportStepsImpl.h"

#include <QDir>

using namespace common::preferencevalues;

namespace tavrelsvc::jobtest {

namespace {

// Fixture for a single task 1 whose three peak-list files must be merged. Its job is started with
// merge_data_files on and a cache folder set. The helpers query Sorvex_Tavrel_Files, where the
// merged file's row is the one with sample_number = -1, and tick the job until a condition holds.
class MergeTest : public JobEngineTest {
protected:
    using JobEngineTest::JobEngineTest;

    void SetUp() override {
        JobEngineTest::SetUp();
        if (IsSkipped()) return;
        // Installs a factory that builds a JobImportStepsImpl without notifications for each job
        // started after this point, so the real merge step runs instead of a fake one.
        importSteps = [] { return std::make_unique<JobImportStepsImpl>(WatchOptions::withoutNotifications()); };
        addTask(1, QStringLiteral("now"));
        // Each list exercises something the merge must drop: a header line before the first BEGIN
        // IONS, LF-only lines with end-of-file marks, and junk before a lower-case begin ions
        // line. The first test checks each of these in the merged text.
        const QByteArray lists[] = {
            "MASS=Monoisotopic\r\nBEGIN IONS\r\nPEPMASS=500.1\r\n100.0 5\r\nEND IONS\r\n",
            "BEGIN IONS\nPEPMASS=600.2\n200.0 6\nEND IONS\n\x1a\x1a",  // LF lines, end-of-file marks
            "junk before\r\nbegin ions\r\nPEPMASS=700.3\r\n300.0 7\r\nEND IONS\r\n",
        };
        int n = 0;
        for (const QByteArray& text : lists) {
            // ++n numbers the files 1 to 3, so the paths are data/p1.qpl to data/p3.qpl.
            // ListsWithoutASpectrumMakeNoSearch overwrites exactly these names.
            const QString path = home.file(QStringLiteral("data/p%1.qpl").arg(++n));
            testsupport::writeFile(path, text);
            // now.addSecs(-60 + n) gives the rows distinct times of 59, 58 and 57 seconds before
            // now, rising with the file number.
            addFile(n, 1, path, now.addSecs(-60 + n), path);  // each row carries its generic peak list
        }
        job = startJob(1, QStringLiteral("now"));
        // Merge is switched on in the settings of the live job. restart() repeats this for every
        // new job it makes.
        changeSettings(*job, [&](common::TaskSettings& s) { s.merge_data_files = clsJob::True; });
        cache = home.file(QStringLiteral("qpl/1 Task A"));
        // The merged file sorvex_tavrel_merge.qpl is written into this folder.
        // AMergeWithoutACacheFolderPausesTheTask clears the folder again.
        job->set_Peak_list_cache(cache);
    }

    // Ticks until every file of the list was taken into the merge.
    void takeEveryFile() {
        // Ticks at most ten times. A row counts as pending while its next_action is later than
        // jetZeroDate(), so the loop stops once every row has been taken. The ASSERT fails the
        // test if ten ticks were not enough.
        for (int i = 0; i < 10 && pendingRows() > 0; ++i) job->Take_Action();
        ASSERT_EQ(pendingRows(), 0);
    }
    int pendingRows() {
        QSqlQuery q = TaskDbConnection.query(
            QStringLiteral("SELECT COUNT(*) FROM Sorvex_Tavrel_Files WHERE next_action > ?"), {jetZeroDate()});
        // Returns -1 when the query yields no row, so a failed query is never read as a count of
        // zero.
        return q.next() ? q.value(0).toInt() : -1;
    }
    int mergeRows() {
        QSqlQuery q = TaskDbConnection.query(
            QStringLiteral("SELECT COUNT(*) FROM Sorvex_Tavrel_Files WHERE sample_number = -1"), {});
        return q.next() ? q.value(0).toInt() : -1;
    }
    bool mergedRowDone() {
        QSqlQuery q = TaskDbConnection.query(QStringLiteral("SELECT next_action FROM Sorvex_Tavrel_Files WHERE "
                                                            "sample_number = -1"),
                                             {});
        // The merged row counts as done when its next_action is at or before jetZeroDate(). With
        // no merged row the result is false.
        return q.next() && q.value(0).toDateTime() <= jetZeroDate();
    }
    void tickUntilGone() {
        // Ticks until the job leaves JobCollection, which happens when its task ends, or until 20
        // ticks have passed. Callers then check the task status rather than trust the loop.
        for (int i = 0; i < 20 && JobCollection.Item(job->JobKey()); ++i) job->Take_Action();
    }
    // The service dies: the job is gone without a word, its rows stay as
    // they are; the next start makes a new job for the running task.
    void restart() {
        // Timers are stopped before the collection is cleared, so no queued tick reaches a dropped
        // job. Any pending deferred deletions are then carried out before a new job starts for the
        // same task.
        for (clsJob* j : JobCollection.items()) j->stopTimer();
        JobCollection.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        job = startJob(1, QStringLiteral("now"));
        changeSettings(*job, [&](common::TaskSettings& s) { s.merge_data_files = clsJob::True; });
        job->set_Peak_list_cache(cache);
    }
    QVariantList mergeRow() {
        QSqlQuery q = TaskDbConnection.query(QStringLiteral("SELECT file_name, peak_list, task_UID FROM "
                                                            "Sorvex_Tavrel_Files WHERE sample_number = -1"),
                                             {});
        // Returns an empty list when there is no merged row. Otherwise it returns file name, peak
        // list and task UID; the first test expects these to be the merged path twice and task 1.
        if (!q.next()) return {};
        return {q.value(0), q.value(1), q.value(2)};
    }

    clsJob* job = nullptr;
    QString cache;
};

}  // namespace

TEST_F(MergeTest, ThreeListsBecomeOneGenericListSearchedAsOneFile) {
    // The merged list lies under PeakListRoot, where converted lists get the
    // generic header from the step machine; it carries its own already.
    const QString savedRoot = PeakListRoot;
    // Points PeakListRoot at the cache's parent qpl folder for this test only. Every check here is
    // an EXPECT, so the old root is always restored near the end.
    PeakListRoot = home.file(QStringLiteral("qpl"));
    // Ticks up to 20 times while job T1 is still in the collection; the job leaves the collection
    // when the task ends.
    for (int i = 0; i < 20 && JobCollection.Item(QStringLiteral("T1")); ++i) job->Take_Action();

    const QString merged = cache + QStringLiteral("/sorvex_tavrel_merge.qpl");
    const QByteArray text = testsupport::readFile(merged);
    EXPECT_TRUE(text.startsWith("FORMAT=Sorvex generic\r\n")) << text.constData();
    EXPECT_EQ(text.count("PEPMASS="), 3);
    EXPECT_FALSE(text.contains("MASS=Monoisotopic")) << "nothing before the first BEGIN IONS line is taken";
    EXPECT_FALSE(text.contains("junk before"));
    EXPECT_FALSE(text.contains('\x1a'));
    // The PEPMASS values 500.1, 600.2 and 700.3 come in the order of the file numbers 1, 2 and 3.
    EXPECT_LT(text.indexOf("500.1"), text.indexOf("600.2"));
    EXPECT_LT(text.indexOf("600.2"), text.indexOf("700.3"));

    EXPECT_EQ(mergeRow(), (QVariantList{merged, merged, 1}));
    EXPECT_EQ(search->submitted, QStringList{merged}) << "only the merged list is searched";
    // The merged file already carries the generic header, so the search receives an empty header
    // rather than a second one.
    EXPECT_EQ(search->headers, QStringList{QString()}) << "no second format header";
    PeakListRoot = savedRoot;
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"completed");
}

TEST_F(MergeTest, APauseRequestDuringTheMergePausesTheTaskWithoutARow) {
    takeEveryFile();
    // The host's pause request arrives while the merge serves events.
    QTimer::singleShot(0, job, [this] { job->askPause(); });
    job->Take_Action();

    EXPECT_EQ(job->Status(), u"paused");
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"paused");
    // The request is consumed by the pause itself, and the job's timer stays stopped until
    // ResumeTask.
    EXPECT_FALSE(job->pauseRequested());
    EXPECT_FALSE(job->tmrJob().isActive());
    // No merged row and no submission show that the interrupted merge left nothing half-recorded,
    // and no merge error is logged.
    EXPECT_TRUE(mergeRow().isEmpty());
    EXPECT_TRUE(search->submitted.isEmpty());
    EXPECT_FALSE(eventLog().contains(u"could not be merged"));

    // Resumed, the task merges again from the start and goes on.
    job->ResumeTask();
    // No merged row was kept, so after ResumeTask the merge starts over from the three lists.
    for (int i = 0; i < 20 && JobCollection.Item(QStringLiteral("T1")); ++i) job->Take_Action();
    EXPECT_FALSE(mergeRow().isEmpty());
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"completed");
}

TEST_F(MergeTest, AMergeWithoutACacheFolderPausesTheTask) {
    // An empty QVariant clears the cache path, leaving the merge nowhere to write.
    job->set_Peak_list_cache(QVariant());
    takeEveryFile();
    // The tick after the last file is taken is the merge tick. It pauses the task and logs "Cannot
    // merge peak lists" without adding a row.
    job->Take_Action();
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"paused");
    EXPECT_TRUE(mergeRow().isEmpty());
    EXPECT_TRUE(eventLog().contains(u"Cannot merge peak lists"));
}

using MergeOnBothEngines = OnBothEngines<MergeTest>;

TEST_P(MergeOnBothEngines, ListsWithoutASpectrumMakeNoSearch) {
    // Rewrites the three files after SetUp with a header and no BEGIN IONS, so no list holds a
    // spectrum.
    for (int n = 1; n <= 3; ++n)
        testsupport::writeFile(home.file(QStringLiteral("data/p%1.qpl").arg(n)), "MASS=Monoisotopic\r\nCHARGE=2+\r\n");
    tickUntilGone();
    EXPECT_TRUE(search->submitted.isEmpty()) << "a list of no spectrum is no data";
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"cancelled") << "ended in error, not completed";
    // Even though it ended in error, the task still gets exactly one merged row, and that row is
    // retired.
    EXPECT_EQ(mergeRows(), 1);
    EXPECT_TRUE(mergedRowDone());
    EXPECT_TRUE(eventLog().contains(u"holds no spectrum: no search is made")) << qPrintable(eventLog());
}

// A service killed at a step of a merged task and started again: the merged
// list is made once and searched once, and the task completes.
struct MergeKill {
    const char* name;
    bool afterSearch;  // killed once the merged search ended, else before it was submitted
};

// A separate parameterized suite, instantiated on both engines by TAVREL_ON_BOTH_ENGINES at the
// end.
class MergeRestart : public OnBothEngines<MergeTest> {};

TEST_P(MergeRestart, MergesAndSearchesOnce) {
    for (const MergeKill& kill : {MergeKill{"after the merged search ended", true},
                                  MergeKill{"before the merged search was submitted", false}}) {
        SCOPED_TRACE(kill.name);
        // Each case resets to a running task with every row due now and no merged row, so the
        // second case does not start from the first case's completed task.
        TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Files WHERE sample_number = -1"));
        TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Files SET next_action = ?"), {now});
        TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET task_status = 'running'"));
        search->submitted.clear();
        restart();
        // Ticks up to the kill point. When afterSearch is set it waits for the merged row to be
        // retired; otherwise it waits only for the row to exist.
        for (int i = 0; i < 20; ++i) {
            if (kill.afterSearch ? mergedRowDone() : mergeRows() == 1) break;
            job->Take_Action();
        }
        // The after-search case must have exactly one submission before the kill, and the
        // before-search case none.
        ASSERT_EQ(search->submitted.size(), kill.afterSearch ? 1 : 0);
        ASSERT_EQ(taskColumn(1, QStringLiteral("task_status")), u"running");

        // This restart is the kill. The new job has to finish the task without a second merge or a
        // second search.
        restart();
        tickUntilGone();
        EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"completed");
        EXPECT_EQ(mergeRows(), 1);
        EXPECT_TRUE(mergedRowDone());
        // The count covers both jobs, since search->submitted was cleared at the start of the
        // case.
        ASSERT_EQ(search->submitted.size(), 1) << "the merged list is searched once";
        EXPECT_TRUE(search->submitted[0].endsWith(u"sorvex_tavrel_merge.qpl"));
    }
}

TAVREL_ON_BOTH_ENGINES(MergeOnBothEngines);
TAVREL_ON_BOTH_ENGINES(MergeRestart);

}  // namespace tavrelsvc::jobtest
