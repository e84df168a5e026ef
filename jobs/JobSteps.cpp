// The import steps of a job made without import steps of its own: every step
// logs that it is not available here and pauses the task, so the task waits,
// whole, for a service that has the step.
#include "jobs/JobSteps.h"

#include "search/JobSession.h"
#include "servicecore/EventLog.h"

namespace tavrelsvc {

namespace {

// Writes the error event with the task's id, label and current data file, then pauses the task
// with the same words, so the event log and the pause reason always match.
void notAvailable(const ImportStepTools& t, const QString& what) {
    const QString reason = what + QStringLiteral(" is not available in this service program");
    modGlobal_WriteEventLog(EventError, t.settings.uID, t.settings.task_label, t.dataFile, reason);
    t.job.PauseTask(PauseReason(reason));
}

// Each step here either reports itself unavailable through notAvailable and answers a value that
// means nothing was done (false, 0 or an empty path), or does nothing at all when it only releases
// or ends something.
class DefaultImportSteps final : public JobImportSteps {
public:
    bool NextMonitoredFile(const ImportStepTools& t) override {
        notAvailable(t, QStringLiteral("Watching folders"));
        return false;
    }
    // This class never starts a folder watch, so there is nothing to end on cancel.
    void CloseWatch(const ImportStepTools&) override {}
    bool MergePeakLists(const ImportStepTools& t) override {
        notAvailable(t, QStringLiteral("Merging peak lists"));
        return false;
    }
    QString ImportLcq(const ImportStepTools& t) override { return unavailableImport(t); }
    QString ImportVoyager(const ImportStepTools& t) override { return unavailableImport(t); }
    QString ImportTS2Sorvex(const ImportStepTools& t) override { return unavailableImport(t); }
    void ExpandMassLynxSampleList(const ImportStepTools& t) override { unavailableImport(t); }
    // The 0 sample number comes back after the task has already been paused.
    qint32 ExpandWiffSamples(const ImportStepTools& t) override {
        unavailableImport(t);
        return 0;
    }
    qint32 CreateNewQuellmarkEntries(const ImportStepTools& t) override {
        unavailableImport(t);
        return 0;
    }
    // False means the conversion did not start, so no busy flag is set and no poll of it follows.
    bool Pondrel(const ImportStepTools& t, qint32) override {
        unavailableImport(t);
        return false;
    }
    bool ImportQuellmark(const ImportStepTools& t, qint32) override {
        unavailableImport(t);
        return false;
    }
    void ReleaseQuellmarkObjects(const ImportStepTools&) override {}
    void ServiceQuellmark(const ImportStepTools& t) override { unavailableImport(t); }
    void QuellmarkQuantitateService(const ImportStepTools& t) override { unavailableImport(t); }
    void SciexWiffService(const ImportStepTools& t) override { unavailableImport(t); }

private:
    // Names the filter as it is stored: a filter stored as LCQ gives the reason 'The import filter
    // "LCQ" is not available in this service program'. The empty answer is the "no peak list"
    // path.
    static QString unavailableImport(const ImportStepTools& t) {
        notAvailable(t, QStringLiteral("The import filter \"") + t.importFilter + QStringLiteral("\""));
        return QString();
    }
};

}  // namespace

// The session is made on the first call only, from that call's settings and the search's server
// URL. Later calls get the same session, whatever settings they pass.
JobSession& JobSearchSteps::session(const common::TaskSettings& settings) {
    if (!session_.server)
        session_.server = std::make_unique<JobSession>(settings.uID, settings.task_label, search_.serverUrl(),
                                                       settings.sorvex_user_id);
    return *session_.server;
}

// Each call makes a new instance, because each job owns its own steps and the steps cannot be
// copied.
std::unique_ptr<JobImportSteps> makeBuiltInImportSteps() { return std::make_unique<DefaultImportSteps>(); }

}  // namespace tavrelsvc
