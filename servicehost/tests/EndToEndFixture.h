#pragma once
// The real programs on a program folder of their own, and what every
// end-to-end test does with them: start the service, add a task and ask it,
// wait for its end, count its results, read the event log.
#include "ServiceProgram.h"

#include "common/UncName.h"
#include "search/tests/SearchSimFixture.h"

#include <QSqlQuery>

namespace hosttest {

// A program folder the real service can run in: the tables, a parameter set
// of `parameters`, the peak-list root "qpl", and the service registered, so a
// wake-up reaches it. The server and the settings are the caller's.
inline void prepareServiceFolder(const testsupport::TempHome& home, TaskRows& rows,
                                 const QByteArray& parameters = "DB=SwissProt\r\nSEARCH=MIS\r\nCOM=Run <taskname>\r\n") {
    rows.createTables();
    rows.parameterFile = home.file("search.par");
    testsupport::writeFile(rows.parameterFile, parameters);
    QDir().mkpath(home.file("qpl"));
    ASSERT_EQ(runSwitch({"-install", "-silent"}), 0);
}

// The helpers every end-to-end test shares. The fixture that derives makes
// the task database (`rows`), the server's scenario and the settings; the
// service runs as computer LABPC.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::SorvexSim::available() || !QFileInfo::exists(testsupport::binPath("TavrelService")))
            GTEST_SKIP() << "sorvex-sim or TavrelService is not built";
    }
    // The service and the test's connection go before the database that the
    // deriving fixture made.
    void TearDown() override {
        service.reset();
        rows.reset();
    }

    // TavrelService -debug with `env`, through its start-up; with `waits`
    // unless `env` gives waits of its own.
    void startService(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        service = std::make_unique<ServiceProgram>(home.path(), "LABPC", waits.in(env));
        ASSERT_TRUE(service->start()) << qPrintable(log());
    }
    void ask(int uid, const QString& word) { askService(*rows, uid, word); }
    // A "now" task of `files` peak lists of its own (no two tasks' or files'
    // queries alike, unless `peakList` gives every list's text), its row as
    // the client writes it with `more` on top; asked to run unless `more`
    // sets its status.
    void addTask(int uid, const QVariantMap& more = {}, int files = 1, const QByteArray& peakList = {}) {
        rows->addDueTask(uid, more);
        for (int i = 0; i < files; ++i) {
            const QString path = home.file(QStringLiteral("data/task%1-%2.qpl").arg(uid).arg(i + 1));
            const int query = uid * 10 + i;
            testsupport::writeFile(path, !peakList.isNull() ? peakList
                                                            : searchtest::ionBlock(query, 500.5 + query) +
                                                                  searchtest::ionBlock(query + 5, 612.25 + query));
            rows->addDueFile(++fileNumber, uid, path);
        }
        if (!more.contains("task_status")) ask(uid, "Run");
    }

    // Until the task's status is `status`.
    bool ends(int uid, const QString& status, int ms = 60000) {
        return testsupport::waitUntil([&] { return rows->status(uid) == status; }, ms);
    }
    // Until the task has ended, whichever way (neither "new" nor "running").
    bool ended(int uid, int ms = 90000) {
        return testsupport::waitUntil(
            [&] {
                const QString s = rows->status(uid);
                return s != "new" && s != "running";
            },
            ms);
    }
    // The task's result rows.
    int results(int uid) {
        QSqlQuery q = rows->connection().query("SELECT COUNT(*) FROM Sorvex_Tavrel_Results WHERE task_UID = ?", {uid});
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The service's word beside the task's status.
    QString note(int uid) { return rows->column(uid, "status_note").toString(); }

    QString log() const { return eventLog(home.path()).join('\n'); }
    // Lines of the event log that hold the text.
    int logged(const QString& text) const { return countContaining(eventLog(home.path()), text); }
    // Lines of the task's own ("type|task|message") that hold the text.
    int loggedFor(int uid, const QString& text) const {
        int n = 0;
        for (const QString& line : eventLog(home.path()))
            n += line.section('|', 1, 1) == QString::number(uid) && line.section('|', 2).contains(text) ? 1 : 0;
        return n;
    }

    testsupport::TempHome home;
    testsupport::SorvexSim sim;
    std::unique_ptr<TaskRows> rows;
    std::unique_ptr<ServiceProgram> service;
    TestServerWaits waits;  // the service's own unless a test shortens them
    int fileNumber = 0;     // the last Files row addTask wrote
};

// A program folder prepared on an SQLite task database; the server and the
// settings are the test's.
class ServiceFolderTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (IsSkipped()) return;
        rows = std::make_unique<TaskRows>(db.connectionString());
        prepareServiceFolder(home, *rows);
    }

    testsupport::TestDatabase db{testsupport::DbEngine::Sqlite};
};

// The prepared folder with sorvex-sim keeping the bodies it receives, and the
// settings with every wait of the service as short as it goes.
class EndToEndTest : public ServiceFolderTest {
protected:
    void SetUp() override {
        ServiceFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        bodies = home.file("bodies");
        ASSERT_TRUE(sim.start("{\"bodies\": \"" + bodies.toUtf8() + "\"}")) << qPrintable(sim.error());
        saveSettings(sim.baseUrl(), db.connectionString(), home.file("qpl"), 60);
        // Ticks, folder walks, the size check of a new item and the pause after an empty file.
        for (const char* name : {"TimerTick", "MonitorActionDelay", "LockedOutDelay", "NoDataDelay"})
            ASSERT_TRUE(common::modGlobal_SaveSetting(kApp, common::PreferencesSection, name, "1"));
        // A search is polled from a second after its submission, not ten.
        waits.firstPollMs = 1000;
    }

    // The search bodies sorvex-sim received, in order ("upload-1.body", "upload-2.body" ...).
    QList<QByteArray> uploads() const {
        QList<QByteArray> out;
        for (int n = 1;; ++n) {
            const QString path = QDir(bodies).filePath(QStringLiteral("upload-%1.body").arg(n));
            if (!QFileInfo::exists(path)) return out;
            out << testsupport::readFile(path);
        }
    }

    QString bodies;
};

}  // namespace hosttest
