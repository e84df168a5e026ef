// A WIFF file through Pondrel on the job engine: the checks before the start,
// Pondrel's arguments, the poll of its exit code, a pause while it runs, and
// the expansion into one row per sample.
#include "VendorJobFixture.h"

#include "common/UncName.h"
#include "filteropts/tests/QStringPrinter.h"
#include "filteropts/OptionLayouts.h"

#include <signal.h>

using namespace common::preferencevalues;

namespace tavrelsvc::jobtest {

namespace {

const QString kWiff = QStringLiteral("AB | MDS Sciex Analyst .WIFF file");
const QString kOptions = QStringLiteral("1,1,0,0,50,0.1,10,50,10000,1,10,1,1,50,2,0.1,1,0,0,0");  // separate samples

class WiffJob : public VendorJobTest {
protected:
    // The same path is written on every call, so each case overwrites the previous case's file.
    // The sample lines passed in are the only part that varies.
    QString wiff(const QByteArray& samples) {
        const QString path = home.file(QStringLiteral("data/run.wiff"));
        testsupport::writeFile(path, "# Tavrel stand-in WIFF file\n" + samples);
        return path;
    }
    // The job's first ticks: the row gets its sample number and Pondrel starts.
    clsJob* started(const QString& options, const QByteArray& samples = "sample Liver A\nmsms 1\n") {
        // The file is registered as file 1 of task 1, with a time one minute before now.
        addFile(1, 1, wiff(samples), now.addSecs(-60));
        clsJob* job = vendorJob(kWiff, options);
        // A single tick runs the first step. Callers then ask Job_import_wiff whether Pondrel was
        // started.
        job->Take_Action();
        return job;
    }
    void waitForPondrel(clsJob* job) {
        // An ASSERT inside a helper only returns from the helper, so the calling test goes on
        // after a failure here.
        ASSERT_TRUE(job->vendorImports().WiffProcess);
        ASSERT_TRUE(job->vendorImports().WiffProcess->waitForFinished(10000));
    }
};

// A case with no warning, or with an "out of date" warning, must start Pondrel; any other warning
// must refuse the file. Example: "1.6b10", no own options, PMF, "msms 0" gives an out-of-date
// warning and still starts, with the built-in Analyst options as argument 3.
TEST_F(WiffJob, TheStartChecksDataSearchAndLibrary) {
    struct Case {
        const char* version;
        bool ownOptions;
        const char* options;
        const char* search;
        const char* sample;
        const char* warning;  // "" when Pondrel starts
    } cases[] = {
        {"1.6b20", false, "", "MIS", "msms 1", "Analyst WIFF import filter options are out of date, using defaults"},
        {"1.6b20", false, "", "PMF", "msms 1", "This Analyst file contains MS/MS data, but specified search type is PMF"},
        {"1.6b20", false, "", "MIS", "msms 0", "This Analyst file contains MS data, but specified search type is MS/MS"},
        {"1.6b9", false, "", "PMF", "msms 0",
         "This Analyst file contains MS data. Can only process MS/MS data using this version of sorvex.dll"},
        {"1.6b10", false, "", "PMF", "msms 0", "Analyst WIFF import filter options are out of date, using defaults"},
        {"1.6b31", true, "1.6b30:a=1", "MIS", "msms 1", "Data import filter options are for a different version of sorvex.dll"},
        {"1.6b30", true, "1.6b30", "MIS", "msms 1", "Data import filter options are for a different version of sorvex.dll"},
        {"1.6b30", true, "1.6b30:a=1", "MIS", "msms 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.options + " " + c.search + " " + c.sample);
        // Rows, jobs and the arguments file are cleared per case, so the existence check at the
        // end only reflects this case.
        TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Files"), {});
        JobCollection.clear();
        QFile::remove(argsFile);
        SciexLibraryVersion = QString::fromLatin1(c.version);
        SciexOwnOptions = c.ownOptions;
        search->searchType = QString::fromLatin1(c.search);
        const QByteArray before = testsupport::readFile(home.file(kEventLogFileName));
        clsJob* job = started(QString::fromLatin1(c.options), QByteArray("sample Liver A\n") + c.sample + "\n");
        // Only the log text added during this case is compared, so an earlier case's warning
        // cannot satisfy this one.
        const QString added = QString::fromUtf8(testsupport::readFile(home.file(kEventLogFileName)).mid(before.size()));
        const bool shouldStart = !*c.warning || QByteArray(c.warning).contains("out of date");
        EXPECT_EQ(job->Job_import_wiff() != 0, shouldStart) << qPrintable(added);
        if (*c.warning) {
            EXPECT_TRUE(added.contains(QString::fromLatin1(c.warning))) << qPrintable(added);
        }
        if (shouldStart) {
            waitForPondrel(job);
            // Argument 3 is the options: the task's own when they are kept, otherwise the built-in
            // Analyst set.
            EXPECT_EQ(pondrelArguments().value(3), c.ownOptions ? QString::fromLatin1(c.options)
                                                                : filteropts::builtInOptions(filteropts::kAnalyst));
        } else {
            EXPECT_FALSE(QFileInfo::exists(argsFile)) << "no Pondrel for a refused file";
        }
        // Stopping the timer keeps this case's job from ticking into the next case.
        job->stopTimer();
    }
}

TEST_F(WiffJob, PondrelGetsEightArgumentsAndItsPeakListIsSearched) {
    AnalystKeyFound = true;
    testsupport::EnvGuard mode("FAKE_PONDREL", QByteArray("ok"));
    clsJob* job = started(kOptions);
    ASSERT_TRUE(job->Job_import_wiff());
    waitForPondrel(job);
    const QString data = home.file(QStringLiteral("data/run.wiff"));
    // The output name is the data path with '/' turned into '~', prefixed by the cache folder and
    // followed by ".-1.qpl". For example "/h/data/run.wiff" becomes cache +
    // "/~h~data~run.wiff.-1.qpl"; the -1 matches the first argument.
    const QString output = cache + QLatin1Char('/') + QString(data).replace('/', '~') + QStringLiteral(".-1.qpl");
    EXPECT_EQ(pondrelArguments(), (QStringList{"-1", data, output, kOptions, "True", "False", "", "MIS"}));
    EXPECT_EQ(fileColumn(1, "file_comment").toString(), "Liver A") << "one sample: its name";

    // The second tick finds Pondrel finished. It submits the data file with the generic-format
    // header and stores the peak list as a UNC name that maps back to the output path.
    job->Take_Action();
    EXPECT_FALSE(job->Job_import_wiff());
    EXPECT_EQ(search->submitted, QStringList{data});
    EXPECT_EQ(search->headers, QStringList{"FORMAT=Sorvex generic\r\n"});
    EXPECT_EQ(common::modUncName_GetLocalPathFromUnc(fileColumn(1, "peak_list").toString()), output);
    EXPECT_TRUE(eventLog().contains("End processing with sorvex.dll"));
}

TEST_F(WiffJob, AnEndWithoutAPeakListRetiresTheFileUntilNoDataDelay) {
    struct Case {
        const char* mode;
        const char* error;
    } cases[] = {{"tiny", "No output from sorvex.dll"}, {"fail", "sorvex.dll exited without error message, presume crashed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Files"), {});
        JobCollection.clear();
        testsupport::EnvGuard mode("FAKE_PONDREL", QByteArray(c.mode));
        clsJob* job = started(kOptions);
        waitForPondrel(job);
        job->Take_Action();
        EXPECT_FALSE(job->Job_import_wiff());
        EXPECT_TRUE(eventLog().contains(c.error));
        // The file row's next action is reset to the zero date, while the job itself waits
        // NoDataDelay seconds before its next action.
        EXPECT_EQ(fileColumn(1, "next_action").toDateTime(), jetZeroDate());
        EXPECT_EQ(job->nextActionTime(), now.addSecs(NoDataDelay));
        EXPECT_TRUE(search->submitted.isEmpty());
        job->stopTimer();
    }
}

TEST_F(WiffJob, APauseEndsTheRunningPondrelSoTheRetryIsTheOnlyWriter) {
    testsupport::EnvGuard mode("FAKE_PONDREL", QByteArray("slow"));
    clsJob* job = started(kOptions);
    ASSERT_TRUE(job->Job_import_wiff());
    const qint64 pid = job->vendorImports().WiffProcess->processId();
    // Ten ticks while Pondrel still runs must only poll it. They must not log a crash or end the
    // import.
    for (int i = 0; i < 10; ++i) job->Take_Action();  // still running: polled, nothing logged
    EXPECT_TRUE(job->Job_import_wiff());
    EXPECT_FALSE(eventLog().contains("presume crashed"));

    job->askPause();
    job->Take_Action();
    EXPECT_FALSE(job->Job_import_wiff());
    EXPECT_EQ(taskColumn(1, "task_status"), "paused");
    EXPECT_TRUE(eventLog().contains("Import of Wiff file by sorvex.dll abandoned"));
    EXPECT_FALSE(job->vendorImports().WiffProcess);
    // Signal 0 only tests whether the process exists, so a non-zero result means it has ended.
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the abandoned Pondrel is no longer running";
    // No peak list is stored for the abandoned run, so only the retry writes one.
    EXPECT_TRUE(fileColumn(1, "peak_list").isNull());
}

TEST_F(WiffJob, SamplesBecomeRowsOnceAndTheMergeFlagKeepsOneRow) {
    const QByteArray four = "sample S1\nsample S2\nsample S3\nsample S4\n";
    clsJob* job = started(kOptions, four);
    // Four samples become rows numbered 1 to 4, and the original row keeps sample 1.
    EXPECT_EQ(sampleNumbers(), (QStringList{"1", "2", "3", "4"})) << "the first row is sample 1";
    waitForPondrel(job);
    EXPECT_EQ(pondrelArguments().value(0), "1");
    EXPECT_EQ(job->files().standingValue("file_number"), QVariant(1)) << "back on the expanded row";
    // A second expansion returns 1 again without adding rows.
    ASSERT_EQ(job->importSteps().ExpandWiffSamples(job->importTools()), 1) << "a retry";
    EXPECT_EQ(sampleNumbers(), (QStringList{"1", "2", "3", "4"})) << "no sample twice";

    // "1,1" is too short an option list, so expansion falls back to the built-in options, which
    // merge all samples, and returns -1.
    changeSettings(*job, [&](common::TaskSettings& s) { s.filter_options = QStringLiteral("1,1"); });
    EXPECT_EQ(job->importSteps().ExpandWiffSamples(job->importTools()), -1) << "the default merges all samples";
    EXPECT_EQ(job->settings.filter_options, filteropts::builtInOptions(filteropts::kAnalyst));
    EXPECT_TRUE(eventLog().contains("Analyst WIFF import filter options are out of date, using defaults"));

    // With the task's own options kept, TaskOptionsAnalystMerge decides the result: 0 gives 1
    // (separate) and 1 gives -1 (merged).
    SciexOwnOptions = true;
    TaskOptionsAnalystMerge = 0;
    EXPECT_EQ(job->importSteps().ExpandWiffSamples(job->importTools()), 1);
    TaskOptionsAnalystMerge = 1;
    EXPECT_EQ(job->importSteps().ExpandWiffSamples(job->importTools()), -1);
    // The global is put back to 0 so later tests start from the same value.
    TaskOptionsAnalystMerge = 0;
}

TEST_F(WiffJob, AMergeFieldThatCannotBeReadPausesTheTaskAndWritesNoSampleNumber) {
    for (const char* merge : {"", "maybe"}) {
        SCOPED_TRACE(merge);
        TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Files"), {});
        // Each case resets the task to running, so the pause that case causes can be seen.
        TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET task_status = 'running'"), {});
        JobCollection.clear();
        QStringList fields = kOptions.split(',');
        // Field 17 of the option list is replaced; the expected log line calls this value the
        // merge field.
        fields[17] = QString::fromLatin1(merge);
        started(fields.join(','), "sample S1\nsample S2\nsample S3\n");
        EXPECT_TRUE(eventLog().contains(QStringLiteral("the merge field [%1] is not True or False").arg(merge)))
            << qPrintable(eventLog());
        EXPECT_EQ(taskColumn(1, "task_status"), "paused");
        // The row keeps an empty sample number: a count that could not be worked out is never
        // stored.
        EXPECT_EQ(sampleNumbers(), QStringList{""}) << "no count stored as a sample number, no rows added";
        EXPECT_FALSE(QFileInfo::exists(argsFile)) << "nothing converted";
    }
}

}  // namespace

}  // namespace tavrelsvc::jobtest
