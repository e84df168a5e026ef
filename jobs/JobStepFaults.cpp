// The one answer of a step to an error it trapped.
#include "convert/ImportLog.h"
#include "jobs/JobErrors.h"
#include "jobs/JobImportContext.h"
#include "jobs/clsJob.h"
#include "servicecore/EventLog.h"
#include "servicecore/TaskDbFaults.h"

namespace tavrelsvc {

void clsJob::holdOnDatabaseFault(const std::exception& e) {
    // Called inside the catch block: the error it handles goes on.
    if (taskDatabaseHolds(e)) throw;
}

namespace {
platform::Error asError(const platform::Failure& failure) {
    return platform::Error(failure.number(), failure.description());
}
}  // namespace

QString clsJob::stepFault(const std::exception& e, const QString& code, FaultLog where) {
    holdOnDatabaseFault(e);
    return logStepFault(jobErrorText(code, e), where);
}

bool clsJob::heldByTheDatabase(const platform::Failure& gone) {
    if (!taskDatabaseHolds(asError(gone))) return false;
    retryAfterTheDatabase();
    return true;
}

std::optional<QString> clsJob::stepFault(const platform::Failure& gone, const QString& code, FaultLog where) {
    if (heldByTheDatabase(gone)) return std::nullopt;
    return logStepFault(gone.report(code), where);
}

QString clsJob::logStepFault(const QString& text, FaultLog where) {
    switch (where) {
    case FaultLog::DataFile:
        log(EventError, text);
        break;
    case FaultLog::Task:
        log(EventError, text, false);
        break;
    case FaultLog::Conversion:
        importLog(jobImportContext(importTools()), EventError, text);
        break;
    }
    return text;
}

void clsJob::pauseForStepFault(const std::exception& e, const QString& code, FaultLog where) {
    pauseForStepFault(stepFault(e, code, where));
}

void clsJob::pauseForStepFault(const platform::Failure& gone, const QString& code, FaultLog where) {
    if (const std::optional<QString> text = stepFault(gone, code, where)) pauseForStepFault(*text);
}

void clsJob::pauseForStepFault(const QString& text) {
    jobSearching_ = False;
    PleasePause = False;
    PauseTask(PauseReason(text));
}

void clsJob::tickFault(const std::exception& e) {
    // A task database that is lost, locked or full is no fault of the
    // task: it holds its step and goes on once the database works. A
    // damaged page it cannot read pauses it, said below.
    if (taskDatabaseHolds(e)) return retryAfterTheDatabase();
    const QString reason = jobErrorText(QStringLiteral("(TVS1013) "), e);
    log(EventError, reason);
    if (!removed_ && status_ != common::TaskStatus::Paused) PauseTask(PauseReason(reason));
}

void clsJob::tickRowGone(const platform::Failure& gone) { tickFault(asError(gone)); }

}  // namespace tavrelsvc
