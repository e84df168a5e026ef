// The steps a job is given when it is made: each job keeps its own login in
// them, a session is ended only where the server holds one, and a part a job
// was not given is the built-in one, which pauses the task rather than lose it.
#include "JobTestFixture.h"

#include "common/ImportFilters.h"

#include <optional>

namespace tavrelsvc::jobtest {

namespace {

// Counts the non-overlapping appearances of part in text; the tests use it on the whole event log,
// so a count of 1 or 2 shows how many times a message was written, not just whether it was.
int occurrences(const QString& text, const QString& part) { return static_cast<int>(text.count(part)); }

}  // namespace

TEST_F(JobEngineTest, EachJobLogsInWithItsOwnSteps) {
    addTask(1, QStringLiteral("now"));
    addTask(2, QStringLiteral("now"));
    clsJob* first = startJob(1, QStringLiteral("now"));
    clsJob* second = startJob(2, QStringLiteral("now"));
    // Each job must own its search and import steps; a shared object would carry one job's login
    // into the other.
    ASSERT_NE(&first->searchSteps(), &second->searchSteps());
    ASSERT_NE(&first->importSteps(), &second->importSteps());

    first->Take_Action();
    // The first tick logs the first job in, which leaves a session id and a task user on that
    // job's session state only.
    EXPECT_EQ(first->Session().sessionID(), QStringLiteral("S1"));
    EXPECT_TRUE(first->sessionState().taskUser().has_value());
    EXPECT_FALSE(second->sessionState().loggedIn()) << "the first job's login is not the second's";
    EXPECT_FALSE(second->sessionState().taskUser().has_value());

    second->Take_Action();
    // Both jobs end with the same id S1, so the two "Connected to" lines are what show that the
    // second job logged in for itself.
    EXPECT_EQ(second->Session().sessionID(), QStringLiteral("S1"));
    EXPECT_EQ(occurrences(eventLog(), QStringLiteral("Connected to Sorvex server at")), 2);
}

TEST_F(JobEngineTest, ACancelEndsOnlyASessionTheServerHolds) {
    struct Case {
        const char* name;
        std::optional<QString> id;
        int logouts;
    } cases[] = {
        {"never logged in", std::nullopt, 0},
        {"logged in to a server without sessions", QString(), 0},
        {"logged in with a session", QStringLiteral("S1"), 1},
    };
    // Each case gets a fresh task uid, so no case meets the task or job of an earlier one.
    long uid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addTask(++uid, QStringLiteral("now"));
        clsJob* job = startJob(uid, QStringLiteral("now"));
        // An empty optional means no login at all, an empty string means a login to a server that
        // keeps no session, and S1 is a held session; only the last should bring a logout.
        job->Session().setSessionID(c.id);
        // Zeroed per case so the count is this cancel's logouts alone.
        search->logouts = 0;
        job->CancelTask();
        EXPECT_EQ(search->logouts, c.logouts);
        EXPECT_EQ(taskColumn(uid, QStringLiteral("task_status")), u"cancelled");
        EXPECT_EQ(JobCollection.Item(job->JobKey()), nullptr);
        // The cancelled job has left the collection but is deleted later; flushing deferred
        // deletes destroys it before the next case starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(JobEngineTest, APartNotGivenIsTheBuiltInOneThatPausesTheTask) {
    // The messages as the event log file holds them (its quotes doubled).
    struct Case {
        const char* schedule;
        QString filter;
        QString message;
    } cases[] = {
        {"monitor", QStringLiteral("--- None ---"),
         QStringLiteral("Watching folders is not available in this service program")},
        {"now", common::importFilterName(common::FilterLcq),
         QStringLiteral("The import filter \"\"") + common::importFilterName(common::FilterLcq) +
             QStringLiteral("\"\" is not available in this service program")},
    };
    // A factory that yields no import steps, so every job in this test runs with the built-in
    // part.
    importSteps = [] { return std::unique_ptr<JobImportSteps>(); };
    long uid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schedule);
        addTask(++uid, QString::fromLatin1(c.schedule));
        const QString data = home.file(QStringLiteral("data/%1.raw").arg(uid));
        testsupport::writeFile(data, "raw data");
        // The file is due 60 seconds before now, so the first tick reaches the import and
        // folder-watch steps.
        addFile(uid, uid, data, now.addSecs(-60));
        clsJob* job = startJob(uid, QString::fromLatin1(c.schedule));
        job->set_import_filter(c.filter);
        changeSettings(*job, [&](common::TaskSettings& s) {
            s.monitor_directory = home.path();
            s.monitor_filename = QStringLiteral("*.raw");
        });

        // One tick meets the absent part: the message appears once, and the task is paused with
        // its timer stopped but kept in the collection, and nothing is submitted.
        job->Take_Action();
        EXPECT_EQ(occurrences(eventLog(), c.message), 1);
        EXPECT_EQ(job->Status(), u"paused");
        EXPECT_EQ(taskColumn(uid, QStringLiteral("task_status")), u"paused");
        EXPECT_FALSE(job->tmrJob().isActive());
        EXPECT_EQ(JobCollection.Item(job->JobKey()), job) << "the task waits, whole, for a service with the step";
        EXPECT_TRUE(search->submitted.isEmpty());
    }
}

}  // namespace tavrelsvc::jobtest
