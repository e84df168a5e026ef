// The Quellmark project after submission and completion: each search's
// status, and the Quellmark program that imports a finished search into the
// project and quantitates it, started and polled once per tick.
#include "common/ComponentChecks.h"
#include "common/Preferences.h"
#include "convert/ImportLog.h"
#include "convert/ImportQuellmarkOptions.h"
#include "convert/ImportQuellmarkQuant.h"
#include "jobs/JobImportContext.h"
#include "jobs/JobQuellmark.h"
#include "jobs/JobFiles.h"
#include "jobs/JobSteps.h"
#include "platform/ExitCodes.h"
#include "platform/Process.h"
#include "platform/SharedFile.h"
#include "servicecore/Probes.h"

#include <QFile>
#include <QFileInfo>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

// The search is kept, but the project lacks it: the file counts among the
// task's failed ones.
void importFailed(const ImportStepTools& t, const PeakListJobContext& context, const QString& message) {
    importLog(context, EventError, message);
    t.job.currentFileFailed(message);
}

}  // namespace

bool clsJob_UpdateQuellmarkProjectStatus(const ImportStepTools& t) {
    return updateQuellmarkProjectStatus(t.files.file().QuellmarkProjectPath, t.searchProgress.SearchStatusRecord,
                                        QuellmarkSession, jobImportContext(t));
}

// Returns true only once the program has started and Job_quanting is set. Every false return has
// already logged the reason and counted the current file as failed, whether the project was
// missing, the start failed or something threw (TVS1082).
bool clsJob_QuellmarkQuantitateInit(const ImportStepTools& t) {
    const PeakListJobContext context = jobImportContext(t);
    try {
        const QString project = t.files.file().QuellmarkProjectPath;
        // A project path that is missing or is a folder fails the file here instead of handing the
        // program a project it cannot open.
        if (!QFileInfo(project).isFile()) {
            importFailed(t, context, QStringLiteral("Sorvex Quellmark project file not found: ") + project);
            return false;
        }
        QuellmarkQuantRequest request;
        request.program = common::quellmarkProgramPath(QuellmarkFolder);
        request.projectPath = project;
        request.taskId = t.search.taskId();
        request.quantitation = readQuellmarkOptions(t.settings.filter_options).quantitation();
        request.quantitationMethod = t.searchForm.QuantitationMethod;
        request.canQuantitate = QuellmarkCanQuantitate;
        request.acceptsLogin = QuellmarkAcceptsLogin;
        request.userName = SorvexUserName;
        request.password = SorvexPassword;
        const QuellmarkQuantCommand command = quellmarkQuantCommand(request);
        // Kept on the vendor state so the later polls report a search import or a quantitation,
        // whichever this command runs.
        t.vendor.QuantImportOnly = command.importOnly;
        if (!command.importOnly) importLog(context, EventInfo, QStringLiteral("Begin Sorvex Quellmark quantitation"));

        // An error file of an earlier run must not speak for this one.
        platform::removeSharedFile(quellmarkErrorFile(project));
        platform::ProcessOptions options;
        // The password reaches the program only through this environment variable, and only when
        // the command has one, never among the visible arguments.
        if (!command.password.isEmpty())
            options.extraEnvironment << QLatin1String(kQuellmarkPasswordVariable) + QLatin1Char('=') + command.password;
        auto process = std::make_unique<platform::Process>();
        try {
            process->start(command.program, command.arguments, options);
        } catch (const platform::Error&) {
            importFailed(t, context, QStringLiteral("Failed to execute Quellmark using command line: ") + command.text());
            return false;
        }
        // Any handle left from an earlier start is let go before the new one is kept, so the job
        // watches at most one program at a time.
        clsJob_CloseQuantProcessHandles(t);
        t.vendor.QuantProcess = std::move(process);
        // Set last, after a successful start, because the service step polls only while this flag
        // is on.
        t.job.setJob_quanting(true);
        return true;
    } catch (const std::exception& e) {
        importFailed(t, context, platform::errorReport(QStringLiteral("(TVS1082) "), e));
        return false;
    }
}

void clsJob_QuellmarkQuantitateService(const ImportStepTools& t) {
    const PeakListJobContext context = jobImportContext(t);
    try {
        // A pause stops the watching but not the program, which keeps running on its own; the job
        // then pauses as it was asked to.
        if (t.job.pauseRequested()) {
            // The program finishes its work on its own.
            t.job.setJob_quanting(false);
            clsJob_CloseQuantProcessHandles(t);
            if (!t.vendor.QuantImportOnly)
                importLog(context, EventWarning, QStringLiteral("Sorvex Quellmark quantitation still in progress"));
            t.job.dropPauseRequest();
            t.job.pauseAsAsked();
            return;
        }
        // With no process held, the code stays -1 and is treated as a failed run, so the error
        // file is checked.
        int exitCode = -1;
        if (platform::Process* process = t.vendor.QuantProcess.get()) {
            process->waitForFinished(0);  // takes notice of an end the event loop has not seen yet
            exitCode = process->exitCode();
        }
        // Still running: wait for the next tick with Job_quanting left set, so this poll runs
        // again.
        if (exitCode == platform::exitcodes::StillActive) return t.job.TimerOn();
        if (exitCode == 0) {
            if (!t.vendor.QuantImportOnly)
                importLog(context, EventInfo, QStringLiteral("End Sorvex Quellmark quantitation"));
        } else {
            const QString errorFile = quellmarkErrorFile(t.files.file().QuellmarkProjectPath);
            // The init step removed any earlier error file, so one that exists now was written by
            // this run; only its first line is reported.
            if (QFileInfo::exists(errorFile)) {
                const QString prefix = t.vendor.QuantImportOnly
                                           ? QStringLiteral("Sorvex Quellmark search import error: ")
                                           : QStringLiteral("Sorvex Quellmark quantitation error: ");
                importFailed(t, context, prefix + firstUtf16Line(errorFile));
            } else {
                importFailed(t, context, QStringLiteral("Sorvex Quellmark exit without error message, presume crashed"));
            }
        }
    } catch (const std::exception& e) {
        importFailed(t, context, platform::errorReport(QStringLiteral("(TVS1083) "), e));
    }
    // Reached after success, a failed exit or an exception: the watching ends and the timer is
    // restarted, so the task goes on either way.
    t.job.setJob_quanting(false);
    clsJob_CloseQuantProcessHandles(t);
    t.job.TimerOn();
}

void clsJob_CloseQuantProcessHandles(const ImportStepTools& t) {
    // A reference to the stored pointer, so the reset below empties the vendor state itself and
    // not a copy.
    std::unique_ptr<platform::Process>& process = t.vendor.QuantProcess;
    if (!process) return;
    // Released, not ended: the program carries on by itself, and the job only drops its handle to
    // it.
    process->release();
    process.reset();
}

}  // namespace tavrelsvc
