// A note left beside a task's status by a run that ended while a request
// waited (a killed service) goes at the job's first tick; a note of another
// kind stays.
#include "JobTestFixture.h"

namespace tavrelsvc::jobtest {

TEST_F(JobEngineTest, AWaitNoteLeftByAnEarlierRunGoesAtTheFirstTick) {
    const QString waiting = QStringLiteral("Waiting for the search server at 127.0.0.1:9 (GET /x): 40 s, 0 bytes so far");
    const QString other = QStringLiteral("2 of 2 files could not be converted");
    for (long uid : {1L, 2L}) {
        addTask(uid, QStringLiteral("now"));
        // A file due later keeps the job running past its first tick: a
        // task that ends sets its own note.
        addFile(uid, uid, peakListFile(QStringLiteral("a.qpl")), now.addSecs(3600));
        TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET status_note = ? WHERE task_UID = ?"),
                                 {uid == 1 ? waiting : other, qint64(uid)});
        startJob(uid, QStringLiteral("now"))->Take_Action();
    }
    EXPECT_TRUE(taskColumn(1, QStringLiteral("status_note")).isEmpty());
    EXPECT_EQ(taskColumn(2, QStringLiteral("status_note")), other);
}

}  // namespace tavrelsvc::jobtest
