#include "servicecore/EventLog.h"

#include "common/Secrets.h"
#include "platform/Error.h"
#include "platform/SharedFile.h"
#include "platform/SysLog.h"
#include "platform/UniqueFd.h"
#include "servicecore/ProcessResources.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelsvc {

namespace {

struct StreamState {
    QString path;
    platform::UniqueFd fd;
    bool echo = false;
    // Something that is no file holds the name (a named pipe, say): the
    // lines go to standard error until it is gone.
    bool waiting = false;
};

StreamState& state() {
    static StreamState s;
    return s;
}

// The clients of the program folder's group read it, nobody else; a link
// planted in its place is replaced, never written through.
platform::UniqueFd openForAppending(const QString& path) {
    return platform::openForAppending(path, platform::FileReaders::OwnerAndGroup);
}

void closeFd() {
    state().fd.reset();
}

// A rotation moved the file away (or removed it): the open descriptor no
// longer names the file at the path, and the next line starts a new one.
void followRotation() {
    StreamState& s = state();
    struct stat atPath {}, open {};
    const bool present = ::stat(QFile::encodeName(s.path).constData(), &atPath) == 0;
    if (present && ::fstat(s.fd.get(), &open) == 0 && atPath.st_dev == open.st_dev && atPath.st_ino == open.st_ino) return;
    platform::UniqueFd fd = openForAppending(s.path);
    if (!fd) return;  // the old file takes the line rather than losing it
    s.fd = std::move(fd);
}

// What holds the log's name when it is no file a line can go into (a named
// pipe, a socket, a device, a folder); empty otherwise. Never opened.
QString squatterAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return QString();
    return platform::fileKindName(st.st_mode);
}

// The log's name is taken again once what held it is gone; a note in the
// file says where the lines of the meantime went.
bool endWait() {
    StreamState& s = state();
    if (!squatterAt(s.path).isEmpty()) return false;
    platform::UniqueFd fd = openForAppending(s.path);
    if (!fd) return false;
    s.fd = std::move(fd);
    s.waiting = false;
    return true;
}

bool writeWhole(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// The echo on standard error: a reader that went away (a closed terminal,
// `| head -1`) ends the echo, never the service; the file goes on.
void echo(const QByteArray& line) {
    StreamState& s = state();
    if (!writeWhole(STDERR_FILENO, line + '\n') && errno == EPIPE) s.echo = false;
}

}  // namespace

bool EventLogStream::open(const QString& path) {
    StreamState& s = state();
    platform::UniqueFd fd = openForAppending(path);
    s.path = path;
    s.waiting = false;
    if (fd) {
        s.fd = std::move(fd);
        return true;
    }
    // Anybody of the folder's group can put a named pipe at the name: the
    // service starts all the same, says so once, and waits it out, as it
    // does a named pipe at the task database's write-ahead log.
    const QString kind = squatterAt(path);
    if (kind.isEmpty()) return false;
    s.waiting = true;
    const QString said = QStringLiteral("The event log %1 is %2, not a file: the service writes its log to standard "
                                        "error until it is removed (rm '%1'), then goes on in the file by itself")
                             .arg(path, kind);
    std::fprintf(stderr, "%s\n", qPrintable(said));
    platform::writeSystemEvent(2, 109, said);
    return true;
}

void EventLogStream::close() { closeFd(); }

bool EventLogStream::isOpen() { return state().fd.valid() || state().waiting; }

void EventLogStream::setEcho(bool on) { state().echo = on; }

bool EventLogStream::writeLine(const QByteArray& line) {
    StreamState& s = state();
    const bool resumed = s.waiting && endWait();
    if (s.echo || s.waiting) echo(line);
    if (s.waiting) return true;
    if (!isOpen()) return false;
    followRotation();
    // One write for the whole line: the client reads the file while the service runs.
    const bool written = writeWhole(state().fd.get(), line + "\r\n");
    if (resumed)
        modGlobal_WriteEventLog(EventWarning, 0, QString(), QString(),
                                QStringLiteral("The event log was no file for a while: the lines of that time went to "
                                               "the service's standard error"));
    return written;
}

namespace {

QByteArray eventLineNow(short eventType, long taskNumber, const QString& taskLabel, const QString& dataFile,
                        const QString& message) {
    // Time is read before the date, each by its own reading.
    const QString time = common::eventTimeText(QTime::currentTime());
    const QString date = common::eventDateText(QDate::currentDate());
    // Whatever a caller passes, no password reaches the file.
    return common::encodeEventLine(formatEventLine(eventType, time, date, taskNumber, common::maskSecrets(taskLabel),
                                                   common::maskSecrets(dataFile), common::maskSecrets(message)));
}

}  // namespace

void EventLogStream::writeLastLine(short eventType, const QString& message) {
    const QByteArray line = eventLineNow(eventType, 0, QString(), QString(), message);
    StreamState& s = state();
    if (s.echo || s.waiting) echo(line);
    if (s.fd.valid()) writeWhole(s.fd.get(), line + "\r\n");
}

void modGlobal_WriteEventLog(short eventType, long taskNumber, const QString& taskLabel,
                             const QString& dataFile, const QString& message) {
    // A task's step that failed while the process is out of open files,
    // memory or threads is no error of the task: the shortage is said once
    // for all of them, and the step is taken again once it clears (an error
    // of its own is said then).
    if (eventType != EventInfo && taskNumber != 0 && processShortageNow()) return;
    if (EventLogStream::writeLine(eventLineNow(eventType, taskNumber, taskLabel, dataFile, message))) return;
    const QString reason = EventLogStream::isOpen() ? QStringLiteral("Write to event log file failed")
                                                    : QStringLiteral("Event log file is not open");
    platform::writeSystemEvent(
        1, 109, platform::numberedReport(QStringLiteral("(TVS1057) "), platform::errnum::BadFileNameOrNumber, reason));
}

}  // namespace tavrelsvc
