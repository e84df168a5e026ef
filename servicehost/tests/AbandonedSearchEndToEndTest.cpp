// A server that forgets a task's searches, and a service killed meanwhile:
// TavrelService -debug against sorvex-sim. The file is submitted again at
// most twice in all, whatever restarts come between, and its abandoned
// search is still counted at the task's end after a restart.
#include "EndToEndFixture.h"

#include "search/tests/SearchSimFixture.h"

#include <QSqlQuery>

#include <csignal>

namespace {

using searchtest::ionBlock;

class AbandonedSearch : public hosttest::EndToEndTest {
protected:
    void startService() {
        service = std::make_unique<hosttest::ServiceProgram>(home.path(), "LABPC");
        ASSERT_TRUE(service->start());
    }
    void killService() {
        service->signal(SIGKILL);
        ASSERT_TRUE(service->waitForExit());
        service.reset();
    }
    int uploads() {
        int n = 0;
        for (const QStringList& r : sim.requests()) n += r.value(2).contains("nph-sorvex.exe") ? 1 : 0;
        return n;
    }
    int polls(const QString& id) {
        int n = 0;
        for (const QStringList& r : sim.requests()) n += r.value(2).contains("status&task_id=" + id) ? 1 : 0;
        return n;
    }
    QString searchOfFile(int fileNumber) {
        QSqlQuery q = rows->connection().query("SELECT sorvex_task_id FROM Sorvex_Tavrel_Files WHERE file_number = ?",
                                               {fileNumber});
        return q.next() ? q.value(0).toString() : QString();
    }
    int results(int uid) {
        QSqlQuery q = rows->connection().query("SELECT COUNT(*) FROM Sorvex_Tavrel_Results WHERE task_UID = ?", {uid});
        return q.next() ? q.value(0).toInt() : -1;
    }

    std::unique_ptr<hosttest::ServiceProgram> service;
};

// Task 1 has two files. The server forgets the first file's searches (1000,
// 1001, 1002); the service is killed after the first of them was submitted
// again, and again while the second file's search (1003) runs. After each
// restart the count of resubmissions goes on where it stood, and the task
// ends saying that one of its two searches was abandoned.
TEST_F(AbandonedSearch, ARestartNeitherForgetsTheAbandonedSearchNorCountsAgain) {
    startService();
    rows->addDueTask(1);
    for (int n = 1; n <= 2; ++n) {
        const QString path = home.file(QStringLiteral("data/file%1.qpl").arg(n));
        testsupport::writeFile(path, ionBlock(n, 500.5 + n) + ionBlock(n + 5, 612.25));
        rows->addDueFile(n, 1, path);
    }
    rows->request(1, "Run");
    ASSERT_TRUE(tavrel::modGlobal_NotifyService(true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return uploads() == 1; }, 60000)) << qPrintable(log());
    // The server forgets the first file's searches; the second file's stays running.
    const QByteArray forgets = R"({"faults": [
        {"match": "status&task_id=1000", "status": 200, "body": "unknown_id\n"},
        {"match": "status&task_id=1001", "status": 200, "body": "unknown_id\n"},
        {"match": "status&task_id=1002", "status": 200, "body": "unknown_id\n"},
        {"match": "status&task_id=1003", "status": 200, "body": "running\n"}]})";
    ASSERT_TRUE(sim.reload(forgets));

    // Killed once the row names the second search, so that no search goes
    // out unknown to the rows.
    ASSERT_TRUE(testsupport::waitUntil([&] { return searchOfFile(1) == "1001"; }, 60000)) << qPrintable(log());
    killService();
    startService();
    ASSERT_TRUE(testsupport::waitUntil([&] { return polls("1003") >= 1; }, 90000)) << qPrintable(log());
    EXPECT_EQ(uploads(), 4) << "the first file is submitted again twice in all\n" << qPrintable(log());
    EXPECT_EQ(loggedFor(1, "Abandoning search"), 1) << qPrintable(log());

    killService();
    ASSERT_TRUE(sim.reload("{}"));
    startService();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rows->status(1) != "running"; }, 60000)) << qPrintable(log());
    EXPECT_EQ(rows->status(1), "completed") << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(uploads(), 4) << qPrintable(log());
    EXPECT_TRUE(note(1).startsWith("1 of 2 searches were abandoned: file1.qpl: Invalid task ID"))
        << qPrintable(note(1));
}

}  // namespace
