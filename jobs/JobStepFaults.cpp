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

QString clsJob::stepFault(const std::exception& e, const QString& code, FaultLog where) {
    holdOnDatabaseFault(e);
    const QString text = jobErrorText(code, e);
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
    const QString text = stepFault(e, code, where);
    jobSearching_ = False;
    PleasePause = False;
    PauseTask(PauseReason(text));
}

}  // namespace tavrelsvc
