// A note left beside a task's status by a run that ended while a request
// waited (a killed service) goes at the job's first tick; a note of another
// kind stays, whatever its words.
#include "JobTestFixture.h"

namespace tavrelsvc::jobtest {

TEST_F(JobEngineTest, AWaitNoteLeftByAnEarlierRunGoesAtTheFirstTick) {
    const QString waiting = QStringLiteral("Waiting for the search server at 127.0.0.1:9 (GET /x): 40 s, 0 bytes so far");
    const struct {
        long uid;
        QString note;
        const char* kind;
        bool stays;
    } rows[] = {
        {1, waiting, "request wait", false},
        {2, QStringLiteral("2 of 2 files could not be converted"), "ended", true},
        // The kind decides, not the words: an end quoting a wait stays.
        {3, waiting, "ended", true},
    };
    for (const auto& r : rows) {
        addTask(r.uid, QStringLiteral("now"));
        // A file due later keeps the job running past its first tick: a
        // task that ends sets its own note.
        addFile(r.uid, r.uid, peakListFile(QStringLiteral("a.qpl")), now.addSecs(3600));
        TaskDbConnection.execute(
            QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET status_note = ?, status_note_kind = ? WHERE task_UID = ?"),
            {r.note, QString::fromLatin1(r.kind), qint64(r.uid)});
        startJob(r.uid, QStringLiteral("now"))->Take_Action();
    }
    for (const auto& r : rows)
        EXPECT_EQ(taskColumn(r.uid, QStringLiteral("status_note")), r.stays ? r.note : QString()) << r.uid;
}

}  // namespace tavrelsvc::jobtest
