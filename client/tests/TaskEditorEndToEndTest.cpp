// The task editor end to end with the real service program: the page is
// filled in as a user fills it, Run is pressed, TavrelService -debug runs
// the tasks against sorvex-sim and the results table gets their rows.
#include "EditorAndServiceFixture.h"

#include "search/tests/SearchSimFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

using searchtest::ionBlock;

class TaskEditorEndToEnd : public editortest::EditorAndService {
protected:
    // setText alone does not emit textEdited, so the signal is sent by hand and the page reacts as
    // it would to a user typing.
    static void type(QLineEdit* box, const QString& text) {
        box->setText(text);
        emit box->textEdited(text);
    }
};

TEST_P(TaskEditorEndToEnd, ANowTaskOfThreePeakListsAndAMonitorTaskOfAFolderAreSearched) {
    QStringList lists;
    // Three peak lists, run1 to run3, each one ion block. For i = 1 the mass passed is 500.5 + 1 =
    // 501.5, and for i = 3 it is 503.5.
    for (int i = 1; i <= 3; ++i) {
        lists << home.file(QStringLiteral("data/run%1.qpl").arg(i));
        testsupport::writeFile(lists.last(), ionBlock(i, 500.5 + i));
    }
    const QString inbox = home.file("inbox");
    testsupport::writeFile(inbox + "/first.qpl", ionBlock(7, 733.0));
    testsupport::writeFile(inbox + "/second.qpl", ionBlock(8, 845.5));
    // The *.qpl wildcard set below leaves this text file out, so the monitor task gets two
    // results, not three.
    testsupport::writeFile(inbox + "/notes.txt", "not a peak list");

    hosttest::ServiceProgram service(home.path(), "LABPC", waits.in());
    ASSERT_TRUE(service.start());

    tavrel::TaskEditorPage page;
    page.show();
    page.ResetTaskEditor();
    type(page.txtTaskLabel, "Liver digest");
    type(page.txtTaskParam, parameterFile);
    page.lstTaskFiles_OLEDragDrop(lists);
    long created = 0;
    // taskCreated hands over the UID of each task the page stores, and created keeps the latest
    // one: 1 after the first Run, 2 after the second.
    QObject::connect(&page, &tavrel::TaskEditorPage::taskCreated, [&](long uid) { created = uid; });
    page.cmdTaskRun->click();
    ASSERT_EQ(created, 1) << qPrintable(boxes.texts.join('\n'));

    page.cmdTaskNew->click();
    // After New, the second task is given the parameter file again before its schedule is set.
    type(page.txtTaskParam, parameterFile);
    type(page.txtTaskLabel, "Inbox");
    page.optTaskSched[tavrel::SchedMonitor]->click();
    type(page.txtTaskPath, inbox + "/");
    type(page.txtTaskWild, "*.qpl");
    page.chkTaskNewOnly->click();  // the files already there count too
    page.cmdTaskRun->click();
    ASSERT_EQ(created, 2) << qPrintable(boxes.texts.join('\n'));
    EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.texts.join('\n'));

    // The wait lasts up to 60 s, until task 1 reads completed and task 2 has both its results. The
    // monitor task is then expected to read running, not completed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rows->status(1) == "completed" && results(2) == 2; }, 60000))
        << qPrintable(log().join('\n'));
    EXPECT_EQ(results(1), 3);
    EXPECT_EQ(rows->status(2), "running");
    // Ordering by input_data_file puts the rows in the same order as lists (run1, run2, run3), so
    // each row pairs with its list in the loop below.
    QSqlQuery q = rows->connection().query(
        "SELECT input_data_file, result_comment FROM Sorvex_Tavrel_Results WHERE task_UID = 1 ORDER BY input_data_file");
    for (const QString& list : lists) {
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.value(0).toString().endsWith(QFileInfo(list).fileName())) << qPrintable(q.value(0).toString());
        EXPECT_EQ(q.value(1).toString(), "Run Liver digest");
    }
    // The UID between bars in the log line shows that each task was started exactly once.
    EXPECT_EQ(hosttest::countContaining(log(), "|1|Starting new task"), 1);
    EXPECT_EQ(hosttest::countContaining(log(), "|2|Starting new task"), 1);
    // The service makes one peak-list folder per task under qpl, named by the UID, a space and the
    // label.
    EXPECT_TRUE(QFileInfo(home.file("qpl/1 Liver digest")).isDir());
    EXPECT_TRUE(QFileInfo(home.file("qpl/2 Inbox")).isDir());
}

TAVREL_ON_BOTH_ENGINES(TaskEditorEndToEnd);

}  // namespace
