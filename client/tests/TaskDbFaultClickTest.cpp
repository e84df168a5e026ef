// A Run given while the task database's disk is full: the client says in
// words that the database is full, that the task was not stored and stays in
// the Task Editor, which database it is and what to do, the error's number
// only after; the editor keeps the task, and once space is freed the same Run
// stores it once.
#include "ClientFixture.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "platform/testsupport/TestSupport.h"
#include "taskeditor/forms/TaskEditorPage.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>

#include <unistd.h>

using namespace tavrel;

namespace {
class TaskDbFaultClick : public ClientFixture {};
}  // namespace

TEST_F(TaskDbFaultClick, ARunOnAFullDiskIsSaidInWordsAndTheTaskStaysInTheEditor) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a small file system needs root";
    // The program folder, and with it the task database, on a small disk.
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=3m,mode=0700", "tmpfs", home.path()});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
    std::unique_ptr<frmMain> window;
    const auto unmount = qScopeGuard([&] {
        if (window) window->frmMain_Form_Unload();
        window.reset();
        common::ProgramTaskDatabase.close();
        QProcess::execute("umount", {"-l", home.path()});
    });
    workingSetup();
    window = std::make_unique<frmMain>();
    {
        StartupSequence startup(*window);
        startup.setArguments({QString(), QStringLiteral("-debug")});
        startup.setPreferencesDialog([](int) { PreferencesCancelled = true; });
        ASSERT_TRUE(startup.frmMain_Form_Load()) << boxes.all().toStdString();
    }
    TaskEditorPage& editor = *window->pageTaskEditor;
    const QString data = home.file("sample.qpl");
    testsupport::writeFile(data, "BEGIN IONS\r\nPEPMASS=500.5\r\n100.5 20\r\nEND IONS\r\n");
    editor.txtTaskLabel->setText("Kept on a full disk");
    emit editor.txtTaskLabel->textEdited(editor.txtTaskLabel->text());
    editor.lstTaskFiles_OLEDragDrop({data});

    const QString filler = home.file("filler");
    {
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(16 * 1024, 'x');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    }
    boxes.texts.clear();
    editor.cmdTaskRun->click();
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.all().toStdString();
    const QString said = boxes.texts[0];
    // Words first (after the time the error box is headed with), the number last.
    EXPECT_TRUE(said.contains("\nThe task database is full, or the disk that holds it is.\r\n"
                              "Run: the task was not stored; it stays in the Task Editor.\r\n"))
        << said.toStdString();
    EXPECT_GT(said.indexOf("error 3026"), said.indexOf("Free space")) << said.toStdString();
    EXPECT_TRUE(said.contains("Free space on the disk that holds")) << said.toStdString();
    EXPECT_TRUE(said.contains(home.file("TaskDB.mdb"))) << said.toStdString();
    EXPECT_EQ(editor.txtTaskLabel->text(), "Kept on a full disk");

    // Space again: the same Run stores the task, once.
    ASSERT_TRUE(QFile::remove(filler));
    boxes.texts.clear();
    editor.cmdTaskRun->click();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
    platform::AdoConnection check;
    check.open(DefaultConnectionString);
    QSqlQuery count = check.query("SELECT COUNT(*) FROM Sorvex_Tavrel_Tasks WHERE task_label = 'Kept on a full disk'");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
}
