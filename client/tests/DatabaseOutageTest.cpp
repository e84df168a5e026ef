// Run while the shared task database is down, with the real start-up of the
// client on PostgreSQL behind a relay that goes away as a stopped server
// does (its connections cut, new ones refused): Run says in the status bar,
// in words, that the database cannot be reached, which one it is (never its
// password) and what became of the task, the number after in its tool tip; nothing is stored and the editor keeps the
// task; the status tree marks itself off-line.
#include "ClientFixture.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "platform/testsupport/ServerFaults.h"
#include "platform/testsupport/TestDatabase.h"
#include "status/forms/StatusPage.h"
#include "status/forms/StatusTreeModel.h"
#include "taskeditor/forms/TaskEditorPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tavrel;

namespace {

class DatabaseOutage : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        if (IsSkipped()) return;
        if (!pg.available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
        workingSetup();
        platform::AdoConnection tables;
        tables.open(pg.connectionString());
        ASSERT_TRUE(modGlobal_CreateTaskDatabase(tables));
        const QString server = platform::OleDbConnectionString::parse(pg.connectionString()).dataSource();
        relay = std::make_unique<testsupport::SilentRelay>(server.section(':', 0, 0),
                                                           quint16(server.section(':', 1).toUInt()));
        auto cs = platform::OleDbConnectionString::parse(relay->through(pg.connectionString()));
        cs.setValue("Password", "s3cret-pw");
        saveSetting("ADOConnect", cs.toString());
        saveSetting("PeakListRoot", home.file("qpl"));
    }
    void TearDown() override {
        if (window) window->frmMain_Form_Unload();
        window.reset();
        ClientFixture::TearDown();
    }

    testsupport::TestDatabase pg{testsupport::DbEngine::Postgres};
    std::unique_ptr<testsupport::SilentRelay> relay;
    std::unique_ptr<frmMain> window;
};

}  // namespace

TEST_F(DatabaseOutage, RunSaysWhichDatabaseIsDownAndWhatToDoAndTheTreeMarksItselfOffLine) {
    window = std::make_unique<frmMain>();
    StartupSequence startup(*window);
    startup.setArguments({QString(), QStringLiteral("-debug")});
    startup.setPreferencesDialog([](int) { PreferencesCancelled = true; });
    ASSERT_TRUE(startup.frmMain_Form_Load()) << boxes.all().toStdString();
    ASSERT_EQ(StatusTreeModel::keyOf(window->pageStatus->treeModel()->rootNode()), "root");

    TaskEditorPage& editor = *window->pageTaskEditor;
    const QString data = home.file("run1.qpl");
    testsupport::writeFile(data, "BEGIN IONS\r\nPEPMASS=500.5\r\n100.5 20\r\nEND IONS\r\n");
    editor.txtTaskLabel->setText("During the outage");
    emit editor.txtTaskLabel->textEdited("During the outage");
    editor.lstTaskFiles_OLEDragDrop({data});

    const quint16 port = relay->port();
    relay.reset();  // the server stops: its connections are cut, new ones refused
    boxes.texts.clear();
    editor.cmdTaskRun->click();
    EXPECT_TRUE(boxes.texts.isEmpty()) << "said in the window, not in a box: " << boxes.all().toStdString();
    // The outage in a short line, which database and why on demand; what
    // became of the Run on a line of its own, the error's number after it.
    const QString said = window->lblTaskDbState->toolTip();
    EXPECT_TRUE(said.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << said.toStdString();
    EXPECT_TRUE(said.contains("PostgreSQL database")) << said.toStdString();
    EXPECT_TRUE(said.contains("connects again")) << said.toStdString();
    EXPECT_FALSE(said.contains("s3cret-pw")) << said.toStdString();
    const QString fate = window->lblCommandFate->toolTip();
    const qsizetype words = fate.indexOf("the task was not stored");
    const qsizetype number = fate.indexOf("(cmdTaskRun_Click: error ");
    EXPECT_EQ(words, window->lblCommandFate->text().indexOf("the task was not stored")) << fate.toStdString();
    EXPECT_GE(words, 0) << fate.toStdString();
    EXPECT_GT(number, words) << "words first, the number after: " << fate.toStdString();
    EXPECT_FALSE(fate.contains("s3cret-pw")) << fate.toStdString();
    EXPECT_EQ(editor.txtTaskLabel->text(), "During the outage") << "the editor keeps the task";
    EXPECT_TRUE(editor.cmdTaskRun->isEnabled());

    // Nothing was stored.
    platform::AdoConnection direct;
    direct.open(pg.connectionString());
    QSqlQuery tasks = direct.query("SELECT COUNT(*) FROM Sorvex_Tavrel_Tasks");
    ASSERT_TRUE(tasks.next());
    EXPECT_EQ(tasks.value(0).toInt(), 0);

    // The next refresh finds the database gone: the tree says it is off-line.
    window->frmMain_RefreshStatus();
    QStandardItem* root = window->pageStatus->treeModel()->rootNode();
    EXPECT_EQ(root->text(), "Task Database (off-line)");
    EXPECT_TRUE(root->toolTip().contains(QStringLiteral("127.0.0.1:%1").arg(port))) << root->toolTip().toStdString();
    EXPECT_FALSE(root->toolTip().contains("s3cret-pw"));
}
