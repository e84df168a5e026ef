#pragma once
// A job engine on a private SQLite task database with an injected clock and
// fake search and conversion steps; external commands are a small script that
// appends its arguments to a log file.
#include "common/Preferences.h"
#include "common/TaskDbCreate.h"
#include "jobs/JobClock.h"
#include "jobs/JobCollection.h"
#include "jobs/JobSteps.h"
#include "jobs/clsJob.h"
#include "platform/testsupport/TestDatabase.h"
#include "platform/testsupport/TestSupport.h"
#include "search/JobSession.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServerFaults.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDb.h"

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Inside the service's namespace, so the tests name its procedures as it does.
namespace tavrelsvc::jobtest {

// What the fake steps of a test's jobs are to do, and what they were asked:
// one for all the jobs, as each job has steps of its own.
struct SearchScript {
    QString searchType = QStringLiteral("MIS");
    bool throwOnSubmit = false;
    int pollsToFinish = 1;
    int polls = 0;
    int logouts = 0;
    QStringList submitted;
    QStringList headers;  // the search header of each title built
    QStringList polled;
};

struct ImportScript {
    bool mergeResult = true;
};

// Submits by storing a made-up task id; a search completes after `pollsToFinish`
// polls, runs the PostSearch command, marks its row done and ends.
class FakeSearch : public JobSearchSteps {
public:
    explicit FakeSearch(std::shared_ptr<SearchScript> script) : script_(std::move(script)) {}

    bool ServerReachable() override { return true; }
    bool SorvexLogin(SearchStepTools& t) override {
        session(t.settings).setSessionID(QStringLiteral("S1"));
        return true;
    }
    bool CheckSessionPermitted(SearchStepTools&) override { return true; }
    void FindTaskUser(SearchStepTools& t) override {
        session(t.settings).TaskUser =
            common::ServerUser{QStringLiteral("ann"), 7, 0, QStringLiteral("Ann Lee"), QStringLiteral("ann@x")};
    }
    void Logout() override { ++script_->logouts; }
    bool BuildSearchForm(SearchStepTools&) override { return true; }
    QString GetFormValue(const SearchStepTools&, const QString& name, const QString& d) override {
        return name == u"SEARCH" ? script_->searchType : d;
    }
    platform::Done BuildSearchTitle(SearchStepTools& t, const QString& header) override {
        search().setTitle(t.dataFile);
        script_->headers << header;
        return {};
    }
    void FilterStopMasses(SearchStepTools&) override {}
    void SubmitSearch(SearchStepTools& t) override {
        if (script_->throwOnSubmit)
            throw platform::Error(platform::errnum::InvalidProcedureCall,
                                  QStringLiteral("Invalid procedure call or argument"));
        script_->submitted << t.dataPath;
        search().setTaskId(QStringLiteral("T%1").arg(script_->submitted.size()));
        (void)t.files.setCurrentValue(QStringLiteral("sorvex_task_id"), search().taskId());
        (void)t.files.storeCurrent();
        t.job.setJob_searching(true);
        search().submitted(clsJob_Now());
        script_->polls = 0;
        t.job.TimerOn();
    }
    void SearchRunning(SearchStepTools& t) override {
        script_->polled << search().taskId();
        if (t.job.pauseRequested()) {
            t.job.setJob_searching(false);
            t.job.dropPauseRequest();
            t.job.pauseAsAsked();
            return;
        }
        if (++script_->polls < script_->pollsToFinish) return t.job.TimerOn();
        const auto go = t.job.RunExternalAction(QStringLiteral("PostSearch"), QStringLiteral("/data/r/F1.dat"),
                                                QStringLiteral("http://127.0.0.1/r?f=F1"));
        if (!go || !*go) return;
        (void)t.files.setCurrentValue(QStringLiteral("next_action"), jetZeroDate());
        t.job.EndFileSearch();
    }

private:
    std::shared_ptr<SearchScript> script_;
};

class FakeImport : public JobImportSteps {
public:
    explicit FakeImport(std::shared_ptr<ImportScript> script) : script_(std::move(script)) {}

    bool NextMonitoredFile(const ImportStepTools&) override { return false; }
    void CloseWatch(const ImportStepTools&) override {}
    bool MergePeakLists(const ImportStepTools&) override { return script_->mergeResult; }
    QString ImportLcq(const ImportStepTools&) override { return {}; }
    QString ImportVoyager(const ImportStepTools&) override { return {}; }
    QString ImportTS2Sorvex(const ImportStepTools&) override { return {}; }
    void ExpandMassLynxSampleList(const ImportStepTools&) override {}
    qint32 ExpandWiffSamples(const ImportStepTools&) override { return 0; }
    qint32 CreateNewQuellmarkEntries(const ImportStepTools&) override { return 0; }
    bool Pondrel(const ImportStepTools&, qint32) override { return false; }
    bool ImportQuellmark(const ImportStepTools&, qint32) override { return false; }
    void ReleaseQuellmarkObjects(const ImportStepTools&) override {}
    void ServiceQuellmark(const ImportStepTools&) override {}
    void QuellmarkQuantitateService(const ImportStepTools&) override {}
    void SciexWiffService(const ImportStepTools&) override {}

private:
    std::shared_ptr<ImportScript> script_;
};

struct Command {
    QStringList args;  // what the script received, one entry per argument
};

// A change to a running job's settings, as a new read of its task row would
// bring it: the stored words the job keeps as values go back in with the rest.
inline void changeSettings(clsJob& job, const std::function<void(common::TaskSettings&)>& change) {
    common::TaskSettings settings = job.settings;
    settings.schedule_type = job.schedule_type();
    settings.fu_interval = job.fu_interval();
    settings.import_filter = job.import_filter();
    change(settings);
    job.setSettings(std::move(settings));
}

class JobEngineTest : public ::testing::Test {
protected:
    explicit JobEngineTest(testsupport::DbEngine engine = testsupport::DbEngine::Sqlite) : db(engine) {}

    void SetUp() override {
        if (!db.available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
        ProgramFolder = home.path();
        LocalComputerName = QStringLiteral("TESTPC");
        LocalUserName = QStringLiteral("svc");
        ShuttingDown = false;
        common::ProgramPreferences.TimerTick = 10;
        common::ProgramPreferences.NoDataDelay = 10;
        common::ProgramPreferences.FollowerActionDelay = 60;
        NextJobIndex = 1;
        ASSERT_TRUE(EventLogStream::open(home.file(kEventLogFileName)));
        TaskDbConnection.open(db.connectionString());
        ASSERT_NO_THROW(common::createTaskDatabase(TaskDbConnection));
        prepareNextKeyCommands();
        TasksRecordset.openTable(TaskDbConnection, QStringLiteral("Sorvex_Tavrel_Tasks"));
        previousClock = setJobClock([this] { return now; });

        parFile = home.file(QStringLiteral("task.par"));
        testsupport::writeFile(parFile, "SEARCH=MIS\r\nFORMAT=Sorvex generic\r\n");
        script = home.file(QStringLiteral("log.sh"));
        logFile = home.file(QStringLiteral("commands.log"));
        testsupport::writeFile(script,
                               "#!/bin/sh\n"
                               "log=\"$1\"; shift\n"
                               "{ printf '%s' \"$1\"; shift; for a in \"$@\"; do printf '\\037%s' \"$a\"; done;"
                               " printf '\\036'; } >> \"$log\"\n"
                               "exit \"${JOBTEST_EXIT:-0}\"\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        failScript = home.file(QStringLiteral("fail.sh"));
        testsupport::writeFile(failScript, "#!/bin/sh\nexit 3\n");
        QFile::setPermissions(failScript, QFile::permissions(failScript) | QFileDevice::ExeOwner);
    }

    void TearDown() override {
        if (!TaskDbConnection.isOpen()) return;  // skipped before the set-up
        for (clsJob* job : JobCollection.items()) job->stopTimer();
        JobCollection.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setJobClock(previousClock);
        TasksRecordset.close();
        TaskDbConnection.close();
        EventLogStream::close();
    }

    // The command that logs `tag` and then the given arguments.
    QString logCommand(const QString& tag, const QString& rest = QString()) const {
        return QStringLiteral("'%1' '%2' %3 %4").arg(script, logFile, tag, rest);
    }

    void addTask(long uid, const QString& schedule, const QString& label = QStringLiteral("Task A")) {
        TaskDbConnection.execute(
            QStringLiteral("INSERT INTO Sorvex_Tavrel_Tasks (task_UID, task_label, parameter_set, import_filter, "
                           "schedule_type, start_time, task_status, computer_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {qint64(uid), label, parFile, QStringLiteral("--- None ---"), schedule, now, QStringLiteral("running"),
             LocalComputerName});
    }

    void addFile(long fileNumber, long uid, const QString& path, const QDateTime& due, const QVariant& peakList = {}) {
        TaskDbConnection.execute(
            QStringLiteral("INSERT INTO Sorvex_Tavrel_Files (file_number, task_UID, file_name, next_action, peak_list) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {qint64(fileNumber), qint64(uid), path, due, peakList});
    }

    QString peakListFile(const QString& name) {
        const QString path = home.file(QStringLiteral("data/") + name);
        testsupport::writeFile(path, "BEGIN IONS\r\n500.0 10\r\nEND IONS\r\n");
        return path;
    }

    // A job as the host starts it for task `uid`. The test's server (port 9)
    // never answers: a job of a later case begins with no fault of it
    // remembered from an earlier one, as a job of a new service would.
    clsJob* startJob(long uid, const QString& schedule) {
        setServerOutageClock(setServerOutageClock({}));
        auto* job = new clsJob(JobParts{searchSteps(), importSteps()});
        JobCollection.Add(job, job->JobKey());
        ++NextJobIndex;
        common::TaskSettings settings;
        settings.uID = uid;
        settings.task_label = QStringLiteral("Task A");
        settings.parameter_set = parFile;
        settings.import_filter = QStringLiteral("--- None ---");
        settings.schedule_type = schedule;
        job->setSettings(std::move(settings));
        job->set_Status(QStringLiteral("running"));
        job->setServerUrl(QStringLiteral("http://127.0.0.1:9/sorvex/cgi/"));
        job->stopTimer();  // the test ticks the job itself
        return job;
    }

    QString taskColumn(long uid, const QString& column) {
        QSqlQuery q = TaskDbConnection.query(
            QStringLiteral("SELECT %1 FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?").arg(column), {qint64(uid)});
        return q.next() ? q.value(0).toString() : QStringLiteral("<missing>");
    }

    QList<Command> commands() const {
        QList<Command> out;
        const QString text = QString::fromUtf8(testsupport::readFile(logFile));
        for (const QString& record : text.split(QChar(0x1e), Qt::SkipEmptyParts))
            out << Command{record.split(QChar(0x1f))};
        return out;
    }

    QString eventLog() const { return QString::fromUtf8(testsupport::readFile(home.file(kEventLogFileName))); }

    testsupport::TempHome home;
    testsupport::TestDatabase db;
    QDateTime now{QDate(2024, 3, 1), QTime(9, 0)};
    std::shared_ptr<SearchScript> search = std::make_shared<SearchScript>();
    std::shared_ptr<ImportScript> import = std::make_shared<ImportScript>();
    // The steps each job the test starts is given: the fakes, unless a test
    // puts real ones in.
    std::function<std::unique_ptr<JobSearchSteps>()> searchSteps = [this] {
        auto steps = std::make_unique<FakeSearch>(search);
        lastSearchSteps = steps.get();
        return steps;
    };
    JobSearchSteps* lastSearchSteps = nullptr;  // the search steps of the job started last
    std::function<std::unique_ptr<JobImportSteps>()> importSteps = [this] {
        return std::make_unique<FakeImport>(import);
    };
    JobClock previousClock;
    QString parFile, script, failScript, logFile;
};

// A job fixture run once on each engine: TEST_P(OnBothEngines<Fixture>, ...)
// is spelt through an alias, instantiated with TAVREL_ON_BOTH_ENGINES(alias).
template <class Fixture>
class OnBothEngines : public Fixture, public ::testing::WithParamInterface<testsupport::DbEngine> {
protected:
    OnBothEngines() : Fixture(GetParam()) {}
};

}  // namespace tavrelsvc::jobtest
