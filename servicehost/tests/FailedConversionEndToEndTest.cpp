// Conversions that fail, for real: TavrelService -debug against sorvex-sim
// with the stand-ins. A task whose every file failed ends in error with the
// first reason and the count, never "completed"; a task where only some
// failed completes and says how many; a peak-list root that fills names the
// file and the system's reason.
#include "EndToEndFixture.h"

#include "common/PeakListFolders.h"
#include "platform/AutomationPlugins.h"
#include "tools/standins/StandinLog.h"
#include "tools/standins/Standins.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString kQuellmark = QStringLiteral("Sorvex Quellmark");
const QString kVoyager = QStringLiteral("Data Explorer (Voyager) MS data");
const QString kVoyagerOptions = QStringLiteral("False,0,0,1,1,1,0.7,1,0,False,10,100");
const QString kRaw = QStringLiteral("ThermoFinnigan LCQ / DECA RAW file");
const QString kRawOptions = QStringLiteral(",,300,4000,1.4,1,1,0,0,0,,,,,");

QByteArray voyagerFile(double precursor) {
    return "# Tavrel stand-in Voyager file\nspectrum-type 3\nprecursor " + QByteArray::number(precursor) +
           "\nname PSD\npeak 612.5 70\npeak 300.25 15\n";
}

QByteArray quellmarkData() {
    return "# Tavrel stand-in Quellmark data\nsample A\nscan 1 30 61.5 2 11:5 21:7\nscan 2 60 62.5 2 12:5 22:7\n";
}

class FailedConversionEndToEnd : public hosttest::EndToEndTest {
protected:
    void SetUp() override {
        const QString plugin = testsupport::binPath("standins/libtavrel-standins.so");
        quellmark = testsupport::binPath("standins/quellmark/SorvexQuellmark.exe");
        if (!QFileInfo::exists(plugin) || !QFileInfo::exists(quellmark)) GTEST_SKIP() << "the stand-ins are not built";
        hosttest::EndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "LcqPath",
                                                  common::modUncName_GetUncPath(
                                                      testsupport::binPath("standins/standin-extractor"))));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(platform::kAutomationPluginsVariable, plugin);
        env.insert(standins::kLogVariable, home.file("standin.log"));
    }

    QString put(const QString& name, const QByteArray& bytes) {
        testsupport::writeFile(home.file(name), bytes);
        return home.file(name);
    }
    void runTask(int uid, const QString& filter, const QString& options, const QStringList& files,
                 const QVariantMap& more = {}) {
        QVariantMap row = {{"task_label", QStringLiteral("Task%1").arg(uid)},
                           {"import_filter", filter},
                           {"filter_options", options}};
        row.insert(more);
        rows->addDueTask(uid, row);
        for (const QString& file : files) rows->addDueFile(++fileNumber, uid, file);
        ask(uid, "Run");
    }
    // The service's word about the task: its status note where the table has
    // one, else the event that ended it.
    QString note(int uid) {
        QSqlQuery q = rows->connection().query("SELECT * FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?", {uid});
        if (q.next() && q.record().indexOf("status_note") >= 0) return q.value("status_note").toString();
        const QString prefix = QStringLiteral("|%1|").arg(uid);
        for (const QString& line : hosttest::eventLog(home.path()))
            if (line.contains(prefix) && line.contains(" could not be converted"))
                return line.section('|', 2).remove(QRegularExpression("^Task ended in error: "));
        return QString();
    }

    QProcessEnvironment env;
    QString quellmark;
};

// Each kind of failure that left a task with nothing searched, side by side:
// processing options that load nothing, two Voyager files that cannot be
// opened, merged lists without a spectrum, and a Quellmark program that
// cannot be started to import the search.
TEST_F(FailedConversionEndToEnd, ATaskWhoseEveryFileFailedEndsInErrorNamingTheFirstReason) {
    const QString emptyOptions = put("empty.opt", "");
    const QString data = put("data/one.qmd", quellmarkData());
    const QString bad1 = put("data/bad1.dat", "not a Voyager file\n");
    const QString bad2 = put("data/bad2.dat", "not a Voyager file either\n");
    const QString junk1 = put("data/junk1.qpl", "no spectrum here\r\n");
    const QString junk2 = put("data/junk2.qpl", "nor here\r\n");
    // The program the ".rov" association names starts for the probe, then is
    // gone when the finished search is to be imported.
    const QString program = home.file("quellmark/SorvexQuellmark.exe");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    ASSERT_TRUE(QFile::copy(quellmark, program));
    ASSERT_TRUE(testsupport::associateWithProgram(home.path(), ".rov", program));
    const QString options = put("proc.opt", "stand-in settings");
    const auto quellmarkOptions = [](const QString& file) {
        return common::modUncName_GetUncPath(file) + QStringLiteral(",0,False,0,,,1,0,0,0,1");
    };

    startService(env);
    ASSERT_TRUE(QFile::remove(program));
    runTask(1, kQuellmark, quellmarkOptions(emptyOptions), {data});
    runTask(2, kVoyager, kVoyagerOptions, {bad1, bad2});
    runTask(3, "--- None ---", QString(), {junk1, junk2}, {{"merge_data_files", 1}});
    runTask(4, kQuellmark, quellmarkOptions(options), {data});
    for (int uid = 1; uid <= 4; ++uid) {
        ASSERT_TRUE(ended(uid, 120000)) << uid << "\n" << qPrintable(log());
        EXPECT_EQ(rows->status(uid).toStdString(), "cancelled") << uid << "\n" << qPrintable(log());
    }
    EXPECT_TRUE(note(1).startsWith("1 of 1 file could not be converted: one.qmd: ")) << qPrintable(note(1));
    EXPECT_TRUE(note(1).contains("No processing options in " + emptyOptions)) << qPrintable(note(1));
    EXPECT_TRUE(note(2).startsWith("2 of 2 files could not be converted: ")) << qPrintable(note(2));
    EXPECT_TRUE(note(2).contains("Cannot open " + bad1)) << "the first failure: " << qPrintable(note(2));
    EXPECT_TRUE(note(3).contains("The merged peak list holds no spectrum")) << qPrintable(note(3));
    EXPECT_TRUE(note(4).contains("Failed to execute Quellmark")) << qPrintable(note(4));
    EXPECT_EQ(results(4), 1) << "the search's result is kept";
    EXPECT_EQ(logged("Task completed"), 0) << qPrintable(log());
}

// One file of two cannot be converted: the other is searched and the task
// completes, saying how many failed.
TEST_F(FailedConversionEndToEnd, ATaskWhereSomeFilesFailedCompletesAndSaysHowMany) {
    const QString good = put("data/good.dat", voyagerFile(1234.5));
    const QString bad = put("data/bad.dat", "not a Voyager file\n");
    startService(env);
    runTask(1, kVoyager, kVoyagerOptions, {bad, good});
    ASSERT_TRUE(ended(1, 120000)) << qPrintable(log());
    EXPECT_EQ(rows->status(1), "completed") << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_TRUE(note(1).startsWith("1 of 2 files could not be converted: ")) << qPrintable(note(1));
}

// The peak-list root is a file system with no room left when the
// conversions write their peak lists (the extractor's, Data Explorer's,
// Pondrel's): each task pauses, naming the file and the system's reason, and
// its file is converted whole once there is room.
TEST_F(FailedConversionEndToEnd, AFullPeakListRootNamesTheFileAndTheSystemsReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const QString root = home.file("qpl");
    if (::mount("tmpfs", QFile::encodeName(root).constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted";
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{root};
    const QString raw = put("data/run.raw", "# Tavrel stand-in RAW file\nspectrum 7 1001.5 2\n400.25 20\n");
    const QString voyager = put("data/psd.dat", voyagerFile(1234.5));
    const QString wiff = put("data/one.wiff", "# Tavrel stand-in WIFF file\nsample S1\nmsms 1\nresult BEGIN IONS\n"
                                              "result TITLE=wiff sample 1\nresult PEPMASS=701.5\nresult 150.5 20\n"
                                              "result END IONS\n");
    const struct {
        QString filter, options, file;
    } cases[] = {
        {kRaw, kRawOptions, raw},
        {kVoyager, kVoyagerOptions, voyager},
        {"AB | MDS Sciex Analyst .WIFF file", "1,1,0,0,50,0.1,10,50,10000,1,10,1,1,50,2,0.1,1,False,0,0", wiff},
    };
    // The tasks' folders are there; not a byte more fits.
    for (int uid = 1; uid <= 3; ++uid)
        ASSERT_TRUE(QDir().mkpath(common::PeakListCacheFolder(root, uid, QStringLiteral("Task%1").arg(uid))));
    {
        QFile filler(root + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(4096, 'x')) > 0) {
        }
    }

    startService(env);
    for (int uid = 1; uid <= 3; ++uid) runTask(uid, cases[uid - 1].filter, cases[uid - 1].options, {cases[uid - 1].file});
    for (int uid = 1; uid <= 3; ++uid) {
        ASSERT_TRUE(ended(uid, 120000)) << uid << "\n" << qPrintable(log());
        EXPECT_EQ(rows->status(uid).toStdString(), "paused") << uid << "\n" << qPrintable(log());
        const QStringList said =
            hosttest::eventLog(home.path()).filter(QStringLiteral("|%1|The peak list cannot be written: ").arg(uid));
        ASSERT_EQ(said.size(), 1) << uid << "\n" << qPrintable(log());
        EXPECT_TRUE(said[0].contains(QStringLiteral(": %1/%2 Task%2/").arg(root).arg(uid))) << qPrintable(said[0]);
        EXPECT_TRUE(said[0].endsWith(": No space left on device")) << qPrintable(said[0]);
        // The user reads it beside the task's status.
        EXPECT_TRUE(note(uid).startsWith("The peak list cannot be written: ")) << qPrintable(note(uid));
        EXPECT_TRUE(note(uid).endsWith(": No space left on device")) << qPrintable(note(uid));
    }
    EXPECT_EQ(logged("Unknown error"), 0) << qPrintable(log());

    // Room again: each resumed task converts its file whole and searches it.
    ASSERT_TRUE(QFile::remove(root + "/filler"));
    for (int uid = 1; uid <= 3; ++uid) rows->request(uid, "Resume");
    ASSERT_TRUE(hosttest::wakeService());
    for (int uid = 1; uid <= 3; ++uid) {
        ASSERT_TRUE(ends(uid, "completed", 120000))
            << uid << "\n" << qPrintable(log());
        EXPECT_EQ(results(uid), 1) << uid;
    }
    ASSERT_EQ(uploads().size(), 3);
    for (const QByteArray& body : uploads()) EXPECT_EQ(body.count("BEGIN IONS"), 1);
}

}  // namespace
