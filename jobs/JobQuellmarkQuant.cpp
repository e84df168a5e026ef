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
#include "jobs/clsJob.h"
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
void importFailed(clsJob& job, const PeakListJobContext& context, const QString& message) {
    importLog(context, EventError, message);
    job.noteCurrentFileFailed(message);
}

}  // namespace

bool clsJob_UpdateQuellmarkProjectStatus(clsJob& job) {
    return updateQuellmarkProjectStatus(job.files().file().QuellmarkProjectPath, job.searchProgress().SearchStatusRecord,
                                        QuellmarkSession, jobImportContext(job));
}

bool clsJob_QuellmarkQuantitateInit(clsJob& job) {
    const PeakListJobContext context = jobImportContext(job);
    try {
        const QString project = job.files().file().QuellmarkProjectPath;
        if (!QFileInfo(project).isFile()) {
            importFailed(job, context, QStringLiteral("Sorvex Quellmark project file not found: ") + project);
            return false;
        }
        QuellmarkQuantRequest request;
        request.program = common::quellmarkProgramPath(QuellmarkFolder);
        request.projectPath = project;
        request.taskId = job.search().taskId();
        request.quantitation = readQuellmarkOptions(job.settings.filter_options).quantitation();
        request.quantitationMethod = job.searchForm().QuantitationMethod;
        request.canQuantitate = QuellmarkCanQuantitate;
        request.acceptsLogin = QuellmarkAcceptsLogin;
        request.userName = SorvexUserName;
        request.password = SorvexPassword;
        const QuellmarkQuantCommand command = quellmarkQuantCommand(request);
        job.vendorImports().QuantImportOnly = command.importOnly;
        if (!command.importOnly) importLog(context, EventInfo, QStringLiteral("Begin Sorvex Quellmark quantitation"));

        // An error file of an earlier run must not speak for this one.
        platform::removeSharedFile(quellmarkErrorFile(project));
        platform::ProcessOptions options;
        if (!command.password.isEmpty())
            options.extraEnvironment << QLatin1String(kQuellmarkPasswordVariable) + QLatin1Char('=') + command.password;
        auto process = std::make_unique<platform::Process>();
        try {
            process->start(command.program, command.arguments, options);
        } catch (const platform::Error&) {
            importFailed(job, context, QStringLiteral("Failed to execute Quellmark using command line: ") + command.text());
            return false;
        }
        clsJob_CloseQuantProcessHandles(job);
        job.vendorImports().QuantProcess = std::move(process);
        job.setJob_quanting(true);
        return true;
    } catch (const std::exception& e) {
        importFailed(job, context, platform::errorReport(QStringLiteral("(TVS1082) "), e));
        return false;
    }
}

void clsJob_QuellmarkQuantitateService(clsJob& job) {
    const PeakListJobContext context = jobImportContext(job);
    try {
        if (job.pauseRequested()) {
            // The program finishes its work on its own.
            job.setJob_quanting(false);
            clsJob_CloseQuantProcessHandles(job);
            if (!job.vendorImports().QuantImportOnly)
                importLog(context, EventWarning, QStringLiteral("Sorvex Quellmark quantitation still in progress"));
            job.dropPauseRequest();
            job.pauseAsAsked();
            return;
        }
        int exitCode = -1;
        if (platform::Process* process = job.vendorImports().QuantProcess.get()) {
            process->waitForFinished(0);  // takes notice of an end the event loop has not seen yet
            exitCode = process->exitCode();
        }
        if (exitCode == platform::exitcodes::StillActive) return job.TimerOn();
        if (exitCode == 0) {
            if (!job.vendorImports().QuantImportOnly)
                importLog(context, EventInfo, QStringLiteral("End Sorvex Quellmark quantitation"));
        } else {
            const QString errorFile = quellmarkErrorFile(job.files().file().QuellmarkProjectPath);
            if (QFileInfo::exists(errorFile)) {
                const QString prefix = job.vendorImports().QuantImportOnly
                                           ? QStringLiteral("Sorvex Quellmark search import error: ")
                                           : QStringLiteral("Sorvex Quellmark quantitation error: ");
                importFailed(job, context, prefix + firstUtf16Line(errorFile));
            } else {
                importFailed(job, context, QStringLiteral("Sorvex Quellmark exit without error message, presume crashed"));
            }
        }
    } catch (const std::exception& e) {
        importFailed(job, context, platform::errorReport(QStringLiteral("(TVS1083) "), e));
    }
    job.setJob_quanting(false);
    clsJob_CloseQuantProcessHandles(job);
    job.TimerOn();
}

void clsJob_CloseQuantProcessHandles(clsJob& job) {
    std::unique_ptr<platform::Process>& process = job.vendorImports().QuantProcess;
    if (!process) return;
    process->release();
    process.reset();
}

}  // namespace tavrelsvc
