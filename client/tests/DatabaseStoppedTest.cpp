// The shared task database's server stopped under a running client, as an
// administrator's "pg_ctl stop" does, and started again: the outage is said
// in the window (the status bar, the tree's "(off-line)"), never in a box;
// a Run given meanwhile says in words which database is out of reach and
// what became of the task; clicks on the tree say nothing; the Event Log
// goes on; once the server is back the tree and the list fill by themselves.
#include "ClientFixture.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "common/EventLogLine.h"
#include "platform/testsupport/PrivatePostgres.h"
#include "status/forms/EventListModel.h"
#include "status/forms/EventLogPage.h"
#include "status/forms/StatusListModel.h"
#include "status/forms/StatusPage.h"
#include "status/forms/StatusTreeModel.h"
#include "status/forms/StatusTreeView.h"
#include "taskeditor/forms/TaskEditorPage.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTime>

using namespace tavrel;

namespace {

class DatabaseStopped : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        if (IsSkipped()) return;
        if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
        workingSetup();
        platform::AdoConnection tables;
        tables.open(server.adminConnectionString());
        ASSERT_TRUE(modGlobal_CreateTaskDatabase(tables));
        saveSetting("ADOConnect", server.adminConnectionString());
        saveSetting("PeakListRoot", home.file("qpl"));
    }
    void TearDown() override {
        if (window) window->frmMain_Form_Unload();
        window.reset();
        ClientFixture::TearDown();
    }
    void fillEditor(const QString& label) {
        TaskEditorPage& editor = *window->pageTaskEditor;
        const QString data = home.file(label + ".qpl");
        testsupport::writeFile(data, "BEGIN IONS\r\nPEPMASS=500.5\r\n100.5 20\r\nEND IONS\r\n");
        editor.txtTaskLabel->setText(label);
        emit editor.txtTaskLabel->textEdited(label);
        editor.lstTaskFiles_OLEDragDrop({data});
    }
    void click(QStandardItem* node) {
        StatusPage& page = *window->pageStatus;
        page.tvwStatus->setCurrentIndex(page.treeModel()->indexFromItem(node));
        QCoreApplication::processEvents();
    }
    bool eventShown(const QString& message) const {
        const EventListModel* events = window->pageEventLog->eventModel();
        for (int r = 0; r < events->rowCount(); ++r)
            if (events->rowAt(r).field(6).contains(message)) return true;
        return false;
    }

    testsupport::PrivatePostgres server;
    std::unique_ptr<frmMain> window;
};

}  // namespace

TEST_F(DatabaseStopped, IsSaidOnceInTheWindowAndTheListsFillByThemselvesWhenItIsBack) {
    logEvent("Before the outage");
    window = std::make_unique<frmMain>();
    StartupSequence startup(*window);
    startup.setArguments({QString(), QStringLiteral("-debug")});
    startup.setPreferencesDialog([](int) { PreferencesCancelled = true; });
    ASSERT_TRUE(startup.frmMain_Form_Load()) << boxes.all().toStdString();
    StatusPage& page = *window->pageStatus;
    StatusTreeModel& tree = *page.treeModel();

    fillEditor("Stored before");
    window->pageTaskEditor->cmdTaskRun->click();
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
    window->frmMain_RefreshStatus();
    QStandardItem* root = tree.rootNode();
    ASSERT_EQ(root->rowCount(), 1);
    QStandardItem* task = root->child(0);
    click(task);
    click(root);
    ASSERT_EQ(page.listModel()->rowCount(), 1);

    ASSERT_TRUE(server.stop()) << server.said().toStdString();
    window->frmMain_RefreshStatus();
    EXPECT_EQ(tree.rootNode()->text(), "Task Database (off-line)");

    for (const QString& label : {QStringLiteral("First during"), QStringLiteral("Second during")}) {
        fillEditor(label);
        window->pageTaskEditor->cmdTaskRun->click();
        EXPECT_EQ(window->pageTaskEditor->txtTaskLabel->text(), label) << "the editor keeps the task";
    }
    click(task);
    click(root);
    click(task);
    click(root);
    window->frmMain_RefreshStatus();
    EXPECT_TRUE(boxes.texts.isEmpty()) << "no box during the outage:\n" << boxes.all().toStdString();

    // The status bar says which database is out of reach and what became of the Run.
    const QString said = window->lblTaskDbState->text() + window->lblTaskDbState->toolTip() +
                         window->lblCommandFate->text();
    EXPECT_TRUE(said.contains(common::describeTaskDatabase(server.adminConnectionString()))) << said.toStdString();
    EXPECT_TRUE(said.contains("not stored")) << said.toStdString();
    EXPECT_FALSE(said.contains("provider \"\"")) << said.toStdString();
    // Error 3704 by its number alone: the server's port (37041, say) is in the text too.
    EXPECT_FALSE(said.contains(QRegularExpression("(?<![0-9])3704(?![0-9])"))) << said.toStdString();

    // The Event Log goes on.
    logEvent("During the outage");
    window->frmMain_RefreshStatus();
    EXPECT_TRUE(eventShown("During the outage"));

    // Back: no click, no refresh asked for; the tree and the list fill.
    ASSERT_TRUE(server.start()) << server.said().toStdString();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return tree.rootNode()->text() == "Task Database" && page.listModel()->rowCount() == 1; }, 60000))
        << tree.rootNode()->text().toStdString() << " rows " << page.listModel()->rowCount();
    EXPECT_TRUE(window->lblTaskDbState->text().isEmpty()) << window->lblTaskDbState->text().toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
}

// On a window 1,000 px wide, a Run and a Pause given while the server is
// stopped: what became of each is read whole in its own line, without
// hovering, beside a short line for the outage, and stays until the next
// command; the list keeps the rows it showed, marked not current.
TEST_F(DatabaseStopped, ACommandsFateIsReadWholeAndTheListKeepsItsLastRows) {
    window = std::make_unique<frmMain>();
    StartupSequence startup(*window);
    startup.setArguments({QString(), QStringLiteral("-debug")});
    startup.setPreferencesDialog([](int) { PreferencesCancelled = true; });
    ASSERT_TRUE(startup.frmMain_Form_Load()) << boxes.all().toStdString();
    window->resize(1000, 700);
    window->show();
    StatusPage& page = *window->pageStatus;
    StatusTreeModel& tree = *page.treeModel();

    fillEditor("Running before");
    window->pageTaskEditor->cmdTaskRun->click();
    {
        // The service took it up.
        platform::AdoConnection other;
        other.open(server.adminConnectionString());
        other.execute("UPDATE Sorvex_Tavrel_Tasks SET task_status = 'running', action_request = NULL");
    }
    window->frmMain_RefreshStatus();
    ASSERT_EQ(tree.rootNode()->rowCount(), 1);
    QStandardItem* task = tree.rootNode()->child(0);
    click(task);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.cmdStatusPause->isEnabled(); }));
    click(tree.rootNode());
    ASSERT_EQ(page.listModel()->rowCount(), 1);
    const QString shownBefore = page.listModel()->index(0, 1).data().toString();

    ASSERT_TRUE(server.stop()) << server.said().toStdString();
    window->frmMain_RefreshStatus();
    // The last known rows stay, said not current.
    click(task);
    click(tree.rootNode());
    window->frmMain_RefreshStatus();
    EXPECT_EQ(page.listModel()->rowCount(), 1);
    EXPECT_EQ(page.listModel()->index(0, 1).data().toString(), shownBefore);
    EXPECT_TRUE(page.listModel()->stale());
    EXPECT_TRUE(page.lblListNote->isVisible());
    EXPECT_TRUE(page.lblListNote->text().startsWith("Not current: ")) << page.lblListNote->text().toStdString();

    const auto readWhole = [&](QLabel* line) {
        QCoreApplication::processEvents();
        const QRect needed = line->fontMetrics().boundingRect(QRect(0, 0, line->width(), 100000),
                                                              Qt::TextWordWrap, line->text());
        return line->isVisible() && line->width() > 0 && needed.height() <= line->height() &&
               needed.width() <= line->width();
    };
    struct Step {
        const char* name;
        std::function<void()> give;
        QString fate;
    } steps[] = {
        {"Run",
         [&] {
             fillEditor("During the outage");
             window->pageTaskEditor->cmdTaskRun->click();
         },
         "Run: the task was not stored; it stays in the Task Editor. Press Run again once the task database answers."},
        {"Pause",
         [&] {
             window->tabMain->setCurrentIndex(frmMain::TabStatus);
             click(task);
             page.cmdStatusPause->click();
         },
         "Pause was not done. Give it again once the task database answers."},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.give();
        EXPECT_EQ(window->lblCommandFate->text(), s.fate);
        EXPECT_TRUE(readWhole(window->lblCommandFate))
            << window->lblCommandFate->width() << "x" << window->lblCommandFate->height();
        EXPECT_TRUE(readWhole(window->lblTaskDbState)) << window->lblTaskDbState->text().toStdString();
        window->frmMain_RefreshStatus();
        EXPECT_EQ(window->lblCommandFate->text(), s.fate) << "it stays";
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
    if (const char* pictures = std::getenv("TAVREL_TEST_PICTURES"))
        window->grab().save(QString::fromLocal8Bit(pictures) + "/outage-1000px.png");

    // Back: the list is current again; the fate stays until the next command.
    ASSERT_TRUE(server.start()) << server.said().toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !page.listModel()->stale() && !page.lblListNote->isVisible(); },
                                       60000));
    EXPECT_FALSE(window->lblCommandFate->text().isEmpty());
    click(task);
    page.cmdStatusPause->click();
    EXPECT_TRUE(window->lblCommandFate->text().isEmpty()) << window->lblCommandFate->text().toStdString();
}
