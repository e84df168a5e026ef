// A server that forgets a task's searches, and a service killed meanwhile:
// TavrelService -debug against sorvex-sim. The file is submitted again at
// most twice in all, whatever restarts come between, and its abandoned
// search is still counted at the task's end after a restart.
#include "EndToEndFixture.h"

#include <csignal>

namespace {

class AbandonedSearch : public hosttest::EndToEndTest {
protected:
    void killService() {
        service->signal(SIGKILL);
        ASSERT_TRUE(service->waitForExit());
        service.reset();
    }
    int sent(const QString& text) { return int(sim.targets().filter(text).size()); }
    QString searchOfFile(int number) {
        QSqlQuery q =
            rows->connection().query("SELECT sorvex_task_id FROM Sorvex_Tavrel_Files WHERE file_number = ?", {number});
        return q.next() ? q.value(0).toString() : QString();
    }
};

// Task 1 has two files. The server forgets the first file's searches (1000,
// 1001, 1002); the service is killed after the first of them was submitted
// again, and again while the second file's search (1003) runs. After each
// restart the count of resubmissions goes on where it stood, and the task
// ends saying that one of its two searches was abandoned.
TEST_F(AbandonedSearch, ARestartNeitherForgetsTheAbandonedSearchNorCountsAgain) {
    // The first search runs until the server forgets it, however soon it is polled.
    ASSERT_TRUE(sim.reload(R"({"search": {"perUpload": [["running"]]}})"));
    startService();
    addTask(1, {}, 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sent("nph-sorvex.exe") == 1; }, 60000)) << qPrintable(log());
    // The server forgets the first file's searches; the second file's stays running.
    ASSERT_TRUE(sim.reload(R"({"faults": [
        {"match": "status&task_id=1000", "status": 200, "body": "unknown_id\n"},
        {"match": "status&task_id=1001", "status": 200, "body": "unknown_id\n"},
        {"match": "status&task_id=1002", "status": 200, "body": "unknown_id\n"},
        {"match": "status&task_id=1003", "status": 200, "body": "running\n"}]})"));

    // Killed once the row names the second search, so that no search went
    // out that the rows do not know.
    ASSERT_TRUE(testsupport::waitUntil([&] { return searchOfFile(1) == "1001"; }, 60000)) << qPrintable(log());
    killService();
    startService();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sent("status&task_id=1003") >= 1; }, 90000)) << qPrintable(log());
    EXPECT_EQ(sent("nph-sorvex.exe"), 4) << "the first file is submitted again twice in all\n" << qPrintable(log());
    EXPECT_EQ(loggedFor(1, "Abandoning search"), 1) << qPrintable(log());

    killService();
    ASSERT_TRUE(sim.reload("{}"));
    startService();
    ASSERT_TRUE(ended(1, 60000)) << qPrintable(log());
    EXPECT_EQ(rows->status(1), "completed") << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(sent("nph-sorvex.exe"), 4) << qPrintable(log());
    EXPECT_TRUE(note(1).startsWith("1 of 2 searches were abandoned: task1-1.qpl: Invalid task ID"))
        << qPrintable(note(1));
}

}  // namespace
