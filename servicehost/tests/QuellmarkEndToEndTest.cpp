// The Quellmark filter for real: TavrelService -debug against sorvex-sim with
// the stand-in library (the component plug-in) and the stand-in Quellmark
// program (found through the ".rov" association). A file of three samples is
// three searches, or one when its samples are merged; each search's status
// reaches its project and the program imports the finished search; a pause
// during processing and the resume send each spectrum once.
#include "EndToEndFixture.h"

#include "platform/AutomationPlugins.h"
#include "tools/standins/QuellmarkFiles.h"
#include "tools/standins/StandinLog.h"

#include <QDir>
#include <QSqlQuery>

namespace {

// The value of a task row's import_filter that sends its files through the Quellmark path in
// runTask.
const QString kQuellmark = QStringLiteral("Sorvex Quellmark");

// Each sample is a header line, any `extra` lines, then two scan lines numbered from firstScan;
// sample("A", 1) gives "scan 1 30 61.5 2 11:5 21:7" and "scan 2 60 62.5 2 12:5 22:7", so every
// scan line names its sample's own numbers.
QByteArray sample(const char* name, int firstScan, const QByteArray& extra = {}) {
    QByteArray s = QByteArray("sample ") + name + "\n" + extra;
    for (int i = 0; i < 2; ++i) {
        const QByteArray id = QByteArray::number(firstScan + i);
        s += "scan " + id + " " + QByteArray::number(30 * (i + 1)) + " 6" + id + ".5 2 1" + id + ":5 2" + id + ":7\n";
    }
    return s;
}

class QuellmarkEndToEnd : public hosttest::EndToEndTest {
protected:
    void SetUp() override {
        const QString plugin = testsupport::binPath("standins/libtavrel-standins.so");
        program = testsupport::binPath("standins/quellmark/SorvexQuellmark.exe");
        if (!QFileInfo::exists(plugin) || !QFileInfo::exists(program)) GTEST_SKIP() << "the stand-ins are not built";
        hosttest::EndToEndTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves `home` unusable, so nothing below may
        // run.
        if (IsSkipped() || HasFatalFailure()) return;
        env = QProcessEnvironment::systemEnvironment();
        env.insert(platform::kAutomationPluginsVariable, plugin);
        env.insert(standins::kLogVariable, home.file("standin.log"));
        // The shell opens ".rov" files with the stand-in program.
        ASSERT_TRUE(testsupport::associateWithProgram(home.path(), ".rov", program));
        optionsFile = home.file("proc.opt");
        testsupport::writeFile(optionsFile, "stand-in settings");
    }

    // Quellmark options: merge flag, saved project.
    QString options(const char* merge) const {
        // The merge flag is the third comma-separated field: "True" makes one search of all
        // samples, "False" one search per sample.
        return common::modUncName_GetUncPath(optionsFile) + QStringLiteral(",0,%1,0,,,1,0,0,0,1").arg(merge);
    }
    QString put(const QString& name, const QByteArray& bytes) {
        // Every data file starts with the same header line ahead of its samples; the full path
        // under `home` is returned for the task's file row.
        testsupport::writeFile(home.file(name), "# Tavrel stand-in Quellmark data\n" + bytes);
        return home.file(name);
    }
    void runTask(int uid, const QString& label, const QString& options, const QString& file) {
        // The file row's id is uid * 100 (task 2 gets file 200), so the two tasks' files never
        // share an id.
        rows->addDueTask(uid, {{"task_label", label}, {"import_filter", kQuellmark}, {"filter_options", options}});
        rows->addDueFile(uid * 100, uid, file);
        ask(uid, "Run");
    }
    // The project of each result row of the task, in order.
    QStringList resultProjects(int uid) {
        // The project paths are stored as UNC paths and turned back into local ones, so they
        // compare with cacheOf.
        QSqlQuery q = rows->connection().query(
            "SELECT quellmark_project FROM Sorvex_Tavrel_Results WHERE task_UID = ? ORDER BY result_number", {uid});
        QStringList out;
        while (q.next()) out << common::modUncName_GetLocalPathFromUnc(q.value(0).toString());
        return out;
    }
    int uploadsHolding(const QByteArray& text) const {
        int n = 0;
        // Occurrences are summed over every upload body, so a spectrum sent twice, in one body or
        // two, counts 2.
        for (const QByteArray& body : uploads()) n += body.count(text);
        return n;
    }
    bool called(const QString& name, const QString& firstArgument) const {
        // Each logged call is a name followed by its arguments; only the name and the first
        // argument are matched.
        for (const QStringList& call : standins::readLog(home.file("standin.log")))
            if (call.value(0) == name && call.value(1) == firstArgument) return true;
        return false;
    }
    QString cacheOf(int uid, const QString& label, const QString& file, const QString& suffix) const {
        // The cache folder is "qpl/<uid> <label>/" and the file name is the data file's full path
        // with '/' as '~': task 1 "Slow" with "/h/data/slow.qmd" and ".-1.qpl" gives "<home>/qpl/1
        // Slow/~h~data~slow.qmd.-1.qpl".
        return home.file(QStringLiteral("qpl/%1 %2/").arg(uid).arg(label)) + QString(file).replace('/', '~') + suffix;
    }

    QProcessEnvironment env;
    QString program, optionsFile;
};

TEST_F(QuellmarkEndToEnd, EachSampleIsSearchedAndItsProjectHoldsTheSearch) {
    // Each sample's scans start at their own number (A 1, B 11, C 21, D 31 and so on), so an
    // upload's titles show which samples it carries.
    const QString three = put("data/three.qmd", sample("A", 1) + sample("B", 11) + sample("C", 21));
    const QString merged = put("data/merged.qmd", sample("D", 31) + sample("E", 41) + sample("F", 51));
    startService(env);
    EXPECT_TRUE(log().contains("Found Sorvex Quellmark library (QELD) version 2.4.0.0"));
    EXPECT_TRUE(log().contains("Found Sorvex Quellmark Workstation version 2.4.1 (stand-in)"));
    runTask(1, "Samples", options("False"), three);
    runTask(2, "Merged", options("True"), merged);
    for (int uid = 1; uid <= 2; ++uid) ASSERT_TRUE(ends(uid, "completed", 120000)) << uid << "\n" << qPrintable(log());
    // Any line of the event log that starts "Error|" fails the test, whichever task it concerns.
    for (const QString& line : hosttest::eventLog(home.path())) EXPECT_FALSE(line.startsWith("Error|")) << qPrintable(line);

    const QStringList projects = resultProjects(1);
    ASSERT_EQ(projects.size(), 3) << "each sample searched";
    // A merged search's files carry ".-1" where an unmerged one carries the sample's number.
    EXPECT_EQ(resultProjects(2), QStringList{cacheOf(2, "Merged", merged, ".-1.rov")}) << "one search of all samples";
    // Each sample was uploaded on its own, so each of these titles is found in exactly one upload.
    for (const char* title : {"TITLE=1: A scan 1 rt 0.5\r\n", "TITLE=2: C scan 22 rt 1\r\n"})
        EXPECT_EQ(uploadsHolding(title), 1) << title;
    int mergedUploads = 0;
    // The three merged samples go up together: one body holds D, E and F.
    for (const QByteArray& body : uploads())
        if (body.contains("D scan 31")) {
            ++mergedUploads;
            EXPECT_TRUE(body.contains("E scan 42") && body.contains("F scan 51"));
        }
    EXPECT_EQ(mergedUploads, 1);

    QStringList expected;
    for (const char* n : {".1.rov", ".2.rov", ".3.rov"}) expected << cacheOf(1, "Samples", three, n);
    // The projects are compared as sets, so the order of the result rows is not checked here.
    EXPECT_EQ(QSet<QString>(projects.begin(), projects.end()), QSet<QString>(expected.begin(), expected.end()));
    for (const QString& path : projects + resultProjects(2)) {
        const auto project = standins::readQuellmarkProject(path);
        ASSERT_TRUE(project) << qPrintable(path);
        const QList<QVariantMap> statuses = project->statuses();
        // The service writes exactly one status into each project.
        ASSERT_EQ(statuses.size(), 1) << qPrintable(path);
        const QVariantMap entry = statuses.first();
        EXPECT_EQ(entry.value("StatusMsg"), "Search complete") << qPrintable(path);
        EXPECT_EQ(entry.value("Server"), sim.baseUrl());
        EXPECT_FALSE(entry.value("SubmittedAt").toString().isEmpty());
        EXPECT_FALSE(entry.value("ResultsFile").toString().trimmed().isEmpty());
        EXPECT_EQ(entry.value("ErrorCode").toInt(), 0);
        // The program imported that search, without a quantitation method.
        ASSERT_EQ(project->imports.size(), 1) << qPrintable(path);
        // The import and the status name the same search through TaskId.
        EXPECT_EQ(project->imports[0].value("task_id"), entry.value("TaskId"));
        EXPECT_FALSE(project->imports[0].contains("quantitate"));
    }
}

TEST_F(QuellmarkEndToEnd, APauseDuringProcessingAndTheResumeSendEachSpectrumOnce) {
    // The second sample keeps processing while the hold file exists.
    const QString file = put("data/slow.qmd", sample("A", 1) + sample("B", 11, "hold slow.hold\n"));
    testsupport::writeFile(home.file("data/slow.hold"), "");
    startService(env);
    runTask(1, "Slow", options("True"), file);
    // The first sample is in the cache file and the second is processing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return called("QELD.Quellmark.CreatePeakLists", "B"); }, 60000))
        << qPrintable(log());
    // The pause is asked while B is still held, so the processing under way has to be cancelled.
    ask(1, "Pause");
    ASSERT_TRUE(ends(1, "paused", 30000)) << qPrintable(log());
    EXPECT_TRUE(log().contains("Sorvex Quellmark processing cancelled"));
    EXPECT_TRUE(called("QELD.Processing.CancelProcessing", "B"));

    // With the hold file gone, B's processing can finish once the task is resumed.
    QFile::remove(home.file("data/slow.hold"));
    ask(1, "Resume");
    ASSERT_TRUE(ends(1, "completed", 120000)) << qPrintable(log());
    // A merged task makes a single upload, even across a pause and a resume.
    ASSERT_EQ(uploads().size(), 1);
    for (const char* title : {"A scan 1 ", "A scan 2 ", "B scan 11 ", "B scan 12 "})
        EXPECT_EQ(uploadsHolding(title), 1) << title << " once, though sample A was exported twice";
    // The cache file holds the four spectra of A and B, none of them twice.
    EXPECT_EQ(testsupport::readFile(cacheOf(1, "Slow", file, ".-1.qpl")).count("BEGIN IONS"), 4);
}

// Links another account planted at the names of the file's cache file and
// project: both are replaced, never written through.
TEST_F(QuellmarkEndToEnd, LinksPlantedAtTheCacheFileAndTheProjectAreReplacedNeverWrittenThrough) {
    const QString file = put("data/two.qmd", sample("A", 1) + sample("B", 11));
    QStringList victims;
    for (const char* suffix : {".-1.qpl", ".-1.rov"}) {
        const QString planted = cacheOf(1, "Merged", file, suffix);
        victims << home.file(QStringLiteral("victim%1").arg(suffix));
        testsupport::writeFile(victims.last(), "another account's file");
        // The cache folder is made here, ahead of the service, so the links can be planted in it
        // before the task runs.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(planted).path()));
        ASSERT_TRUE(QFile::link(victims.last(), planted));
    }
    startService(env);
    runTask(1, "Merged", options("True"), file);
    ASSERT_TRUE(ends(1, "completed", 120000)) << qPrintable(log());
    // The victims keep their text, so nothing was written through the links.
    for (const QString& victim : victims) EXPECT_EQ(testsupport::readFile(victim), "another account's file");
    // The links themselves were replaced by files of their own at the same paths.
    for (const char* suffix : {".-1.qpl", ".-1.rov"}) EXPECT_FALSE(QFileInfo(cacheOf(1, "Merged", file, suffix)).isSymLink());
    // The project is recorded at its usual path, not at the link's target.
    EXPECT_EQ(resultProjects(1), QStringList{cacheOf(1, "Merged", file, ".-1.rov")});
    // B's last scan reached the server exactly once.
    EXPECT_EQ(uploadsHolding("B scan 12 "), 1);
}

}  // namespace
