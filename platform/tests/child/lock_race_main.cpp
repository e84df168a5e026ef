// Takes the lock file named by its argument while, between its open and its
// lock, another holder puts a new file of its own in the name's place and
// locks it, as a program replacing a planted file would. The lock the kernel
// grants on the file that is no longer named is no lock: the answer must be
// that the lock is held.
//
// The swap happens inside this program's own fcntl, so it comes at the one
// moment that matters every time. Exit status: 0 held (right), 1 taken, 2
// refused, 3 the swap never happened.
#include "platform/KernelLockFile.h"

#include <QByteArray>
#include <QFile>

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray swapPath;  // armed while not empty
int holder = -1;

using RealFcntl = int (*)(int, int, ...);

RealFcntl realFcntl() {
    static const RealFcntl real = [] {
        void* f = dlsym(RTLD_NEXT, "fcntl64");
        if (!f) f = dlsym(RTLD_NEXT, "fcntl");
        return reinterpret_cast<RealFcntl>(f);
    }();
    return real;
}

void swapAndHold() {
    const QByteArray fresh = swapPath + ".fresh";
    holder = ::open(fresh.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (holder < 0 || ::rename(fresh.constData(), swapPath.constData()) != 0) return;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    realFcntl()(holder, F_OFD_SETLK, &whole);
}

int hooked(int fd, int cmd, void* arg) {
    if (cmd == F_OFD_SETLK && !swapPath.isEmpty()) {
        swapAndHold();
        swapPath.clear();
    }
    return realFcntl()(fd, cmd, arg);
}

}  // namespace

extern "C" int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return hooked(fd, cmd, arg);
}

extern "C" int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return hooked(fd, cmd, arg);
}

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    swapPath = QByteArray(argv[1]);
    platform::KernelLockFile lock;
    const platform::KernelLockFile::Outcome outcome = lock.tryLock(QFile::decodeName(argv[1]));
    if (!swapPath.isEmpty() || holder < 0) return 3;
    switch (outcome) {
        case platform::KernelLockFile::Outcome::Held: return 0;
        case platform::KernelLockFile::Outcome::Taken: return 1;
        case platform::KernelLockFile::Outcome::Refused: std::fprintf(stderr, "%s\n", qPrintable(lock.problem())); return 2;
    }
    return 2;
}
