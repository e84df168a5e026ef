// A MassLynx sample list on the job engine, on both database engines: one row
// per sample whose peak list is there (all of them for a watched folder), the
// comment template, names kept inside the folder, a retry that adds no sample
// twice, and the two ways the list cannot be read.
#include "VendorJobFixture.h"

#include "common/UncName.h"
#include "filteropts/tests/QStringPrinter.h"

using namespace common::preferencevalues;

namespace tavrelsvc::jobtest {

namespace {

// Fake reader for the job's sample-list step: it records every path it is asked for and hands back
// whatever `next` holds, so a test picks the outcome of the next reading by setting `next` before
// it ticks.
class FakeSampleLists : public SampleListReader {
public:
    Result readAnalysis(const QString& path) override {
        paths << path;
        return next;
    }
    // Returned unchanged on every call until a test replaces it; the tests switch its status
    // between ticks to stand for a busy table, a missing reader or a file that is not a database.
    Result next;
    // Every path read, in call order; the first test asserts that exactly one reading happened,
    // and that it was of the list file.
    QStringList paths;
};

// Runs each test once per database engine; the fake reader is shared with the job's steps, so a
// test and the job see the same `next`.
class SampleListJob : public VendorJobTest, public ::testing::WithParamInterface<testsupport::DbEngine> {
protected:
    void SetUp() override {
        // An engine that cannot be reached skips the test rather than failing it; the message
        // names the environment variable that enables the Postgres run.
        if (!engine.available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
        VendorJobTest::SetUp();
        useEngine(engine);
        // If useEngine failed fatally, the rest of the setup would run against no database, so it
        // stops here.
        if (HasFatalFailure()) return;
        // The fake is injected before any tick, so no step ever reaches a real reader.
        steps->setSampleListReader(reader);
        pkl = home.file(QStringLiteral("pkl"));
        // Only liver_01 and liver_03 have peak lists on disk, so a scheduled run makes two sample
        // rows out of the four table rows.
        testsupport::writeFile(pkl + "/liver_01.pkl", "445.5 1000 2\r\n200.1 5\r\n");
        testsupport::writeFile(pkl + "/liver_03.pkl", "545.5 1000 2\r\n300.1 5\r\n");
        reader->next.status = SampleListReader::Status::Read;
        reader->next.table.columns = QStringList{"file_name", "SampleID", "Text"};
        // Four rows: two with peak lists, liver_02 without one, and "../outside", which leaves the
        // pkl folder and must be refused with a log message. liver_03 has an empty Text value,
        // which leaves its placeholder in the comment untouched.
        reader->next.table.rows = {{"liver_01", "S1", "first"}, {"liver_02", "S2", "second"},
                                   {"liver_03", "S3", ""}, {"../outside", "S4", "escape"}};
        list = home.file(QStringLiteral("data/batch.spl"));
        // The contents are never parsed, because the fake answers instead, but the list must exist
        // as a file of task 1.
        testsupport::writeFile(list, "a Jet file");
        // The list is file number 1 and is due a minute before `now`, so the first tick takes it
        // up.
        addFile(1, 1, common::modUncName_GetUncPath(list), now.addSecs(-60));
    }
    // Scheduled "now" by default; the watched-folder test switches the schedule to "monitor" after
    // creating the job.
    clsJob* listJob(const QString& schedule = QStringLiteral("now")) {
        clsJob* job = vendorJob(QStringLiteral("Masslynx sample list"), common::modUncName_GetUncPath(pkl));
        job->set_schedule_type(schedule);
        return job;
    }
    // file_name (file name only), file_comment and file_size of the sample rows, in key order.
    QStringList sampleRows() {
        // file_number > 1 leaves out the list itself. Ordering by number puts rows in the order
        // they were added, so a retry's new sample shows up last.
        QSqlQuery q = TaskDbConnection.query(QStringLiteral("SELECT file_name, file_comment, file_size FROM "
                                                            "Sorvex_Tavrel_Files WHERE file_number > 1 ORDER BY file_number"),
                                             {});
        QStringList out;
        while (q.next())
            out << QFileInfo(q.value(0).toString()).fileName() + "|" + q.value(1).toString() + "|" +
                   (q.value(2).isNull() ? QString() : q.value(2).toString());
        return out;
    }

    testsupport::TestDatabase engine{GetParam()};
    // Shared ownership, because setSampleListReader keeps the same object the tests go on
    // changing.
    std::shared_ptr<FakeSampleLists> reader = std::make_shared<FakeSampleLists>();
    QString pkl, list;
};

TEST_P(SampleListJob, PresentPeakListsBecomeRowsAndTheListIsRetired) {
    clsJob* job = listJob();
    lastSearchSteps->searchForm().TitleTemplate = QStringLiteral("<sampleid>: <Text>");
    job->Take_Action();
    // Asserted, because everything that follows depends on the list having been read exactly once.
    ASSERT_EQ(reader->paths, QStringList{list});
    // <sampleid> filled from the SampleID column shows that placeholders match column names
    // regardless of letter case. liver_02 (no peak list) and ../outside are absent, and the size
    // column is empty for a scheduled task.
    EXPECT_EQ(sampleRows(), (QStringList{"liver_01.pkl|S1: first|", "liver_03.pkl|S3: <Text>|"}));
    // Setting next_action to the Jet zero date is how a file is retired; nothing picks it up
    // again.
    EXPECT_EQ(fileColumn(1, "next_action").toDateTime(), jetZeroDate()) << "the list itself is done with";
    EXPECT_TRUE(job->searchForm().TitleTemplate.isEmpty()) << "later titles come from each row's comment";
    EXPECT_TRUE(eventLog().contains("Sample list names a peak list outside its folder: ../outside"));

    // A second tick submits the first sample row's peak list itself.
    job->Take_Action();  // the first sample's peak list is searched as it is
    EXPECT_EQ(search->submitted, QStringList{pkl + "/liver_01.pkl"});
}

TEST_P(SampleListJob, AWatchedTaskGetsEverySampleAtOnceWaitingForItsFile) {
    // The first tick makes the list the current file; the table is busy then.
    const SampleListReader::Result read = reader->next;
    // With a busy table the first tick only makes the list the current file, which lets
    // ExpandMassLynxSampleList be called directly afterwards.
    reader->next = {SampleListReader::Status::TableUnavailable, QStringLiteral("busy"), {}};
    clsJob* job = listJob();
    job->Take_Action();
    ASSERT_TRUE(sampleRows().isEmpty());
    reader->next = read;
    job->set_schedule_type(QStringLiteral("monitor"));
    job->importSteps().ExpandMassLynxSampleList(job->importTools());
    // In monitor mode liver_02 is added although its file is missing yet, with size -1 so its
    // arrival is watched; ../outside is still refused.
    EXPECT_EQ(sampleRows(), (QStringList{"liver_01.pkl||-1", "liver_02.pkl||-1", "liver_03.pkl||-1"}))
        << "every sample inside the folder, its size to be watched";
}

TEST_P(SampleListJob, ARetryAfterAFailureHalfWayAddsNoSampleTwice) {
    clsJob* job = listJob();
    job->Take_Action();
    ASSERT_EQ(sampleRows().size(), 2);
    // The list is due again (as after a failed store) and read again.
    TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Files SET next_action = ? WHERE file_number = 1"),
                             {now.addSecs(-600)});
    testsupport::writeFile(pkl + "/liver_02.pkl", "645.5 1000 2\r\n400.1 5\r\n");
    // A requery is needed for the job to see the changed row, and the list must be made the
    // current file before the expansion is called directly.
    job->files().requery();
    ASSERT_TRUE(job->files().chooseFile(1));
    job->importSteps().ExpandMassLynxSampleList(job->importTools());
    // liver_01 and liver_03 already have rows, so only liver_02 is appended, last in key order.
    EXPECT_EQ(sampleRows(), (QStringList{"liver_01.pkl||", "liver_03.pkl||", "liver_02.pkl||"}))
        << "only the sample whose peak list has come since";
}

TEST_P(SampleListJob, ALaterListThatNamesASampleAgainGetsItsSearch) {
    const QString second = home.file(QStringLiteral("data/batch2.spl"));
    testsupport::writeFile(second, "another Jet file");
    // A second list in the same task; the first tick expands only list 1, and list 2's own row is
    // counted by sampleRows.
    addFile(2, 1, common::modUncName_GetUncPath(second), now.addSecs(-60));
    clsJob* job = listJob();
    job->Take_Action();
    ASSERT_EQ(sampleRows().size(), 3);  // the second list's own row and two samples
    job->files().requery();
    ASSERT_TRUE(job->files().chooseFile(2));
    // The later list names liver_01 again; the check after the expansion shows rows are not
    // de-duplicated across lists, only within one list's retry.
    reader->next.table.rows = {{"liver_01", "S1", "again"}};
    job->importSteps().ExpandMassLynxSampleList(job->importTools());
    EXPECT_EQ(sampleRows().filter("liver_01.pkl").size(), 2) << "the later batch's sample is searched too";
    EXPECT_EQ(fileColumn(2, "next_action").toDateTime(), jetZeroDate());
}

TEST_P(SampleListJob, TheNameColumnAndThePeakListsAreFoundInAnyLetterCase) {
    reader->next.table.columns = QStringList{"FILE_NAME", "SampleID", "Text"};
    // The file on disk is upper case while the table row says liver_02; the new row keeps the name
    // found on disk.
    testsupport::writeFile(pkl + "/LIVER_02.PKL", "645.5 1000 2\r\n400.1 5\r\n");
    clsJob* job = listJob();
    job->Take_Action();
    EXPECT_EQ(sampleRows(), (QStringList{"liver_01.pkl||", "LIVER_02.PKL||", "liver_03.pkl||"}));

    // A table without the column at all: said so, and the list is done with.
    TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Files WHERE file_number > 1"), {});
    TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Files SET next_action = ? WHERE file_number = 1"),
                             {now.addSecs(-600)});
    // Cleared together with the rows, so the second reading is judged on its own and not against
    // rows made by the first.
    job->vendorImports().SampleListRowsMade.clear();
    job->files().requery();
    ASSERT_TRUE(job->files().chooseFile(1));
    // Without any file_name column the list counts as unreadable: it is logged as "Cannot open",
    // retired, and gives no rows.
    reader->next.table.columns = QStringList{"name", "SampleID", "Text"};
    job->importSteps().ExpandMassLynxSampleList(job->importTools());
    EXPECT_TRUE(eventLog().contains("Cannot open MassLynx sample list: the table ANALYSIS has no column file_name"));
    EXPECT_TRUE(sampleRows().isEmpty());
    EXPECT_EQ(fileColumn(1, "next_action").toDateTime(), jetZeroDate());
}

TEST_P(SampleListJob, WithoutTheJetReaderTheListWaitsWithOneMessage) {
    const SampleListReader::Result read = reader->next;
    // ReaderMissing stands for a host without the Jet reader tool; the list is neither retired nor
    // expanded.
    reader->next = {SampleListReader::Status::ReaderMissing, QStringLiteral("mdb-tables (mdbtools) is not installed"), {}};
    clsJob* job = listJob();
    // Each tick is due because `now` moves just past LockedOutDelay; every tick must push the next
    // action by exactly that delay.
    for (int tick = 0; tick < 3; ++tick) {
        job->Take_Action();
        EXPECT_EQ(job->nextActionTime(), now.addSecs(LockedOutDelay));
        now = now.addSecs(LockedOutDelay + 1);
    }
    // One message over three failed ticks: the same missing-reader error is not logged again on
    // each retry.
    EXPECT_EQ(eventLog().count("Cannot read MassLynx sample list: mdb-tables (mdbtools) is not installed"), 1);
    EXPECT_NE(fileColumn(1, "next_action").toDateTime(), jetZeroDate()) << "the list stays due";
    EXPECT_TRUE(sampleRows().isEmpty());

    // Once the reader works, the same list expands normally on the next tick and is retired.
    reader->next = read;  // mdbtools installed meanwhile
    job->Take_Action();
    EXPECT_EQ(sampleRows().size(), 2);
    EXPECT_EQ(fileColumn(1, "next_action").toDateTime(), jetZeroDate());
}

TEST_P(SampleListJob, AListThatCannotBeReadIsRetiredOrTriedAgainLater) {
    // TableUnavailable is treated as temporary: a warning, a retry after LockedOutDelay, and the
    // list stays due.
    reader->next.status = SampleListReader::Status::TableUnavailable;
    reader->next.error = QStringLiteral("The table is in use");
    clsJob* job = listJob();
    job->Take_Action();
    EXPECT_TRUE(eventLog().contains("Warning") && eventLog().contains("The table is in use"));
    EXPECT_EQ(job->nextActionTime(), now.addSecs(LockedOutDelay));
    EXPECT_NE(fileColumn(1, "next_action").toDateTime(), jetZeroDate()) << "the list stays due";

    // NotADatabase is final: "Cannot open" is logged and the list is retired with no rows.
    reader->next.status = SampleListReader::Status::NotADatabase;
    reader->next.error = QStringLiteral("Couldn't open database.");
    now = now.addSecs(LockedOutDelay + 1);
    job->Take_Action();
    EXPECT_TRUE(eventLog().contains("Cannot open MassLynx sample list: Couldn't open database."));
    EXPECT_EQ(fileColumn(1, "next_action").toDateTime(), jetZeroDate());
    EXPECT_TRUE(sampleRows().isEmpty());
}

// One instantiation per engine, with the engine's name as the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Engines, SampleListJob,
                         ::testing::Values(testsupport::DbEngine::Sqlite, testsupport::DbEngine::Postgres),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace

}  // namespace tavrelsvc::jobtest
