#include "jobs/clsJob.h"

#include "common/TaskVocabulary.h"
#include "jobs/JobClock.h"
#include "jobs/JobCollection.h"
#include "jobs/JobQuellmark.h"
#include "jobs/JobTickSpread.h"
#include "jobs/SearchStepsImpl.h"
#include "servicecore/TaskDb.h"
#include "platform/Error.h"
#include "platform/Process.h"
#include "search/JobSession.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "common/Preferences.h"

#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <limits>

using namespace common::preferencevalues;

namespace tavrelsvc {

int clsJob::settingsTickIntervalMs() { return (TimerTick > 0 ? TimerTick : 10) * 1000; }

clsJob::clsJob(JobParts parts)
    : timer_(JobCollection.ticks(), [this] { frmMain_tmrJob_Timer(controlIndex_); }),
      search_(parts.search ? std::move(parts.search) : makeSearchSteps()),
      import_(parts.import ? std::move(parts.import) : makeBuiltInImportSteps()) {
    try {
        created_ = clsJob_Now();
        NextActionTime = created_;
        controlIndex_ = NextJobIndex;
        // Each tick is armed for the next one of the job's own phase, so the
        // ticks of many jobs stay apart however long a tick took.
        tickIntervalMs_ = settingsTickIntervalMs();
        const qint64 createdMs = created_.toMSecsSinceEpoch();
        firstTickMs_ = createdMs + tickIntervalMs_ +
                       JobCollection.tickPhases().offsetFor(tickIntervalMs_, createdMs % tickIntervalMs_);
        enterTickPhases();
        timer_.onClockStep([this](qint64 stepMs) { clockStepped(stepMs); });
        TimerOn();
    } catch (const std::exception& e) {
        modGlobal_WriteEventLog(EventError, 0, QStringLiteral(" "), QStringLiteral(" "),
                                platform::internalErrorReport(QStringLiteral("(TVS1012) "), QString::fromUtf8(e.what())));
    }
}

clsJob::~clsJob() { leaveTickPhases(); }

void clsJob::enterTickPhases() {
    leaveTickPhases();
    phaseInterval_ = tickIntervalMs_;
    JobCollection.tickPhases().add(phaseInterval_, firstTickMs_ % phaseInterval_);
}

void clsJob::leaveTickPhases() {
    if (phaseInterval_ <= 0) return;
    JobCollection.tickPhases().remove(phaseInterval_, firstTickMs_ % phaseInterval_);
    phaseInterval_ = 0;
}

void clsJob::setSettings(common::TaskSettings taskSettings) {
    // The three stored words live in the job as the values they name, so the
    // settings keep no second, stale copy of them.
    const QString schedule = std::exchange(taskSettings.schedule_type, QString());
    const QString interval = std::exchange(taskSettings.fu_interval, QString());
    const QString filter = std::exchange(taskSettings.import_filter, QString());
    settings_ = std::move(taskSettings);
    scheduleType_.reset();
    fuInterval_.reset();
    set_schedule_type(schedule);
    set_fu_interval(interval);
    set_import_filter(filter);
}

void clsJob::set_schedule_type(const QString& v) {
    if (const auto type = common::scheduleTypeOf(v)) scheduleType_ = type;
}

void clsJob::set_fu_interval(const QString& v) {
    if (const auto unit = common::followUpIntervalOf(v)) fuInterval_ = unit;
}

void clsJob::set_Status(const QString& v) {
    if (const auto status = common::taskStatusOf(v)) status_ = status;
}

void clsJob::set_import_filter(const QString& name) {
    importFilterName_ = name;
    importFilter_ = common::importFilterOf(name);
}

JobSession& clsJob::Session() { return search_->session(settings_); }

void clsJob::setServerUrl(const QString& url) { search_->search().setServerUrl(url); }

const QString& clsJob::serverUrl() const { return search().serverUrl(); }

SearchStepTools clsJob::searchTools() {
    return SearchStepTools{settings_, dataFile_, dataPath_,  importFilter_, fuInterval_,
                           peakListCache_.toString(), actionPlaceholders_, files_, fileTally_, *this};
}

QString clsJob::formValue(const QString& name, const QString& defaultValue) {
    return search_->GetFormValue(searchTools(), name, defaultValue);
}

ImportStepTools clsJob::importTools() {
    return ImportStepTools{settings_,
                           dataFile_,
                           dataPath_,
                           importFilterName_,
                           scheduleType_,
                           peakListCache_.toString(),
                           serverUrl(),
                           search_->searchForm(),
                           search_->searchProgress(),
                           search_->search(),
                           files_,
                           fileTally_,
                           import_->watchedFolders(),
                           import_->vendorImports(),
                           *this};
}

std::function<void()> clsJob::waker() {
    return [owner = QPointer<clsJob>(this)] {
        // The next tick of the job looks at what changed.
        if (owner && owner->nextActionTime() > clsJob_Now()) owner->setNextActionTime(clsJob_Now());
    };
}

bool clsJob::recordSearchInProject() { return clsJob_UpdateQuellmarkProjectStatus(importTools()); }

void clsJob::quantitateSearch() {
    clsJob_QuellmarkQuantitateInit(importTools());
}

void clsJob::TimerOn() {
    if (removed_) return;
    const qint64 now = clsJob_NowMs();
    // A job at rest (logged in, no step running) whose next action is later
    // wakes at the first of its ticks at or after it: the ticks before would
    // find nothing to do. The ticks keep the job's phase.
    qint64 from = now;
    if (!isBusy() && sessionState().loggedIn() && NextActionTime.isAfter(now))
        from = NextActionTime.msSinceEpoch() - 1;
    // A first tick more than two intervals ahead is one the clock was put
    // back past: it moves back by whole intervals, keeping the job's phase,
    // rather than keep the job still for as long as the clock went back.
    if (firstTickMs_ - from > 2 * qint64(tickIntervalMs_))
        firstTickMs_ -= (firstTickMs_ - from) / tickIntervalMs_ * tickIntervalMs_;
    const qint64 wait = from - now + msUntilNextTick(from - firstTickMs_, tickIntervalMs_);
    timer_.start(static_cast<int>(std::clamp<qint64>(wait, 1, std::numeric_limits<int>::max())));
}

void clsJob::clockStepped(qint64 stepMs) {
    // The job's next action is a time of the wall clock: one set by a row or
    // a schedule is due by the clock as it is now (put forward past it, the
    // job acts at its next tick). One counted as a delay from a "now" that
    // the clock has since left behind (put back) goes back with it, so that
    // no delay lasts the hour the clock went back: the rows, read again at
    // that tick, say when anything is due.
    if (stepMs < 0 && NextActionTime.dateTime().isValid()) NextActionTime = NextActionTime.dateTime().addMSecs(stepMs);
    if (timer_.isActive()) TimerOn();
}

void clsJob::setNextActionTime(const QDateTime& when) {
    NextActionTime = when;
    // Brought forward while the job sleeps (a change in a watched folder):
    // it wakes at its next tick.
    if (timer_.isActive()) TimerOn();
}

void clsJob::SetTimerInterval(int milliseconds) {
    tickIntervalMs_ = std::max(1, milliseconds);
    if (phaseInterval_ > 0 && phaseInterval_ != tickIntervalMs_) enterTickPhases();
    if (timer_.isActive()) TimerOn();
}

bool clsJob::mayGoOn() const {
    using common::TaskStatus;
    return !ShuttingDown && !removed_ && status_ != TaskStatus::Paused && status_ != TaskStatus::Cancelled &&
           status_ != TaskStatus::Completed;
}

// A cancel or completion that arrives while this job's own tick runs (or a
// wait inside it) must not free the object under the running tick: its
// deletion is held back until the tick has returned.
bool clsJob::event(QEvent* e) {
    if (e->type() == QEvent::DeferredDelete && tickDepth_ > 0) {
        deletePending_ = true;
        return true;
    }
    return QObject::event(e);
}

void clsJob::log(short type, const QString& message, bool withDataFile) const {
    modGlobal_WriteEventLog(type, settings_.uID, settings_.task_label, withDataFile ? dataFile_ : QStringLiteral(" "),
                            message);
}

bool clsJob::findTaskRow() {
    // Under the time-out of the job's other statements: on a server, a
    // statement under another one costs a round trip more to change it.
    taskRow_.openQuery(TaskDbConnection, QStringLiteral("SELECT * FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?"),
                       {settings_.uID}, QStringLiteral("Sorvex_Tavrel_Tasks"), platform::kStatementTimeoutSeconds);
    return !taskRow_.eof();
}

QVariant clsJob::taskRowValue(const QString& column) {
    if (!findTaskRow() || !taskRow_.hasField(column)) return QVariant();
    return taskRow_.value(column);
}

bool clsJob::storeTaskRowValue(const QString& column, const QVariant& value) {
    if (!findTaskRow() || !taskRow_.hasField(column)) return false;
    taskRow_.setValue(column, value);
    return modGlobal_UpdateRecord(taskRow_);
}

void clsJob::removeFromCollection() {
    timer_.stop();
    removed_ = true;
    leaveTickPhases();
    const QString key = JobKey();
    if (JobCollection.Item(key) == this) JobCollection.Remove(key);
}

}  // namespace tavrelsvc
