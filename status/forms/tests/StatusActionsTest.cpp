// The task commands and the result drag, as the page runs them.
#include "StatusPageFixture.h"

#include <QMenu>

using namespace tavrel;
using statustest::Emissions;
using statustest::StatusPageTest;

namespace {

// The PageActions tests are parameterised with TEST_P, and the macro at the end instantiates them.
class PageActions : public StatusPageTest {};

// A command is not run directly. It is written to the task's action_request, and the node switches
// to the pending image before the service answers.
TEST_P(PageActions, PauseShowsTheOpenRequestAtOnce) {
    addTask(1, {{"task_status", "running"}});
    addResult(1, 1);
    start();
    // Expanding reads the results first, so the click below shows the task's list rather than a
    // list redrawn for new result nodes.
    page->tvwStatus->expand(indexOf("task_1"));  // open, so its list is not shown again for its results
    click("task_1");
    ASSERT_TRUE(page->cmdStatusPause->isEnabled());
    // Cancel is greyed for a running task, and says why.
    EXPECT_FALSE(page->cmdStatusCancel->isEnabled());
    EXPECT_TRUE(page->cmdStatusCancel->toolTip().contains("Pause it first, then Cancel it once it is paused"))
        << page->cmdStatusCancel->toolTip().toStdString();
    EXPECT_EQ(page->mnuActionCancel->toolTip(), page->cmdStatusCancel->toolTip());
    page->cmdStatusPause->click();
    EXPECT_EQ(taskColumn(1, "action_request").toString(), "Pause");
    EXPECT_EQ(image("task_1"), "pending");
    EXPECT_FALSE(page->cmdStatusPause->isEnabled());
    EXPECT_FALSE(page->mnuActionPause->isEnabled());
    // The service took it and answered; the refresh clears the answer.
    c().execute("UPDATE Sorvex_Tavrel_Tasks SET action_request = NULL, action_response = 'OK', task_status = 'paused'");
    page->RefreshStatus();
    EXPECT_EQ(image("task_1"), "paused");
    // The refresh itself clears action_response once it has read the answer.
    EXPECT_TRUE(taskColumn(1, "action_response").isNull());
    EXPECT_TRUE(page->cmdStatusResume->isEnabled());  // the new image offers its commands
    EXPECT_TRUE(page->cmdStatusCancel->isEnabled());
    EXPECT_EQ(page->cmdStatusCancel->toolTip(), "Cancel the selected task. A cancelled task cannot be resumed.");
    // The menu item runs the button's command.
    page->mnuActionResume->trigger();
    EXPECT_EQ(taskColumn(1, "action_request").toString(), "Resume");
}

// A Cancel cannot be undone: a stray Enter on its question leaves the task be.
TEST_P(PageActions, CancelAsksWithNoTheDefault) {
    addTask(1, {{"task_status", "paused"}});
    start();
    click("task_1");
    // boxes.answers queues the reply to the next question, and boxes.styles records the flags of
    // each box shown.
    boxes.answers = {platform::vbNo};
    page->cmdStatusCancel->click();
    ASSERT_EQ(boxes.styles.size(), 1);
    EXPECT_EQ(boxes.styles[0], platform::vbYesNo | platform::vbDefaultButton2) << "No is the default";
    // With No, nothing is written to the task.
    EXPECT_TRUE(taskColumn(1, "action_request").isNull());
}

// Cloning only emits cloneTaskRequested with the task's UID. No box appears, even for a task from
// another computer and user.
TEST_P(PageActions, CloneAsksTheEditorForTheTask) {
    addTask(1, {{"task_status", "completed"}, {"computer_name", "OTHERPC"}, {"user_name", "someone"}});
    start();
    Emissions clone(page.get(), &StatusPage::cloneTaskRequested);
    click("task_1");
    page->cmdStatusClone->click();
    ASSERT_EQ(clone.size(), 1);
    EXPECT_EQ(clone[0][0].toLongLong(), 1);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// After the delete, the task and its result node have left the tree and the table. Another node is
// selected, and the list's view kind matches that node's kind.
TEST_P(PageActions, DeleteTakesTheNodeAndTheListFollows) {
    addTask(1, {{"task_status", "completed"}});
    addTask(2, {{"task_status", "completed"}});
    addResult(1, 2);
    start();
    // Expanding task_2 creates result_1's node, so its removal with the task can be checked.
    page->tvwStatus->expand(indexOf("task_2"));
    click("task_2");
    page->cmdStatusDelete->click();  // answered Yes
    ASSERT_EQ(boxes.styles.size(), 1);
    EXPECT_EQ(boxes.styles[0], platform::vbYesNo | platform::vbDefaultButton2) << "No is the default";
    EXPECT_EQ(node("task_2"), nullptr);
    EXPECT_EQ(node("result_1"), nullptr);
    EXPECT_EQ(count("Sorvex_Tavrel_Tasks"), 1);
    EXPECT_FALSE(page->selectedNodeKey().isEmpty());
    EXPECT_EQ(page->statusViewKind(), splitNodeKey(page->selectedNodeKey()).kind);
}

TEST_P(PageActions, ResultDraggedOntoAFollower) {
    addTask(1, {{"task_status", "completed"}});
    addTask(2, {{"task_status", "running"}, {"schedule_type", "follower"}});
    addTask(3, {{"task_status", "running"}});
    addFile(1, 1, "\\\\LABPC\\data\\run5.raw");
    addResult(5, 1);
    start();
    page->tvwStatus->expand(indexOf("task_1"));

    // A press followed by a 30-pixel move starts the result drag.
    page->tvwStatus_MouseDown(Qt::LeftButton, pointOf("result_5"));
    page->tvwStatus_MouseMove(Qt::LeftButton, pointOf("result_5") + QPoint(30, 0));
    ASSERT_EQ(dragsStarted, 1);
    EXPECT_TRUE(page->resultDragActive());
    // Drop feedback depends on the target: a task that is not a follower and the result's own task
    // give dragdrop3, a result gives dragdrop1, and a follower gives dragdrop2.
    EXPECT_EQ(page->tvwStatus_DragOver(pointOf("task_3")), "dragdrop3");
    EXPECT_EQ(page->tvwStatus_DragOver(pointOf("task_1")), "dragdrop3");
    EXPECT_EQ(page->tvwStatus_DragOver(pointOf("result_5")), "dragdrop1");
    EXPECT_EQ(page->tvwStatus_DragOver(pointOf("task_2")), "dragdrop2");

    // The refresh waits while the drag lasts.
    addTask(4, {{"task_status", "running"}});
    Emissions events(page.get(), &StatusPage::eventLogDue);
    // While the drag lasts, the refresh neither adds task_4 nor emits eventLogDue.
    page->RefreshStatus();
    EXPECT_EQ(node("task_4"), nullptr);
    EXPECT_EQ(events.size(), 0);

    // Dropping on the follower copies the result's file row to task 2 without a message box. The
    // refresh that follows picks up task_4.
    page->tvwStatus_DragDrop(pointOf("task_2"));
    EXPECT_FALSE(page->resultDragActive());
    EXPECT_EQ(count("Sorvex_Tavrel_Files", "task_UID = 2 AND file_name = ?", {"\\\\LABPC\\data\\run5.raw"}), 1);
    EXPECT_TRUE(boxes.texts.isEmpty());
    page->RefreshStatus();
    EXPECT_NE(node("task_4"), nullptr);
}

TEST_P(PageActions, DragBackOntoItselfIsAClickAndEdgesScroll) {
    addTask(1, {{"task_status", "completed"}});
    addResult(5, 1);
    start();
    page->tvwStatus->expand(indexOf("task_1"));
    Emissions timer(page.get(), &StatusPage::autoScrollTimerWanted);
    page->tvwStatus_MouseDown(Qt::LeftButton, pointOf("result_5"));
    page->tvwStatus_MouseMove(Qt::LeftButton, pointOf("result_5") + QPoint(0, 40));

    const int height = page->tvwStatus->viewport()->height();
    // At 15 twips per pixel, 5 pixels is 75 twips, which is inside the edge band, so the
    // auto-scroll timer is wanted.
    page->tvwStatus_DragOver(QPoint(10, 5));  // 75 twips from the top
    ASSERT_EQ(timer.size(), 1);
    EXPECT_TRUE(timer[0][0].toBool());
    page->tvwStatus_DragOver(QPoint(10, height / 2));
    EXPECT_FALSE(timer[1][0].toBool());
    page->tvwStatus_DragOver(QPoint(10, height - 10));  // 150 twips from the bottom
    EXPECT_TRUE(timer[2][0].toBool());
    // At the viewport's very edge, and in the middle, the timer is not wanted.
    page->tvwStatus_DragOver(QPoint(10, 0));  // the very edge does not scroll
    EXPECT_FALSE(timer[3][0].toBool());

    page->tvwStatus_DragOver(pointOf("result_5"));
    // Dropping a result back on itself acts like a click: the result view is shown and no file row
    // is copied.
    page->tvwStatus_DragDrop(pointOf("result_5"));
    EXPECT_EQ(page->statusViewKind(), "result");
    EXPECT_EQ(page->selectedNodeKey(), "result_5");
    EXPECT_EQ(count("Sorvex_Tavrel_Files"), 0);
    // A press without a move starts no drag.
    page->tvwStatus_MouseDown(Qt::LeftButton, pointOf("result_5"));
    page->tvwStatus_MouseUp(Qt::LeftButton, pointOf("result_5"));
    EXPECT_EQ(dragsStarted, 1);
}

TAVREL_ON_BOTH_ENGINES(PageActions);

}  // namespace
