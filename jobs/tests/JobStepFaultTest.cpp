// The one answer of a step to an error it trapped: a fault of the task
// database as a whole goes on up to the tick, which holds the step; any
// other is said under the step's code and handed back, or pauses the task.
#include "jobs/tests/JobTestFixture.h"

#include "platform/AdoErrors.h"
#include "servicecore/TaskDbFaults.h"

namespace tavrelsvc::jobtest {
namespace {

TEST_F(JobEngineTest, AStepsErrorIsSaidUnlessTheDatabaseAsAWholeHoldsTheStep) {
    addTask(1, QStringLiteral("now"));
    addFile(1, 1, QStringLiteral("/data/a.pkl"), now);
    clsJob* job = startJob(1, QStringLiteral("now"));
    const OutageLog::Clock previous = setTaskDbFaultClock([] { return qint64(1000); });
    struct Case {
        const char* name;
        platform::Error error;
        bool holds;  // goes on up to the tick, unsaid
    };
    const Case cases[] = {
        {"an error of the step", platform::Error(5, QStringLiteral("Invalid procedure call or argument")), false},
        {"a full database", platform::Error(platform::adoerr::DiskFull, QStringLiteral("database or disk is full")), true},
        {"a locked database", platform::Error(platform::adoerr::Timeout, QStringLiteral("database is locked")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool pauses : {false, true}) {
            SCOPED_TRACE(pauses ? "pausing" : "said");
            job->setJob_searching(true);
            bool wentOn = false;
            QString said;
            try {
                try {
                    throw c.error;
                } catch (const std::exception& e) {
                    if (pauses)
                        job->pauseForStepFault(e, QStringLiteral("(TVS1065) "));
                    else
                        said = job->stepFault(e, QStringLiteral("(TVS1031) "), clsJob::FaultLog::Task);
                }
            } catch (const platform::Error& e) {
                wentOn = true;
                EXPECT_EQ(e.number(), c.error.number()) << "the error itself goes on";
            }
            EXPECT_EQ(wentOn, c.holds);
            const QString code = pauses ? QStringLiteral("(TVS1065) ") : QStringLiteral("(TVS1031) ");
            const QString text = code + QString::number(c.error.number()) + QStringLiteral(": ") + c.error.description();
            EXPECT_EQ(eventLog().contains(text), !c.holds) << qPrintable(eventLog());
            if (!pauses && !c.holds) {
                EXPECT_EQ(said, text);
            }
            EXPECT_EQ(job->Status(), pauses && !c.holds ? QStringLiteral("paused") : QStringLiteral("running"));
            EXPECT_EQ(job->Job_searching() != 0, c.holds || !pauses) << "a pause ends the search's run";
            if (pauses && !c.holds) {
                EXPECT_EQ(taskColumn(1, QStringLiteral("status_note")), text);
                job->ResumeTask();
            }
        }
        setTaskDbFaultClock([] { return qint64(1000); });  // the fault is forgotten
    }
    setTaskDbFaultClock(previous);
}

}  // namespace
}  // namespace tavrelsvc::jobtest
