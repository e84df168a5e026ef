/*
 * Finds out whether the process is out of descriptors, memory or threads by trying to take one of
 * each and giving it back at once. It keeps the last shortage it reported in one function-local
 * value, so the event log gets a line only when the answer changes. processShortageNow is the only
 * writer of that value, and processShortageSaid reads it.
 */
#include "servicecore/ProcessResources.h"

#include "servicecore/EventLog.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tavrelsvc {

namespace {

// Enough for a step that reads a file or starts a program, not so much that
// a look costs anything.
constexpr size_t kMemoryLookBytes = 8u << 20;

// Set only by processShortageNow. It is empty until a shortage is reported, and empty again once
// that shortage clears.
std::optional<ProcessShortage>& said() {
    static std::optional<ProcessShortage> value;
    return value;
}

bool descriptorsShort() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    // EMFILE is the process's own limit and ENFILE the system's table. Any other failure to open
    // is not taken as a shortage.
    return errno == EMFILE || errno == ENFILE;
}

bool memoryShort() {
    // 8 << 20 is 8 MiB, mapped and unmapped at once. A mapping that fails for any reason other
    // than ENOMEM does not count.
    void* p = ::mmap(nullptr, kMemoryLookBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return errno == ENOMEM;
    ::munmap(p, kMemoryLookBytes);
    return false;
}

void* nothing(void*) { return nullptr; }

bool threadsShort() {
    pthread_t thread;
    const int rc = ::pthread_create(&thread, nullptr, nothing, nullptr);
    if (rc == 0) {
        ::pthread_join(thread, nullptr);
        return false;
    }
    // EAGAIN (a thread limit reached) and ENOMEM (no memory for the new thread) both read as
    // Threads.
    return rc == EAGAIN || rc == ENOMEM;
}

}  // namespace

QString processShortageWords(ProcessShortage shortage) {
    switch (shortage) {
        case ProcessShortage::OpenFiles:
            return QStringLiteral("the service has run out of open files: raise its limit (LimitNOFILE / ulimit -n)");
        case ProcessShortage::Memory:
            return QStringLiteral("the service has run out of memory: raise its limit (LimitAS / ulimit -v) or free "
                                  "memory on the computer");
        case ProcessShortage::Threads:
            return QStringLiteral("the service cannot start threads: raise its limit (LimitNPROC or TasksMax / "
                                  "ulimit -u)");
    }
    return QString();
}

std::optional<ProcessShortage> processShortageNow() {
    std::optional<ProcessShortage> now;
    // The checks run in this order and stop at the first hit, so with files and memory both short
    // the answer is OpenFiles.
    if (descriptorsShort()) now = ProcessShortage::OpenFiles;
    else if (memoryShort()) now = ProcessShortage::Memory;
    else if (threadsShort()) now = ProcessShortage::Threads;
    std::optional<ProcessShortage>& before = said();
    // An unchanged answer, short or not, writes nothing. A service that stays short is logged
    // once.
    if (now == before) return now;
    if (now) {
        modGlobal_WriteEventLog(EventWarning, 0, QStringLiteral(" "), QStringLiteral(" "),
                                QStringLiteral("Tasks wait: ") + processShortageWords(*now) +
                                    QStringLiteral("; they go on by themselves once it is raised"));
    } else {
        // Reached only when a shortage was reported and none is found now, so before holds a
        // value. A change from one shortage to another takes the Warning branch instead.
        const QString what = *before == ProcessShortage::OpenFiles ? QStringLiteral("open files")
                             : *before == ProcessShortage::Memory  ? QStringLiteral("memory")
                                                                   : QStringLiteral("threads");
        modGlobal_WriteEventLog(EventInfo, 0, QStringLiteral(" "), QStringLiteral(" "),
                                QStringLiteral("the service has %1 again; the tasks that waited go on").arg(what));
    }
    before = now;
    return now;
}

bool processShortageSaid() { return said().has_value(); }

}  // namespace tavrelsvc
