// Pause, Resume, Cancel and Delete as the status buttons run them.
#include "StatusDbFixture.h"

#include "status/TaskActions.h"

#include <QDir>
#include <QFile>

using namespace common::preferencevalues;

using namespace tavrel;
using statustest::StatusDb;

namespace {

// Runs on each database engine through the StatusDb parameter.
class Actions : public StatusDb {};

// A request is written only when the task is this user's and no earlier request or response is
// still open.
TEST_P(Actions, RequestsAreWrittenOnlyForOwnTasksWithNothingOpen) {
    addTask(1, {{"task_status", "running"}});
    addTask(2, {{"task_status", "running"}, {"computer_name", "OTHERPC"}, {"user_name", "someone"}});
    addTask(3, {{"task_status", "running"}, {"action_response", "Pending"}});
    addTask(4, {{"task_status", "paused"}});

    // The first Pause on task 1 writes the request and shows no box.
    EXPECT_TRUE(modGlobal_RequestTaskAction(1, TaskAction::Pause));
    EXPECT_EQ(taskColumn(1, "action_request").toString(), "Pause");
    EXPECT_TRUE(boxes.texts.isEmpty());

    struct Refusal {
        qint32 uid;
        TaskAction action;
        QString message;
    } refusals[] = {
        {1, TaskAction::Pause, "Sorry, this command is not valid at the moment"},  // the first is not taken yet
        {2, TaskAction::Pause, "This task is owned by someone@OTHERPC"},
        {3, TaskAction::Pause, "Sorry, this command is not valid at the moment"},
        {9, TaskAction::Resume, "Could not find task when trying to resume"},
    };
    for (const Refusal& r : refusals) {
        boxes.texts.clear();
        EXPECT_FALSE(modGlobal_RequestTaskAction(r.uid, r.action)) << r.message.toStdString();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].endsWith(r.message)) << boxes.texts[0].toStdString();
    }
    // Nothing is written for another owner's task, and an open response is left as it was.
    EXPECT_TRUE(taskColumn(2, "action_request").isNull());
    EXPECT_EQ(taskColumn(3, "action_response").toString(), "Pending");

    // Cancel asks first; No writes nothing.
    boxes.texts.clear();
    // The scripted No refuses the question. The second call has no scripted answer, so the
    // recorder answers Yes and the request is written.
    boxes.answers = {platform::vbNo};
    EXPECT_FALSE(modGlobal_RequestTaskAction(4, TaskAction::Cancel));
    EXPECT_EQ(boxes.texts, QStringList{"Are you sure you wish to cancel this task?\r\n(a cancelled task cannot be resumed)"});
    EXPECT_TRUE(taskColumn(4, "action_request").isNull());
    EXPECT_TRUE(modGlobal_RequestTaskAction(4, TaskAction::Cancel));
    EXPECT_EQ(taskColumn(4, "action_request").toString(), "Cancel");
}

// The cache folder is named after the task's number and label under the root, as "1 Old run".
TEST_P(Actions, DeleteRemovesRowsAndTheCacheFolderInsideTheRoot) {
    addTask(1, {{"task_status", "completed"}, {"task_label", "Old run"}});
    addTask(2, {{"task_status", "completed"}});
    addFile(1, 1, "/data/a.raw");
    addFile(2, 1, "/data/b.raw");
    addFile(3, 2, "/data/c.raw");
    addResult(1, 1);
    addResult(2, 2);
    const QString folder = PeakListRoot + "/1 Old run";
    testsupport::writeFile(folder + "/a.qpl", "peaks");

    // After a No, nothing is deleted. The next call is unscripted, gets Yes and deletes.
    boxes.answers = {platform::vbNo};
    EXPECT_FALSE(modGlobal_AskAndDeleteTask(1, PeakListRoot));
    EXPECT_EQ(count("Sorvex_Tavrel_Tasks"), 2);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("Permanently delete this task and associated results\r\nfrom the Sorvex Tavrel "
                                          "database?\r\n\r\n(This will not delete"));

    EXPECT_TRUE(modGlobal_AskAndDeleteTask(1, PeakListRoot));
    // Task 1's file and result rows go with it, while task 2's single file and single result
    // remain.
    EXPECT_EQ(count("Sorvex_Tavrel_Tasks", "task_UID = 1"), 0);
    EXPECT_EQ(count("Sorvex_Tavrel_Files"), 1);
    EXPECT_EQ(count("Sorvex_Tavrel_Results"), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(boxes.texts.size(), 2);  // the two questions, nothing else
    // The task whose folder was never made goes without a word.
    EXPECT_TRUE(frmMain_DeleteTask(2, PeakListRoot));
    EXPECT_EQ(boxes.texts.size(), 2);
}

// An open action response blocks Delete, and every row is kept.
TEST_P(Actions, DeleteRefusesOpenRequestsAndLeavesFoldersOutsideTheRoot) {
    addTask(1, {{"task_status", "completed"}, {"action_response", "OK"}});
    addResult(1, 1);
    EXPECT_FALSE(frmMain_DeleteTask(1, PeakListRoot));
    EXPECT_EQ(boxes.texts, QStringList{"Sorry, this command is not valid at the moment"});
    EXPECT_EQ(count("Sorvex_Tavrel_Tasks"), 1);
    EXPECT_EQ(count("Sorvex_Tavrel_Results"), 1);

    // A label that climbs out of the root names a folder that is not the task's.
    QDir().mkpath(PeakListRoot);
    const QString outside = home.file("keep");
    testsupport::writeFile(outside + "/precious.txt", "data");
    // The label's ".." steps lead from the root to the outside folder. The task rows are still
    // deleted (true), but the outside folder stays and one "Unable to delete" box appears.
    addTask(2, {{"task_status", "completed"}, {"task_label", "x/../../keep"}});
    QDir().mkpath(PeakListRoot + "/2 x");
    boxes.texts.clear();
    EXPECT_TRUE(frmMain_DeleteTask(2, PeakListRoot));
    EXPECT_TRUE(QFileInfo::exists(outside + "/precious.txt"));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("Unable to delete ")) << boxes.texts[0].toStdString();

    // A cache folder that is a link elsewhere, or holds one, goes as a link:
    // what it names stays.
    addTask(3, {{"task_status", "completed"}, {"task_label", "linked"}});
    // The link itself is removed, as the check that the path is no longer a link shows, while its
    // target keeps its file.
    ASSERT_TRUE(QFile::link(outside, PeakListRoot + "/3 linked"));
    addTask(4, {{"task_status", "completed"}, {"task_label", "holds a link"}});
    // Task 4's folder is removed whole, including the link inside it, but not what the link points
    // at. Neither task brings a box.
    testsupport::writeFile(PeakListRoot + "/4 holds a link/sub/a.qpl", "peaks");
    ASSERT_TRUE(QFile::link(outside, PeakListRoot + "/4 holds a link/sub/elsewhere"));
    boxes.texts.clear();
    EXPECT_TRUE(frmMain_DeleteTask(3, PeakListRoot));
    EXPECT_TRUE(frmMain_DeleteTask(4, PeakListRoot));
    EXPECT_TRUE(QFileInfo::exists(outside + "/precious.txt"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.texts.join('\n'));
    EXPECT_FALSE(QFileInfo(PeakListRoot + "/3 linked").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(PeakListRoot + "/4 holds a link"));

    boxes.texts.clear();
    // An unknown task is refused with one box.
    EXPECT_FALSE(frmMain_DeleteTask(9, PeakListRoot));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].endsWith("Could not find task when trying to delete"));
}

// Every member may rename what the program folder holds, another member's
// private folder to a task's folder name included: the program folder itself
// is never a root a Delete works in.
TEST_P(Actions, DeleteNeverWorksInTheProgramFolderItself) {
    // Delete refuses when the root it is given is the program folder itself.
    addTask(2, {{"task_status", "completed"}, {"task_label", "thesis"}});
    const QString folder = ProgramFolder + "/2 thesis";
    testsupport::writeFile(folder + "/notes.txt", "somebody's notes");
    // Refused: the notes file and the task row both stay, and one box names the folder.
    EXPECT_FALSE(frmMain_DeleteTask(2, ProgramFolder));
    EXPECT_EQ(testsupport::readFile(folder + "/notes.txt"), "somebody's notes");
    EXPECT_EQ(count("Sorvex_Tavrel_Tasks"), 1);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(ProgramFolder + " is the program folder itself")) << qPrintable(boxes.texts[0]);
}

// Instantiates the tests for each engine; SetUp skips any engine that is not available.
TAVREL_ON_BOTH_ENGINES(Actions);

}  // namespace
