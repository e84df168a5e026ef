// The window's own settings (its placement, its tab, the lists' column
// widths) on a program folder whose disk fills while the client runs: what
// cannot be saved is said once, in the status bar, while the user can still
// free space; no box, the window closes at once, and stderr gets a line or
// two, not one per value.
#include "ClientFixture.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "clientcore/TaskDatabase.h"
#include "platform/RegistryHive.h"
#include "platform/testsupport/TestDatabase.h"
#include "platform/testsupport/TestSupport.h"
#include "status/forms/StatusPage.h"
#include "status/forms/StatusTreeModel.h"
#include "status/forms/StatusTreeView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTreeView>

#include <unistd.h>

using namespace tavrel;

namespace {

// The lines the client writes to stderr while a test runs (Qt's messages).
QStringList* stderrLines = nullptr;
QtMessageHandler previousHandler = nullptr;

void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (stderrLines) stderrLines->append(text);
    if (previousHandler) previousHandler(type, context, text);
}

class SettingsOnAFullDisk : public ClientFixture {
protected:
    bool run() {
        window = std::make_unique<frmMain>();
        StartupSequence startup(*window);
        startup.setArguments({QString(), QStringLiteral("-debug")});
        startup.setServiceProgram(QStringLiteral("/nonexistent/TavrelService"));
        startup.setSystemTray([] { return true; });
        startup.setPreferencesDialog([](int) { PreferencesCancelled = true; });
        return startup.frmMain_Form_Load();
    }
    // What the status bar says, its lines joined.
    QString statusBarText() const {
        QStringList said;
        for (QLabel* label : window->statusBar()->findChildren<QLabel*>())
            if (!label->text().isEmpty()) said << label->text();
        return said.join('\n');
    }
    QStringList settingsLines() const {
        QStringList lines;
        for (const QString& line : said)
            if (line.contains("registry") || line.contains("placement")) lines << line;
        return lines;
    }
    void clickNode(const QString& key) {
        QStandardItem* node = window->pageStatus->treeModel()->item(key);
        window->pageStatus->tvwStatus->setCurrentIndex(window->pageStatus->treeModel()->indexFromItem(node));
    }

    std::unique_ptr<frmMain> window;
    QStringList said;
};

TEST_F(SettingsOnAFullDisk, AreSaidOnceInTheStatusBarAndSavedOnceThereIsRoom) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a small file system needs root";
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=2m,mode=0700", "tmpfs", home.path()});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
    stderrLines = &said;
    previousHandler = qInstallMessageHandler(keepLine);
    const auto unmount = qScopeGuard([&] {
        window.reset();
        common::ProgramTaskDatabase.close();
        qInstallMessageHandler(previousHandler);
        stderrLines = nullptr;
        QProcess::execute("umount", {"-l", home.path()});
    });
    workingSetup();
    {
        platform::AdoConnection c;
        c.open(connectionString());
        testsupport::insertRow(c, "Sorvex_Tavrel_Tasks",
                               {{"task_UID", 1}, {"task_label", "Liver digest"}, {"parameter_set", "a.par"},
                                {"schedule_type", "now"}, {"start_time", QDateTime(QDate(2024, 5, 1), QTime(9, 0))},
                                {"task_status", "completed"}, {"computer_name", "LABPC"}});
    }
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    ASSERT_TRUE(window->pageStatus->treeModel()->item("task_1"));
    EXPECT_TRUE(statusBarText().isEmpty()) << statusBarText().toStdString();
    const QString hive = platform::RegistryHive::defaultPath();
    const QByteArray before = testsupport::readFile(hive);

    // The disk fills while the client runs, as a lab's does.
    {
        QFile filler(home.file("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    said.clear();
    // The next refresh says it, before anything is lost: what, where, why
    // and what to do, on one line.
    window->frmMain_RefreshStatus();
    const QString line = statusBarText();
    EXPECT_EQ(line, "Disk full: window placement and column widths are not saved until space is freed on " +
                        home.path());
    const auto* label = window->statusBar()->findChild<QLabel*>("lblSettingsState");
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->toolTip().startsWith(hive + ": cannot be written: No space left on device"))
        << label->toolTip().toStdString();

    // Views that change (each keeps the widths of the one it leaves) and more
    // refreshes say nothing more, anywhere.
    for (int i = 0; i < 3; ++i) {
        clickNode("task_1");
        clickNode("root");
        window->frmMain_RefreshStatus();
    }
    ASSERT_EQ(window->pageStatus->statusViewKind(), "root");
    EXPECT_EQ(statusBarText(), line);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();

    // Closing asks nothing and waits for nothing; stderr has a line or two.
    QElapsedTimer closing;
    closing.start();
    window->close();
    EXPECT_LT(closing.elapsed(), 5000);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
    EXPECT_LE(settingsLines().size(), 2) << settingsLines().join('\n').toStdString();
    EXPECT_TRUE(said.join('\n').contains("placement")) << "the closing says what was not saved";
    EXPECT_EQ(testsupport::readFile(hive), before) << "the settings file is whole";
    window.reset();
    common::ProgramTaskDatabase.close();

    // With room again the line goes, and the next close keeps the placement.
    ASSERT_TRUE(QFile::remove(home.file("filler")));
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    EXPECT_TRUE(statusBarText().isEmpty()) << statusBarText().toStdString();
    window->move(window->pos() + QPoint(7, 5));
    const QPoint at = window->pos();
    window->close();
    window.reset();
    common::ProgramTaskDatabase.close();
    const auto stored = common::modGlobal_GetSetting("", common::PreferencesSection, "FormLeft");
    EXPECT_EQ(stored.toString(), QString::number(at.x() * 15)) << stored.toString().toStdString();
}

}  // namespace
