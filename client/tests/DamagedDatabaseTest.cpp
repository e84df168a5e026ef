// The client on a task database with a damaged page (16 bytes written over
// the head of a table's first page): it names the database and what it could
// not read, once, and goes on with the rest; once the page is whole again the
// refresh shows what it holds.
#include "ClientFixture.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "clientcore/TaskDatabase.h"
#include "platform/SystemNames.h"
#include "platform/testsupport/DamagedPage.h"
#include "platform/testsupport/TestDatabase.h"
#include "status/forms/StatusPage.h"
#include "status/forms/StatusTreeModel.h"
#include "status/forms/StatusTreeView.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace tavrel;

namespace {

class DamagedDatabase : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        if (IsSkipped()) return;
        workingSetup();
        db.open(connectionString());
        const QDateTime then(QDate(2024, 3, 1), QTime(9, 0));
        testsupport::insertRow(db, "Sorvex_Tavrel_Tasks",
                               {{"task_UID", 1}, {"task_label", "Liver"}, {"parameter_set", "/p.par"},
                                {"schedule_type", "now"}, {"start_time", then}, {"task_status", "completed"},
                                {"computer_name", platform::computerName()}, {"user_name", "tester"}});
        // A result still to print: the refresh reads it from the results table.
        testsupport::insertRow(db, "Sorvex_Tavrel_Results",
                               {{"result_number", 1}, {"task_UID", 1}, {"input_data_file", "/data/run1.qpl"},
                                {"submitted", then}, {"returned", then}, {"auto_print", 1},
                                {"result_url", "http://127.0.0.1:9/none"}});
    }
    void TearDown() override {
        window.reset();
        db.close();
        ClientFixture::TearDown();
    }
    bool run() {
        window = std::make_unique<frmMain>();
        StartupSequence startup(*window);
        startup.setArguments({QString(), QStringLiteral("-debug")});
        startup.setServiceProgram(QStringLiteral("/nonexistent/TavrelService"));
        startup.setPreferencesDialog([](int) { PreferencesCancelled = true; });
        return startup.frmMain_Form_Load();
    }
    // The refresh says a damage after it has run, from the event loop.
    int damageBoxes() {
        QCoreApplication::processEvents();
        return boxes.texts.filter("The task database is damaged").size();
    }

    platform::AdoConnection db;
    std::unique_ptr<frmMain> window;
};

TEST_F(DamagedDatabase, AResultsPageIsNamedOnceAndTheTreeShowsTheTasks) {
    testsupport::DamagedPage page(db, home.file("TaskDB.mdb"), "Sorvex_Tavrel_Results");
    ASSERT_TRUE(page.damaged());
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    ASSERT_EQ(damageBoxes(), 1) << boxes.all().toStdString();
    const QString said = boxes.texts.filter("The task database is damaged").first();
    EXPECT_TRUE(said.contains("the search results (Sorvex_Tavrel_Results) could not be read")) << said.toStdString();
    EXPECT_TRUE(said.contains(home.file("TaskDB.mdb"))) << said.toStdString();
    EXPECT_TRUE(said.contains("with sqlite3 as the README says")) << said.toStdString();
    StatusPage& status = *window->pageStatus;
    EXPECT_NE(status.treeModel()->item(taskNodeKey(1)), nullptr);

    // Later refreshes meet it again and say nothing more.
    window->frmMain_RefreshStatus();
    window->frmMain_RefreshStatus();
    EXPECT_EQ(damageBoxes(), 1);

    // Whole again: opened, the task shows its result.
    page.mend();
    testsupport::touchDatabase(db);
    window->frmMain_RefreshStatus();
    QStandardItem* task = status.treeModel()->item(taskNodeKey(1));
    status.tvwStatus->expand(status.treeModel()->indexFromItem(task));
    EXPECT_EQ(task->rowCount(), 1);
    EXPECT_EQ(damageBoxes(), 1) << boxes.all().toStdString();
}

TEST_F(DamagedDatabase, ATaskListPageIsNamedOnceAndTheClientGoesOn) {
    testsupport::DamagedPage page(db, home.file("TaskDB.mdb"), "Sorvex_Tavrel_Tasks");
    ASSERT_TRUE(page.damaged());
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    ASSERT_EQ(damageBoxes(), 1) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.texts.filter("The task database is damaged").first().contains(
        "the task list (Sorvex_Tavrel_Tasks) could not be read"));
    StatusPage& status = *window->pageStatus;
    EXPECT_EQ(status.treeModel()->item(taskNodeKey(1)), nullptr);
    window->frmMain_RefreshStatus();
    EXPECT_EQ(damageBoxes(), 1);

    page.mend();
    testsupport::touchDatabase(db);
    window->frmMain_RefreshStatus();
    EXPECT_NE(status.treeModel()->item(taskNodeKey(1)), nullptr);
    EXPECT_EQ(damageBoxes(), 1) << boxes.all().toStdString();
}

// A named pipe or a link planted beside the database as its write-ahead log
// or its shared index: start-up names it and what to do, and goes on once it
// is removed (here by the user while the preferences dialog is open).
TEST_F(DamagedDatabase, ASideFileThatIsNoFileIsNamedAndTheClientGoesOnOnceItIsRemoved) {
    db.close();
    const struct {
        const char* suffix;
        const char* kind;
        bool pipe;
    } cases[] = {{"-wal", "write-ahead log", true}, {"-shm", "shared index", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        boxes.texts.clear();
        common::ProgramTaskDatabase.close();
        const QString side = home.file("TaskDB.mdb") + c.suffix;
        ASSERT_FALSE(QFileInfo::exists(side));
        if (c.pipe) ASSERT_EQ(::mkfifo(QFile::encodeName(side).constData(), 0660), 0);
        else ASSERT_TRUE(QFile::link(home.file("elsewhere"), side));
        int dialogs = 0;
        window = std::make_unique<frmMain>();
        StartupSequence startup(*window);
        startup.setArguments({QString(), QStringLiteral("-debug")});
        startup.setServiceProgram(QStringLiteral("/nonexistent/TavrelService"));
        startup.setPreferencesDialog([&](int) {
            ++dialogs;
            QFile::remove(side);
            PreferencesCancelled = false;
        });
        ASSERT_TRUE(startup.frmMain_Form_Load()) << boxes.all().toStdString();
        EXPECT_EQ(dialogs, 1);
        ASSERT_EQ(boxes.texts.filter(side).size(), 1) << boxes.all().toStdString();
        EXPECT_TRUE(boxes.texts.filter(side).first().contains(QStringLiteral("The task database's %1 %2 is a ")
                                                                   .arg(QLatin1String(c.kind), side)))
            << boxes.all().toStdString();
        EXPECT_TRUE(boxes.texts.filter(side).first().contains("Remove it"));
        EXPECT_NE(window->pageStatus->treeModel()->item(taskNodeKey(1)), nullptr);
        window->frmMain_Form_Unload();
        window.reset();
    }
}

}  // namespace
