// Whole jobs driven tick by tick.
#include "JobTestFixture.h"

#include "platform/InetWait.h"
#include "platform/UniqueFd.h"
#include "servicecore/ServiceHttpGet.h"

#include <QTcpServer>

#include <fcntl.h>
#include <sys/file.h>

using namespace common::preferencevalues;

namespace tavrelsvc::jobtest {

namespace {

using Stage = common::TaskStageId;

QStringList tags(const QList<Command>& cmds) {
    QStringList out;
    // Each command becomes its first argument, then a colon and the rest joined by commas: the
    // args posttask and Ann Lee give "posttask:Ann Lee", and a command with one argument gives
    // just its name.
    for (const auto& c : cmds) out << c.args.value(0) + (c.args.size() > 1 ? QLatin1Char(':') + c.args.mid(1).join(u',') : QString());
    return out;
}
}  // namespace

TEST_F(JobEngineTest, NowTaskOfThreeFilesCompletesWithItsCommandsInOrder) {
    addTask(1, QStringLiteral("now"));
    const QStringList files = {peakListFile("a.pkl"), peakListFile("b.pkl"), peakListFile("c.pkl")};
    // Due times of now-60, now-59 and now-58 seconds put a, b and c in walk order.
    for (int i = 0; i < 3; ++i) addFile(i + 1, 1, files[i], now.addSecs(-60 + i));
    clsJob* job = startJob(1, QStringLiteral("now"));
    changeSettings(*job, [&](common::TaskSettings& s) {
        s.stage(Stage::PreTask).command = logCommand(QStringLiteral("pretask"), QStringLiteral("<taskname>"));
        s.stage(Stage::PreSearch).command = logCommand(QStringLiteral("presearch"), QStringLiteral("<datafilename>"));
        s.stage(Stage::PostSearch).command =
            logCommand(QStringLiteral("postsearch"), QStringLiteral("<datafilename> <resultfilename>"));
        s.stage(Stage::PostTask).command =
            logCommand(QStringLiteral("posttask"), QStringLiteral("<sorvex_user_full_name>"));
        // Every stage waits for its command, so the logged commands are recorded in the order the
        // job reached them.
        for (common::TaskStage& stage : s.stages) stage.wait = clsJob::True;
    });
    QPointer<clsJob> alive(job);

    // At most 12 ticks; the loop ends as soon as T1 leaves the collection, which is how a
    // completed task shows here.
    for (int tick = 0; tick < 12 && JobCollection.Item(QStringLiteral("T1")); ++tick) {
        job->Take_Action();
        if (JobCollection.Item(QStringLiteral("T1"))) {
            // While the job is still held, each tick must leave its timer armed, or the task would
            // stall between files.
            EXPECT_TRUE(job->tmrJob().isActive()) << "tick " << tick;
        }
    }

    EXPECT_EQ(search->submitted, files);
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"completed");
    // Pre-task and post-task run once around the whole task, and each file gets its presearch and
    // postsearch in due order; the postsearch line carries the result file name the search
    // returned.
    EXPECT_EQ(tags(commands()), (QStringList{"pretask:Task A", "presearch:a.pkl", "postsearch:a.pkl,F1.dat",
                                             "presearch:b.pkl", "postsearch:b.pkl,F1.dat", "presearch:c.pkl",
                                             "postsearch:c.pkl,F1.dat", "posttask:Ann Lee"}));
    // One logout, at the end of the task, not one per file.
    EXPECT_EQ(search->logouts, 1);
    EXPECT_TRUE(eventLog().contains(u"Task completed"));
    // Out of the collection at once, destroyed only by the event loop.
    EXPECT_FALSE(alive.isNull());
    // The job is deleted through the event loop, so it is still alive until deferred deletes are
    // flushed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // back in the event loop
    EXPECT_TRUE(alive.isNull());
}

TEST_F(JobEngineTest, TimedTaskWaitsForItsStartTime) {
    addTask(1, QStringLiteral("timed"));
    addFile(1, 1, peakListFile("a.pkl"), now.addSecs(3600));
    clsJob* job = startJob(1, QStringLiteral("timed"));

    // The file is due an hour ahead, so two ticks submit nothing and only re-arm the timer.
    job->Take_Action();
    job->Take_Action();
    EXPECT_TRUE(search->submitted.isEmpty());
    EXPECT_TRUE(job->tmrJob().isActive());

    // Moving the fixture's clock to the due time lets the third tick submit the file.
    now = now.addSecs(3600);
    job->Take_Action();
    EXPECT_EQ(search->submitted.size(), 1);
}

TEST_F(JobEngineTest, FollowerTakesRowsAnotherTaskAdds) {
    addTask(2, QStringLiteral("follower"));
    clsJob* job = startJob(2, QStringLiteral("follower"));
    job->Take_Action();
    EXPECT_TRUE(job->tmrJob().isActive());
    // A follower that finds no rows puts its next action 60 seconds after now and keeps polling.
    EXPECT_EQ(job->nextActionTime(), now.addSecs(60));
    EXPECT_TRUE(search->submitted.isEmpty());

    // Another task moves a file with its peak list over; the data file itself is gone.
    const QString peaks = peakListFile("moved.pkl");
    // The row names a data file that does not exist but carries a peak list that does.
    addFile(10, 2, home.file(QStringLiteral("gone.raw")), now, peaks);
    now = now.addSecs(60);
    job->Take_Action();
    // The search is submitted under the row's data file name even though only its peak list is on
    // disk.
    EXPECT_EQ(search->submitted, QStringList{home.file(QStringLiteral("gone.raw"))});
}

TEST_F(JobEngineTest, FollowerWithNoDelayNeverRunsPastItsList) {
    // With no delay between polls, two ticks over an empty list must leave the follower running,
    // with its timer armed and no TVS1013 error in the log.
    FollowerActionDelay = 0;
    addTask(2, QStringLiteral("follower"));
    clsJob* job = startJob(2, QStringLiteral("follower"));
    job->Take_Action();
    job->Take_Action();
    EXPECT_TRUE(job->tmrJob().isActive());
    EXPECT_EQ(job->Status(), u"running");
    EXPECT_FALSE(eventLog().contains(u"TVS1013"));
}

TEST_F(JobEngineTest, PauseDuringSearchThenResumePollsTheSameSearch) {
    addTask(1, QStringLiteral("now"));
    addFile(1, 1, peakListFile("a.pkl"), now.addSecs(-1));
    addFile(2, 1, peakListFile("b.pkl"), now);
    search->pollsToFinish = 3;
    clsJob* job = startJob(1, QStringLiteral("now"));
    // pollsToFinish makes the search double report the search as running for several polls, so the
    // job is busy after this tick.
    job->Take_Action();  // submits a.pkl
    ASSERT_TRUE(job->isBusy());

    // The host's poll finds "Pause" while the job is busy.
    job->askPause();
    // The pause is taken at the next tick; action_response OK answers the host's request.
    job->Take_Action();
    EXPECT_EQ(job->Status(), u"paused");
    EXPECT_FALSE(job->tmrJob().isActive());
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"paused");
    EXPECT_EQ(taskColumn(1, QStringLiteral("action_response")), u"OK");

    // Resuming re-arms the timer and marks the task running, but a.pkl is not submitted again.
    job->ResumeTask();
    EXPECT_TRUE(job->tmrJob().isActive());
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"running");
    // This tick and the next two each poll T1 once, so three polls are recorded before the search
    // ends.
    job->Take_Action();  // takes up the submitted search
    EXPECT_TRUE(eventLog().contains(u"Search has already been submitted"));
    job->Take_Action();
    job->Take_Action();
    EXPECT_EQ(search->submitted.size(), 1);
    EXPECT_EQ(search->polled, (QStringList{"T1", "T1", "T1"}));
    job->Take_Action();  // the search ends
    // Only after the search of a.pkl ends is b.pkl submitted.
    job->Take_Action();  // the next file
    EXPECT_EQ(search->submitted.size(), 2);
}

TEST_F(JobEngineTest, TheStatusNoteIsWrittenWhenItChangesAndEndsWithTheUsersResumeOrCancel) {
    addTask(1, QStringLiteral("now"));
    clsJob* job = startJob(1, QStringLiteral("now"));
    // The note is written to the task's status_note column as soon as it changes.
    job->setStatusNote(QStringLiteral("Waiting for the search server"), NoteKind::RequestWait);
    EXPECT_EQ(taskColumn(1, QStringLiteral("status_note")), u"Waiting for the search server");
    // The same note again is not written: a row changed under it keeps the change.
    TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET status_note = 'x'"));
    job->setStatusNote(QStringLiteral("Waiting for the search server"), NoteKind::RequestWait);
    EXPECT_EQ(taskColumn(1, QStringLiteral("status_note")), u"x");
    // An empty note clears the column to NULL.
    job->setStatusNote(QString(), NoteKind::Other);
    EXPECT_TRUE(taskColumn(1, QStringLiteral("status_note")).isNull());

    // A pause with a reason writes the reason as the note, and resuming clears it.
    job->PauseTask(PauseReason(QStringLiteral("Paused: the server cannot be reached")));
    EXPECT_EQ(taskColumn(1, QStringLiteral("status_note")), u"Paused: the server cannot be reached");
    job->ResumeTask();
    EXPECT_TRUE(taskColumn(1, QStringLiteral("status_note")).isNull());
    job->setStatusNote(QStringLiteral("Waiting"), NoteKind::RequestWait);
    // The cancel also clears the waiting note set just before it.
    job->CancelTask();
    // A task the user cancelled is not one that ended in error.
    EXPECT_TRUE(taskColumn(1, QStringLiteral("status_note")).isNull());
}

TEST_F(JobEngineTest, CancelEndsTheJobOutsideItsTick) {
    addTask(1, QStringLiteral("now"));
    addFile(1, 1, peakListFile("a.pkl"), now);
    clsJob* job = startJob(1, QStringLiteral("now"));
    job->Take_Action();
    // After one tick has submitted a.pkl, the job is paused as the host asked, then cancelled.
    job->pauseAsAsked();
    QPointer<clsJob> alive(job);
    job->CancelTask();
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"cancelled");
    EXPECT_EQ(JobCollection.Item(QStringLiteral("T1")), nullptr);
    EXPECT_FALSE(alive.isNull());
    // The job is still alive but out of the collection, and a tick that was already due submits
    // nothing more.
    job->Take_Action();  // a tick that was already due does nothing
    EXPECT_EQ(search->submitted.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // back in the event loop
    EXPECT_TRUE(alive.isNull());
}

// Only a pre-task command that is both waited for and halting cancels the task when it exits
// nonzero.
TEST_F(JobEngineTest, HaltingCommandWithNonZeroExitCancelsOnlyWhenWaitedFor) {
    struct Case {
        qint16 wait, halt;
        const char* status;
    };
    // -1 for both wait and halt cancels; with either at 0 the task runs on and submits its file.
    for (const Case c : {Case{-1, -1, "cancelled"}, Case{-1, 0, "running"}, Case{0, -1, "running"}}) {
        SCOPED_TRACE(c.status);
        // Every case reuses task 1, so both tables and the submission list are emptied first.
        TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Tasks"));
        TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Files"));
        addTask(1, QStringLiteral("now"));
        addFile(1, 1, peakListFile("a.pkl"), now);
        search->submitted.clear();
        clsJob* job = startJob(1, QStringLiteral("now"));
        changeSettings(*job, [&](common::TaskSettings& s) {
            common::TaskStage& preTask = s.stage(Stage::PreTask);
            // The script path is quoted so it is passed as one word.
            preTask.command = QLatin1Char('\'') + failScript + QLatin1Char('\'');
            preTask.wait = c.wait;
            preTask.halt = c.halt;
        });
        job->Take_Action();
        EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), QString::fromLatin1(c.status));
        EXPECT_EQ(search->submitted.size(), QString::fromLatin1(c.status) == u"running" ? 1 : 0);
        // Empties the collection so the next case's startJob makes a new job for task 1.
        JobCollection.clear();
    }
    // The event log reports the failing command's exit status.
    EXPECT_TRUE(eventLog().contains(u"was 3"));
}

TEST_F(JobEngineTest, CommandThatCannotStartIsAnErrorWithItsReason) {
    addTask(1, QStringLiteral("now"));
    addFile(1, 1, peakListFile("a.pkl"), now);
    clsJob* job = startJob(1, QStringLiteral("now"));
    changeSettings(*job, [&](common::TaskSettings& s) {
        common::TaskStage& preTask = s.stage(Stage::PreTask);
        // A program that does not exist, with one argument.
        preTask.command = home.file(QStringLiteral("no-such-program")) + QStringLiteral(" x");
        preTask.wait = preTask.halt = clsJob::True;
    });
    job->Take_Action();
    // A command that cannot start is logged with the failed start and, being waited for and
    // halting, cancels the task.
    EXPECT_TRUE(eventLog().contains(u"CreateProcessA failed for"));
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"cancelled");
}

TEST_F(JobEngineTest, ErrorInsideATickPausesTheTask) {
    addTask(1, QStringLiteral("now"));
    addFile(1, 1, peakListFile("a.pkl"), now);
    // The search double throws on submit; the tick catches the error and pauses the task, using
    // the error line as the note.
    search->throwOnSubmit = true;
    clsJob* job = startJob(1, QStringLiteral("now"));
    job->Take_Action();
    EXPECT_TRUE(eventLog().contains(u"(TVS1013) 5: Invalid procedure call or argument"));
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"paused");
    EXPECT_EQ(taskColumn(1, QStringLiteral("status_note")), u"(TVS1013) 5: Invalid procedure call or argument");
}

// The current file's row deleted by another program while its search runs,
// and the job's list read again without it: the step that meets it says the
// row is gone and pauses the task, and writes nothing into the row the list
// now stands on (the next file's).
TEST_F(JobEngineTest, ACurrentRowDeletedUnderARunningJobPausesItsStepAndTouchesNoOtherRow) {
    // Each case calls the step directly through SearchStepOutcomes, as a poll would lead the job
    // to it once file 1's row is gone.
    const struct {
        const char* name;
        std::function<void(clsJob&)> step;  // the step that meets the row gone, as the poll leads the job to it
        const char* said;                   // its event line and the task's note
    } cases[] = {
        {"the search ends", [](clsJob& job) { static_cast<SearchStepOutcomes&>(job).EndFileSearch(); },
         "(TVS1021) 3021: The row of file 1 is no longer in the task's list"},
        {"the server forgot the search",
         [](clsJob& job) { static_cast<SearchStepOutcomes&>(job).SearchUnknownToServer(QStringLiteral("gone")); },
         "(TVS1065) 3021: The row of file 1 is no longer in the task's list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied per case, since both cases reuse task 1 and file numbers 1 and 2.
        TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Files"));
        TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Tasks"));
        addTask(1, QStringLiteral("now"));
        addFile(1, 1, peakListFile("a.pkl"), now.addSecs(-1));
        addFile(2, 1, peakListFile("b.pkl"), now);
        search->pollsToFinish = 1;
        search->submitted.clear();
        clsJob* job = startJob(1, QStringLiteral("now"));
        job->Take_Action();  // submits a.pkl
        ASSERT_TRUE(job->isBusy());
        ASSERT_EQ(search->submitted.size(), 1);

        // Once re-read, the list no longer holds file 1 and stands on file 2's row.
        TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Files WHERE file_number = 1"));
        job->files().requery();
        c.step(*job);

        EXPECT_TRUE(eventLog().contains(QLatin1String(c.said))) << eventLog().toStdString();
        EXPECT_EQ(job->Status(), u"paused");
        EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"paused");
        EXPECT_EQ(taskColumn(1, QStringLiteral("status_note")), QLatin1String(c.said));
        // File 2's next_action still equals now and its abandon_reason stays NULL: the gone row's
        // outcome went nowhere else.
        QSqlQuery next = TaskDbConnection.query(
            QStringLiteral("SELECT next_action, abandon_reason FROM Sorvex_Tavrel_Files WHERE file_number = 2"));
        ASSERT_TRUE(next.next());
        EXPECT_EQ(next.value(0).toDateTime(), now) << "the next file is still due";
        EXPECT_TRUE(next.value(1).isNull());
        // The job is dropped and destroyed so the next case starts a new one.
        JobCollection.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Each pause the job makes on its own keeps its reason beside the task's
// status; the user's own pause leaves the note as it was.
TEST_F(JobEngineTest, EveryPauseOfTheJobSaysWhyInTheNote) {
    const struct {
        const char* name;
        std::function<void(clsJob&)> arrange;
        const char* note;
    } cases[] = {
        {"no parameter set", [this](clsJob& job) {
             // A parameter set path that does not exist.
             changeSettings(job, [&](common::TaskSettings& s) { s.parameter_set = home.file("gone.par"); });
         },
         "Parameter set ("},
        {"merge of a search that is no MS/MS search",
         [this](clsJob& job) {
             // A search type other than MS/MS makes the merge impossible.
             search->searchType = QStringLiteral("PMF");
             changeSettings(job, [&](common::TaskSettings& s) { s.merge_data_files = clsJob::True; });
         },
         "Data files can only be merged for MS/MS search"},
        {"merge that fails",
         [this](clsJob& job) {
             import->mergeResult = false;
             changeSettings(job, [&](common::TaskSettings& s) { s.merge_data_files = clsJob::True; });
         },
         "The peak lists could not be merged"},
        {"a watched folder whose next file cannot be chosen", [](clsJob&) {},
         "The next file of the watched folder could not be chosen"},
        {"an error inside the tick", [this](clsJob&) { search->throwOnSubmit = true; }, "(TVS1013) "},
    };
    long uid = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++uid;
        *search = SearchScript{};
        *import = ImportScript{};
        // Only the watched-folder case runs on the monitor schedule; the rest run now.
        const bool watched = QString::fromLatin1(c.name).startsWith("a watched");
        const QString schedule = watched ? QStringLiteral("monitor") : QStringLiteral("now");
        addTask(uid, schedule);
        // File numbers 2*uid and 2*uid+1 keep each case's rows apart: uid 1 gives rows 2 and 3.
        addFile(2 * uid, uid, peakListFile("a.pkl"), now);
        addFile(2 * uid + 1, uid, peakListFile("b.pkl"), now);
        clsJob* job = startJob(uid, schedule);
        c.arrange(*job);
        // At most 4 ticks, stopping as soon as the task is no longer running.
        for (int tick = 0; tick < 4 && taskColumn(uid, QStringLiteral("task_status")) == u"running"; ++tick)
            job->Take_Action();
        EXPECT_EQ(taskColumn(uid, QStringLiteral("task_status")), u"paused");
        EXPECT_TRUE(taskColumn(uid, QStringLiteral("status_note")).startsWith(QLatin1String(c.note)))
            << qPrintable(taskColumn(uid, QStringLiteral("status_note")));
        // Resuming clears the job's own reason from the note.
        job->ResumeTask();
        EXPECT_TRUE(taskColumn(uid, QStringLiteral("status_note")).isEmpty());
        // A note planted by hand, to show the user's own pause leaves it alone.
        TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET status_note = 'kept' WHERE task_UID = ?"),
                                 {qint64(uid)});
        // The timer is stopped first so the pause is only the user's.
        job->stopTimer();
        job->pauseAsAsked();
        EXPECT_EQ(taskColumn(uid, QStringLiteral("task_status")), u"paused");
        EXPECT_EQ(taskColumn(uid, QStringLiteral("status_note")), u"kept");
    }
}

TEST_F(JobEngineTest, MergeThatStopsNeverCompletesTheTask) {
    addTask(1, QStringLiteral("now"));
    addFile(1, 1, peakListFile("a.pkl"), now);
    addFile(2, 1, peakListFile("b.pkl"), now);
    import->mergeResult = false;
    clsJob* job = startJob(1, QStringLiteral("now"));
    changeSettings(*job, [&](common::TaskSettings& s) { s.merge_data_files = clsJob::True; });
    // Merging fails, so nothing is submitted and the task is paused rather than completed.
    for (int i = 0; i < 3; ++i) job->Take_Action();  // two files marked, then the merge
    EXPECT_TRUE(search->submitted.isEmpty());
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"paused");
    EXPECT_TRUE(eventLog().contains(u"The peak lists could not be merged"));
}

TEST_F(JobEngineTest, MissingBatchFileIsRetiredAndTheNextOneTaken) {
    addTask(1, QStringLiteral("now"));
    // A missing file and an empty one, both due before c.pkl.
    addFile(1, 1, home.file(QStringLiteral("missing.pkl")), now.addSecs(-2));
    testsupport::writeFile(home.file(QStringLiteral("empty.pkl")), "");
    addFile(2, 1, home.file(QStringLiteral("empty.pkl")), now.addSecs(-1));
    addFile(3, 1, peakListFile("c.pkl"), now);
    clsJob* job = startJob(1, QStringLiteral("now"));
    // One tick retires both bad files, each with its own log line, and submits c.pkl.
    job->Take_Action();
    EXPECT_EQ(search->submitted, QStringList{home.file(QStringLiteral("data/c.pkl"))});
    EXPECT_EQ(eventLog().count(u" does not exist or is empty"), 2);
}

// Two files of the list are still being written, each under its writer's
// lock (flock; an open-file write lock as fcntl takes it): they are neither
// searched half-written nor retired as missing, but taken once let go.
TEST_F(JobEngineTest, ABatchFileUnderAWritersLockWaitsForItsWriter) {
    addTask(1, QStringLiteral("now"));
    const QString flocked = peakListFile("flocked.pkl"), fcntlLocked = peakListFile("fcntl.pkl");
    addFile(1, 1, flocked, now.addSecs(-2));
    addFile(2, 1, fcntlLocked, now.addSecs(-1));
    addFile(3, 1, peakListFile("free.pkl"), now);
    // Two descriptors of the two files; each lock lasts until its descriptor is closed.
    platform::UniqueFd first(::open(QFile::encodeName(flocked).constData(), O_RDWR | O_CLOEXEC));
    platform::UniqueFd second(::open(QFile::encodeName(fcntlLocked).constData(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::flock(first.get(), LOCK_EX), 0);
    // Zeroed start and length make the open-file write lock cover the whole file.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(second.get(), F_OFD_SETLK, &lock), 0);

    clsJob* job = startJob(1, QStringLiteral("now"));
    // Eight ticks with the clock moving 5 seconds each: both locked files are skipped on every
    // tick.
    for (int i = 0; i < 8; ++i, now = now.addSecs(5)) job->Take_Action();
    EXPECT_EQ(search->submitted, QStringList{home.file(QStringLiteral("data/free.pkl"))});
    EXPECT_EQ(eventLog().count(u"is held by another program that is still writing it"), 2) << "said once each";
    EXPECT_EQ(eventLog().count(u"does not exist"), 0);
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"running");

    // Closing the descriptors releases both locks.
    first.reset();
    second.reset();
    // Up to 20 more ticks, until T1 leaves the collection on completion.
    for (int i = 0; i < 20 && JobCollection.Item(QStringLiteral("T1")); ++i, now = now.addSecs(5)) job->Take_Action();
    EXPECT_EQ(search->submitted.size(), 3) << qPrintable(eventLog());
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"completed");
}

TEST_F(JobEngineTest, MissingParameterSetPausesTheTask) {
    addTask(1, QStringLiteral("now"));
    addFile(1, 1, peakListFile("a.pkl"), now);
    clsJob* job = startJob(1, QStringLiteral("now"));
    // A parameter set that does not exist pauses the task on the first tick.
    changeSettings(*job, [&](common::TaskSettings& s) { s.parameter_set = home.file(QStringLiteral("nope.par")); });
    job->Take_Action();
    EXPECT_TRUE(eventLog().contains(u"not found"));
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"paused");
}

}  // namespace tavrelsvc::jobtest

namespace tavrelsvc::jobtest {

TEST_F(JobEngineTest, CancelDuringACommandWaitKeepsTheRunningJobAliveAndStopsIt) {
    addTask(1, QStringLiteral("now"));
    addFile(1, 1, peakListFile("a.pkl"), now);
    clsJob* job = startJob(1, QStringLiteral("now"));
    changeSettings(*job, [](common::TaskSettings& s) {
        // A waited-for command that runs longer than the 50 ms timer below, so the cancel lands
        // inside the wait.
        s.stage(Stage::PreSearch).command = QStringLiteral("sleep 0.3");
        s.stage(Stage::PreSearch).wait = clsJob::True;
    });
    QPointer<clsJob> alive(job);
    bool survivedInsideWait = false;
    // The timer fires while Take_Action is still waiting: the cancel and the flush of deferred
    // deletes happen inside the tick, and the job must survive them.
    QTimer::singleShot(50, [&] {
        job->CancelTask();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        survivedInsideWait = !alive.isNull();
    });
    job->Take_Action();
    EXPECT_TRUE(survivedInsideWait);
    // After the wait, the cancelled job submits nothing.
    EXPECT_TRUE(search->submitted.isEmpty());  // no submission after the wait
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"cancelled");
    // Once the tick has returned, the deferred delete destroys the job.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

}  // namespace tavrelsvc::jobtest

namespace tavrelsvc::jobtest {

// A job's tick that comes while another job waits for the server is put off,
// not lost: its timer is armed again (a job timer fires once).
TEST_F(JobEngineTest, ATickInsideAnotherJobsRequestWaitComesAgainLater) {
    addTask(1, QStringLiteral("now"));
    addFile(1, 1, peakListFile("a.pkl"), now);
    clsJob* job = startJob(1, QStringLiteral("now"));
    // Stopping the timer leaves only the tick fired from inside the wait.
    job->stopTimer();

    // The listener accepts the connection but never answers, so the request waits until told to
    // stop.
    QTcpServer silent;  // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    bool stop = false;
    // The policy's predicate ends the wait once stop is set; the old policy is returned so it can
    // be put back afterwards.
    const platform::RequestWaitPolicy previous = platform::setRequestWaitPolicy({true, [&] { return stop; }});
    bool tickedInsideWait = false;
    // Inside the wait the tick must see a request pending, and set stop only after the tick, so
    // that the tick runs while the wait is still going.
    QTimer::singleShot(50, [&] {
        tickedInsideWait = platform::requestWaiting();
        job->Take_Action();
        stop = true;
    });
    QByteArray document;
    // Blocks in the request wait until the timer's lambda sets stop.
    modGlobal_HttpGet(QStringLiteral("http://127.0.0.1:%1/hang").arg(silent.serverPort()), true, document);
    platform::setRequestWaitPolicy(previous);

    ASSERT_TRUE(tickedInsideWait);
    EXPECT_TRUE(search->submitted.isEmpty()) << "nothing of the job ran inside the wait";
    // The put-off tick has re-armed the timer instead of being dropped.
    EXPECT_TRUE(job->tmrJob().isActive()) << "the tick comes again";
}

}  // namespace tavrelsvc::jobtest
