/*
 * Wraps QProcess so that one Process handle owns at most one child. start() builds and configures
 * a fresh QProcess, throws the Error made by startFailure when it cannot start, and only then
 * keeps it along with the options it was given. Later calls read those kept options: readOutput
 * and readError give nothing for streams that were not captured, and exitCode maps the ended state
 * onto the program's exit codes. kill() ends and reaps the child; start() and the destructor call
 * it first. release() hands a running child to the application object instead.
 */
#include "platform/Process.h"

#include "platform/Error.h"
#include "platform/ExitCodes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace platform {

namespace {

// The longest single block inside waitForFinishedServingEvents before pending events are served
// again.
constexpr int kEventSliceMs = 50;

// A captured stream stays a QProcess pipe; an uncaptured one goes to the null device when hidden,
// else to the caller's own stream. Example: captureOutput alone, not hidden, gives
// ForwardedErrorChannel: output is read, and error shows on the caller's terminal.
void configure(QProcess& p, const ProcessOptions& o) {
    // A child never waits on our standard input: it reads end-of-file at once.
    p.setStandardInputFile(QProcess::nullDevice());
    const bool out = o.captureOutput;
    const bool err = o.captureError;
    if (out && err) {
        p.setProcessChannelMode(o.mergeErrorIntoOutput ? QProcess::MergedChannels
                                                       : QProcess::SeparateChannels);
    } else if (out) {
        // A channel redirected to a file must not be a forwarded one as well.
        if (o.hidden) p.setStandardErrorFile(QProcess::nullDevice());
        else p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    } else if (err) {
        if (o.hidden) p.setStandardOutputFile(QProcess::nullDevice());
        else p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    } else if (o.hidden) {
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
    } else {
        p.setProcessChannelMode(QProcess::ForwardedChannels);
    }
}

// The reason a program could not be started, as an error to throw.
Error startFailure(const QString& program, const QString& detail) {
    // A name with a slash is checked as a path, and a bare name is searched for the way the start
    // would. A program that exists but still failed is reported as PermissionDenied, with Qt's own
    // text when there is one.
    const bool hasFolder = program.contains(QLatin1Char('/'));
    const bool found = hasFolder ? QFileInfo::exists(program)
                                 : !QStandardPaths::findExecutable(program).isEmpty();
    QString text = QStringLiteral("Cannot start \"%1\": ").arg(program);
    if (program.isEmpty()) return Error(errnum::FileNotFound, text + QStringLiteral("no program given"));
    if (!found) return Error(errnum::FileNotFound, text + QStringLiteral("program not found"));
    return Error(errnum::PermissionDenied, text + (detail.isEmpty() ? QStringLiteral("permission denied") : detail));
}

}  // namespace

Process::Process() = default;

Process::~Process() { kill(); }

void Process::start(const QString& program, const QStringList& arguments, const ProcessOptions& options) {
    // Any earlier child is killed and reaped before a new one can take its place.
    kill();
    auto p = std::make_unique<QProcess>();
    configure(*p, options);
    p->setProgram(program);
    p->setArguments(arguments);
    if (!options.workingFolder.isEmpty()) p->setWorkingDirectory(options.workingFolder);
    if (!options.extraEnvironment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // "A=b=c" sets A to "b=c"; an entry without '=' sets its name to an empty value.
        for (const QString& entry : options.extraEnvironment)
            environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        p->setProcessEnvironment(environment);
    }
    if (program.isEmpty()) throw startFailure(program, QString());
    // Read-only, because standard input is already the null device.
    p->start(QIODevice::ReadOnly);
    // On failure the new QProcess dies with the exception, and process_ keeps what it held.
    if (!p->waitForStarted(-1)) throw startFailure(program, p->errorString());
    // The options are stored only after a successful start, so readOutput and readError follow the
    // child that runs.
    process_ = std::move(p);
    options_ = options;
}

qint64 Process::startDetached(const QString& program, const QStringList& arguments,
                              const ProcessOptions& options) {
    // Only hidden and workingFolder are applied here; capture, merging and extra environment are
    // ignored.
    if (program.isEmpty()) throw startFailure(program, QString());
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    if (!options.workingFolder.isEmpty()) p.setWorkingDirectory(options.workingFolder);
    if (options.hidden) {
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
    }
    qint64 pid = 0;
    if (!p.startDetached(&pid)) throw startFailure(program, p.errorString());
    return pid;
}

bool Process::isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

qint64 Process::processId() const { return process_ ? process_->processId() : 0; }

bool Process::waitForFinished(int timeoutMs) {
    if (!isRunning()) return true;
    // Any negative limit means no limit; the answer comes from the state afterwards, so a timeout
    // gives false.
    process_->waitForFinished(timeoutMs < 0 ? -1 : timeoutMs);
    return !isRunning();
}

bool Process::waitForFinishedServingEvents(int timeoutMs, const std::function<bool()>& stop) {
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    while (isRunning()) {
        if (stop && stop()) return false;
        if (deadline.hasExpired()) return false;
        // The remaining time caps the last slice so the deadline is not overshot. With a 120 ms
        // limit the waits are 50, 50, then 20.
        const qint64 remaining = deadline.isForever() ? kEventSliceMs : deadline.remainingTime();
        // Blocks on the child (and reads its pipes) for one slice, then lets the
        // program's timers and other events run.
        process_->waitForFinished(static_cast<int>(std::min<qint64>(kEventSliceMs, remaining)));
        // With no application object there are no events to serve, and the loop only waits.
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        // The events just served may have killed the child or restarted this
        // handle; the loop condition looks again.
    }
    return true;
}

int Process::exitCode() const {
    if (!process_) return -1;
    if (isRunning()) return exitcodes::StillActive;
    // For a crash, QProcess reports the signal as the exit code, so a child killed by signal 9
    // reads 137.
    if (process_->exitStatus() == QProcess::CrashExit) return 128 + process_->exitCode();
    return exitcodes::fromStatus(process_->exitCode());
}

bool Process::crashed() const {
    return process_ && !isRunning() && process_->exitStatus() == QProcess::CrashExit;
}

QByteArray Process::readOutput() {
    if (!process_ || !options_.captureOutput) return {};
    return process_->readAllStandardOutput();
}

QByteArray Process::readError() {
    // Merged: standard error arrived in readOutput().
    if (!process_ || !options_.captureError) return {};
    // The merged error already arrived through readOutput().
    if (options_.captureOutput && options_.mergeErrorIntoOutput) return {};
    return process_->readAllStandardError();
}

void Process::release() {
    if (!process_) return;
    // A child that has ended, or one that nothing could reap later, is dropped here; kill() does
    // nothing for an ended one.
    if (!isRunning() || !QCoreApplication::instance()) {
        kill();
        process_.reset();
        return;
    }
    QProcess* child = process_.release();
    // Parenting the child to the application frees it with the program, and deleteLater frees it
    // as soon as it finishes.
    child->setParent(QCoreApplication::instance());
    QObject::connect(child, &QProcess::finished, child, &QObject::deleteLater);
}

void Process::kill() {
    if (!isRunning()) return;
    process_->kill();
    process_->waitForFinished(-1);
}

QString fileArgument(const QString& path) {
    // "-rf" becomes "./-rf"; "/tmp/x" and "./x" stay as they are.
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("./"))) return path;
    return QStringLiteral("./") + path;
}

}  // namespace platform
