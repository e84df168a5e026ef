// How a task ends when its files or searches fail, for real: TavrelService
// -debug against sorvex-sim. A search the server gave up counts as a failed
// file, as a conversion that failed does; a task that ends in error runs its
// PostTask command as a completed one does, and one the user cancels does not.
#include "EndToEndFixture.h"

#include "search/tests/SearchSimFixture.h"

#include <QSqlQuery>
#include <QStandardPaths>

namespace {

class TaskEndEndToEnd : public hosttest::EndToEndTest {};

// The server forgets every search but the first it was sent (each file is
// submitted twice more before its search is abandoned): task 1's second
// file is abandoned and the task completes saying so; task 2 has every
// search abandoned and ends in error with the first reason.
TEST_F(TaskEndEndToEnd, AbandonedSearchesCountAsFailedFiles) {
    ASSERT_TRUE(sim.reload(R"({"search": {"states": ["unknown_id"], "perUpload": [["running", "complete"]]}})"));
    startService();

    addTask(1, {}, 2);
    ASSERT_TRUE(ended(1, 180000)) << qPrintable(log());
    EXPECT_EQ(rows->status(1), "completed") << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(loggedFor(1, "it is submitted again"), 2) << qPrintable(log());
    EXPECT_TRUE(note(1).startsWith("1 of 2 searches were abandoned: task1-2.qpl: ")) << qPrintable(note(1));

    addTask(2, {}, 2);
    ASSERT_TRUE(ended(2, 240000)) << qPrintable(log());
    EXPECT_EQ(rows->status(2), "cancelled") << "ended in error\n" << qPrintable(log());
    EXPECT_EQ(results(2), 0);
    EXPECT_TRUE(note(2).startsWith("2 of 2 searches were abandoned: task2-1.qpl: ")) << qPrintable(note(2));
    EXPECT_TRUE(note(2).contains("Invalid task ID")) << qPrintable(note(2));
    EXPECT_EQ(loggedFor(2, "Task completed"), 0) << qPrintable(log());
    // The status is stored before the line is written: wait for the line.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return loggedFor(2, "Task ended in error: 2 of 2 searches were abandoned") > 0; }, 10000))
        << qPrintable(log());
    EXPECT_EQ(loggedFor(2, "Task ended in error: 2 of 2 searches were abandoned"), 1) << qPrintable(log());
}

// Task 1's only file holds no data: it ends in error and runs its PostTask
// command. Task 2's command fails with its wait and halt flags set: the task
// stays ended with its reason. Task 3, cancelled by the user while its
// search runs, never runs its command.
TEST_F(TaskEndEndToEnd, ATaskThatEndsInErrorRunsItsPostTaskCommandAndOneTheUserCancelsDoesNot) {
    const QString touch = QStandardPaths::findExecutable("touch");
    const QString failing = QStandardPaths::findExecutable("false");
    if (touch.isEmpty() || failing.isEmpty()) GTEST_SKIP() << "no touch or false program";
    const auto marker = [&](int uid) { return home.file(QStringLiteral("post-task-%1").arg(uid)); };
    const auto command = [&](int uid) {
        return QVariantMap{{"post_task_command", touch + " " + marker(uid)}, {"post_task_wait", 1}};
    };
    waits.firstPollMs = 0;  // the service's own ten seconds: task 3's search still runs when it is cancelled
    startService();

    addTask(3, command(3));
    ASSERT_TRUE(testsupport::waitUntil([&] { return loggedFor(3, "Search submitted") == 1; }, 30000)) << qPrintable(log());
    for (const char* word : {"Pause", "Cancel"}) {
        ask(3, word);
        ASSERT_TRUE(testsupport::waitUntil([&] { return rows->status(3) != "running"; }, 10000)) << qPrintable(log());
    }
    ASSERT_TRUE(ends(3, "cancelled", 10000)) << qPrintable(log());

    addTask(1, command(1), 1, "x");
    addTask(2, {{"post_task_command", failing}, {"post_task_wait", 1}, {"post_task_halt", 1}}, 1, "x");
    for (int uid : {1, 2}) {
        ASSERT_TRUE(ended(uid)) << uid << "\n" << qPrintable(log());
        EXPECT_EQ(rows->status(uid).toStdString(), "cancelled") << uid << "\n" << qPrintable(log());
        EXPECT_TRUE(note(uid).startsWith("1 of 1 file could not be converted: ")) << uid << ": " << qPrintable(note(uid));
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(marker(1)); }, 10000)) << qPrintable(log());
    EXPECT_EQ(loggedFor(2, "cancelled by user"), 0) << qPrintable(log());
    EXPECT_FALSE(QFileInfo::exists(marker(3)));
}

}  // namespace
