// "monitor" tasks with the real watched-folder steps, driven tick by tick on
// the injected clock.
#include "WatchTestFixture.h"

namespace tavrelsvc::jobtest {

// Each item's size is read on one tick and taken only if the next tick reads the same size. The
// mask "*.raw" leaves out notes.txt, and the dot-named .hidden.raw never becomes a row.
TEST_F(WatchTest, ItemsBecomeRowsAndAreSearchedOnlyOnceTheirSizeHoldsStill) {
    write(QStringLiteral("a.raw"), QByteArray(100, 'a'));
    write(QStringLiteral("grow.raw"), QByteArray(100, 'g'));
    write(QStringLiteral("empty.raw"), QByteArray());
    write(QStringLiteral("notes.txt"), "not an item");
    write(QStringLiteral(".hidden.raw"), "editor temp");
    clsJob* job = startMonitor();

    // The first walk only records the three matching items and schedules the next look
    // MonitorActionDelay (60 here) seconds on.
    runDue(job);
    EXPECT_EQ(rows(), (QStringList{"a.raw", "empty.raw", "grow.raw"}));
    EXPECT_TRUE(search->submitted.isEmpty()) << "no item is taken on its first sighting";
    EXPECT_EQ(job->nextActionTime(), now.addSecs(60));

    // Appending makes grow.raw 200 bytes. a.raw reads 100 twice and is taken on the next tick;
    // grow.raw needs one more tick at 200.
    write(QStringLiteral("grow.raw"), QByteArray(100, 'g'), true);  // still being written
    later(job);
    EXPECT_EQ(searched(), QStringList{"a.raw"});
    later(job);
    EXPECT_EQ(searched(), (QStringList{"a.raw", "grow.raw"}));
    // Two more ticks show that empty.raw stays a row still to be searched, however long its size
    // holds.
    later(job);
    later(job);
    EXPECT_EQ(searched(), (QStringList{"a.raw", "grow.raw"})) << "an empty file is never taken";
    EXPECT_EQ(rows(), (QStringList{"a.raw (done)", "empty.raw", "grow.raw (done)"}));
    // The job keeps its timer running after its items are done, so the watch goes on.
    EXPECT_TRUE(job->tmrJob().isActive());
}

// A symbolic link in a watched folder is not an item, nor a folder to walk:
// whatever it points at stays where it is. An item that becomes a link after
// it was recorded is not searched either.
TEST_F(WatchTest, SymbolicLinksAreNeitherItemsNorFoldersToWalk) {
    // The link target lies outside the inbox, so only following a link could reach it.
    const QString secret = home.file(QStringLiteral("secret/keys.raw"));
    testsupport::writeFile(secret, "not for the server");
    write(QStringLiteral("real.raw"), "real data");
    write(QStringLiteral("later.raw"), "becomes a link");
    ASSERT_TRUE(QFile::link(secret, inbox + QStringLiteral("/link.raw")));
    ASSERT_TRUE(QFile::link(QFileInfo(secret).path(), inbox + QStringLiteral("/linked-folder")));
    clsJob* job = startMonitor();
    changeSettings(*job, [&](common::TaskSettings& s) { s.sub_directories = clsJob::True; });
    runDue(job);
    EXPECT_EQ(rows(), (QStringList{"later.raw", "real.raw"}));

    // later.raw is replaced by a link after it was recorded but before its size was read twice.
    QFile::remove(inbox + QStringLiteral("/later.raw"));
    ASSERT_TRUE(QFile::link(secret, inbox + QStringLiteral("/later.raw")));
    later(job);
    later(job);
    // The replaced item is marked done without a search, and the event log names it.
    EXPECT_EQ(searched(), QStringList{"real.raw"});
    EXPECT_EQ(rows(), (QStringList{"later.raw (done)", "real.raw (done)"}));
    EXPECT_TRUE(eventLog().contains(u"later.raw is a symbolic link, which is never followed")) << qPrintable(eventLog());
}

TEST_F(WatchTest, NoItemTwiceAfterARestartAndItemsWrittenWhileStoppedAreFound) {
    // The apostrophe in the name has to pass through the row's SQL unharmed.
    write(QStringLiteral("O'Brien.raw"), "quoted name");
    clsJob* job = startMonitor();
    runDue(job);
    later(job);
    EXPECT_EQ(searched(), QStringList{"O'Brien.raw"});
    write(QStringLiteral("pending.raw"), "seen, not yet stable");
    later(job);  // recorded; its size has not been read twice yet
    EXPECT_EQ(rows(), (QStringList{"O'Brien.raw (done)", "pending.raw"}));

    // pending.raw has a row but no search yet when the service stops; the restarted job must take
    // it and not search O'Brien.raw again.
    stopService();
    write(QStringLiteral("while-stopped.raw"), "arrived while the service was down");
    // An hour passes while the service is stopped.
    now = now.addSecs(3600);
    clsJob* again = startMonitor();
    runDue(again);
    later(again);
    later(again);
    EXPECT_EQ(searched(), (QStringList{"O'Brien.raw", "pending.raw", "while-stopped.raw"}));
    EXPECT_EQ(rows(), (QStringList{"O'Brien.raw (done)", "pending.raw (done)", "while-stopped.raw (done)"}));
}

TEST_F(WatchTest, SubFoldersOnlyWhenAsked) {
    // Each pass starts with no rows, no searches and no running job, so the two settings do not
    // mix.
    for (const bool subFolders : {false, true}) {
        SCOPED_TRACE(subFolders);
        TaskDbConnection.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Files"), {});
        search->submitted.clear();
        stopService();
        write(QStringLiteral("top.raw"), "top data");
        write(QStringLiteral("day1/run/low.RAW"), "low data");  // masks ignore letter case
        clsJob* job = startMonitor();
        changeSettings(*job, [&](common::TaskSettings& s) { s.sub_directories = subFolders ? clsJob::True : clsJob::False; });
        runDue(job);
        // day2 is created after the first walk, so only a walk that goes into sub-folders finds
        // it.
        write(QStringLiteral("day2/later.raw"), "a new sub-folder");
        later(job);
        later(job);
        const QStringList expected =
            subFolders ? QStringList{"later.raw", "low.RAW", "top.raw"} : QStringList{"top.raw"};
        EXPECT_EQ(searched(), expected);
    }
}

TEST_F(WatchTest, WildcardFoldersAreMatchedLevelByLevel) {
    write(QStringLiteral("run1/a.raw"), "a");
    write(QStringLiteral("RUN2/b.raw"), "b");
    write(QStringLiteral("other/c.raw"), "c");
    write(QStringLiteral("x.raw"), "x");
    // The base folder of a pattern is the part before its first wildcard level, with a trailing
    // slash.
    EXPECT_EQ(watchBaseFolder(inbox + QStringLiteral("/run*")), inbox + u'/');
    EXPECT_EQ(watchBaseFolder(inbox), inbox + u'/');
    // "run*" matches run1 and RUN2 whatever their case; other/ and the top-level x.raw are outside
    // the pattern.
    clsJob* job = startMonitor(inbox + QStringLiteral("/run*"));
    runDue(job);
    EXPECT_EQ(rows(), (QStringList{"a.raw", "b.raw"}));
    // A folder that does not exist adds no rows, and no TVS1029 entry goes to the event log.
    clsJob* missing = startMonitor(inbox + QStringLiteral("/nothing-here"));
    runDue(missing);
    EXPECT_EQ(rows(), (QStringList{"a.raw", "b.raw"}));
    EXPECT_FALSE(eventLog().contains(u"TVS1029"));
    EXPECT_TRUE(clsJob_ExpandFolderPattern(inbox + QStringLiteral("/nothing*/x")).isEmpty());

    const struct {
        const char* name;
        const char* mask;
        bool matches;
    } masks[] = {{"README", "*.*", true}, {"a.RAW", "*.raw", true}, {"a.raw.part", "*.raw", false},
                 {"s12.pkl", "s??.pkl", true}, {"s1.pkl", "s??.pkl", false}, {"x", "", true}};
    for (const auto& m : masks)
        EXPECT_EQ(matchesMask(QString::fromUtf8(m.name), QString::fromUtf8(m.mask)), m.matches) << m.name << " " << m.mask;
}

// "New files only" holds for the task's first walk: what the folder holds
// then is recorded, never searched; what was recorded before and what comes
// afterwards is searched, also what arrived while the service was stopped.
TEST_F(WatchTest, NewFilesOnlyRecordsWhatIsThereWhenTheWatchStarts) {
    write(QStringLiteral("old.raw"), "before the task");
    clsJob* job = startMonitor();
    changeSettings(*job, [&](common::TaskSettings& s) { s.new_files_only = clsJob::True; });
    runDue(job);
    // What is in the folder at the task's first walk becomes a row that is already done.
    EXPECT_EQ(rows(), QStringList{"old.raw (done)"});
    write(QStringLiteral("new.raw"), "after");
    later(job);
    later(job);
    EXPECT_EQ(searched(), QStringList{"new.raw"});
    write(QStringLiteral("pending.raw"), "seen, not yet stable");
    // pending.raw is recorded here but stays unsearched when the service stops.
    later(job);

    stopService();
    write(QStringLiteral("while-stopped.raw"), "x data");
    clsJob* again = startMonitor();
    changeSettings(*again, [&](common::TaskSettings& s) { s.new_files_only = clsJob::True; });
    // The restart is not a first walk: pending.raw and while-stopped.raw stay to be searched, and
    // the log line is not written again.
    runDue(again);
    EXPECT_EQ(rows(), (QStringList{"new.raw (done)", "old.raw (done)", "pending.raw", "while-stopped.raw"}));
    EXPECT_EQ(eventLog().count(u"already in the watched folder when the watch started"), 1)
        << "said at the task's first walk only\n" << qPrintable(eventLog());
    write(QStringLiteral("after-restart.raw"), "y data");
    later(again);
    later(again);
    later(again);
    EXPECT_EQ(searched(), (QStringList{"after-restart.raw", "new.raw", "pending.raw", "while-stopped.raw"}));
}

TEST_F(WatchTest, ANotificationBringsTheWalkForwardAndTheWalkFindsWhatNoNotificationReported) {
    clsJob* job = startMonitor();
    runDue(job);
    // After the first walk the job rests until a later time.
    const QDateTime idleUntil = job->nextActionTime();
    ASSERT_GT(idleUntil, now);

    write(QStringLiteral("noticed.raw"), "noticed data");
    // The clock has not moved, so only a folder notification can bring the due time back to now.
    ASSERT_TRUE(testsupport::waitUntil([&] { return job->nextActionTime() <= now; }, 5000));
    runDue(job);
    EXPECT_EQ(rows(), QStringList{"noticed.raw"});

    // No notification is delivered for this one (as on a network mount): the
    // walk on the job's due tick finds it.
    useSteps(WatchOptions::withoutNotifications());
    stopService();
    clsJob* quiet = startMonitor();
    runDue(quiet);
    write(QStringLiteral("unnoticed.raw"), "u");
    later(quiet);
    EXPECT_TRUE(rows().contains(u"unnoticed.raw")) << rows().join(u',').toStdString();
}

TEST_F(WatchTest, CancelEndsTheWatch) {
    clsJob* job = startMonitor();
    runDue(job);
    // A running monitor holds a folder watch, and cancelling the task releases it.
    ASSERT_TRUE(job->watchedFolders().FolderWatch);
    job->CancelTask();
    EXPECT_FALSE(job->watchedFolders().FolderWatch);
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"cancelled");
}

}  // namespace tavrelsvc::jobtest
