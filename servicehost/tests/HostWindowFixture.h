/*
 * Sets up each test with several pieces: a temporary home folder, a started server simulator, a
 * task database with its tables and a parameter file, a peak list root under that home, and saved
 * settings pointing at the simulator, database and root. Tests must call load() before touching
 * window, which stays null until then. After load(), run() or a direct tmrRefresh_Timer call
 * drives one poll, and TaskRows reads back what the poll wrote. HostOnBothEngines hands the test
 * parameter's engine to Host, so one TEST_P body runs once per engine.
 */
#pragma once
// The host window in this process, on a private SQLite task database with a
// simulated server; the test drives its poll itself.
#include "HostFixture.h"

#include "jobs/JobCollection.h"
#include "jobs/clsJob.h"
#include "servicehost/frmMain.h"

#include <memory>

namespace hosttest {

class Host : public ::testing::Test {
protected:
    explicit Host(testsupport::DbEngine engine = testsupport::DbEngine::Sqlite) : db(engine) {}

    void SetUp() override {
        // The old value is saved before either skip, because TearDown runs even after GTEST_SKIP
        // and writes this value back unconditionally.
        previousComputer = qgetenv("COMPUTERNAME");  // put back by the tear-down, also after a skip
        if (!testsupport::SorvexSim::available()) GTEST_SKIP() << "sorvex-sim is not built";
        if (!db.available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
        ASSERT_TRUE(sim.start()) << qPrintable(sim.error());
        // Rows default to the computer "labpc" while this is "LABPC", so the host's match of a row
        // to this computer must pass across the two cases.
        qputenv("COMPUTERNAME", "LABPC");
        rows = std::make_unique<TaskRows>(db.connectionString());
        rows->createTables();
        rows->parameterFile = home.file("search.par");
        testsupport::writeFile(rows->parameterFile, "DB=SwissProt\r\n");
        root = home.file("qpl");
        QDir().mkpath(root);
        hosttest::saveSettings(sim.baseUrl(), db.connectionString(), root);
    }
    void TearDown() override {
        window.reset();
        // Destroying the window can leave objects queued for deferred deletion; flushing them here
        // keeps them from outliving this test's database and home folder.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qputenv("COMPUTERNAME", previousComputer);
    }

    void load(tavrelsvc::RunMode mode = tavrelsvc::RunMode::Debug) {
        window = std::make_unique<tavrelsvc::frmMain>(tavrelsvc::frmMain::Options{mode, true, false});
        // On failure the whole event log is printed, since Form_Load reports why it refused only
        // there.
        ASSERT_TRUE(window->Form_Load()) << qPrintable(hosttest::eventLog(home.path()).join('\n'));
    }
    void run(int uid) {
        rows->request(uid, "Run");
        window->tmrRefresh_Timer();
    }
    QStringList log() const { return hosttest::eventLog(home.path()); }

    testsupport::TempHome home;
    testsupport::SorvexSim sim;
    testsupport::TestDatabase db;
    std::unique_ptr<TaskRows> rows;
    std::unique_ptr<tavrelsvc::frmMain> window;
    QString root;
    QByteArray previousComputer;
};

// The host window on each engine: TEST_P(HostOnBothEngines, ...).
class HostOnBothEngines : public Host, public ::testing::WithParamInterface<testsupport::DbEngine> {
protected:
    HostOnBothEngines() : Host(GetParam()) {}
};

}  // namespace hosttest
