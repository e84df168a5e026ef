// Preloaded into a program that removes a folder tree (LD_PRELOAD): the
// moment the program opens a folder named $TAVREL_SWAP_NAME, that entry is
// renamed aside and a symbolic link to $TAVREL_SWAP_TARGET put in its place,
// then the open goes on. A racing account could win this moment only now and
// then; here it comes every time, so a walk that follows the link is caught
// at once. Each swap is told on stderr ("swapped NAME"), so the caller knows
// the race was run.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using RealOpenat = int (*)(int, const char*, int, ...);

RealOpenat realOpenat() {
    static const RealOpenat real = reinterpret_cast<RealOpenat>(dlsym(RTLD_NEXT, "openat"));
    return real;
}

void swapIfNamed(int dirfd, const char* path, int flags) {
    const char* name = std::getenv("TAVREL_SWAP_NAME");
    const char* target = std::getenv("TAVREL_SWAP_TARGET");
    if (!name || !target || !(flags & O_DIRECTORY) || std::strcmp(path, name) != 0) return;
    const std::string aside = std::string(path) + ".aside";
    if (::renameat(dirfd, path, dirfd, aside.c_str()) != 0) return;
    if (::symlinkat(target, dirfd, path) != 0) return;
    std::fprintf(stderr, "swapped %s\n", path);
}

int hooked(int dirfd, const char* path, int flags, va_list ap) {
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
    swapIfNamed(dirfd, path, flags);
    return realOpenat()(dirfd, path, flags, mode);
}

}  // namespace

extern "C" int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int fd = hooked(dirfd, path, flags, ap);
    va_end(ap);
    return fd;
}

extern "C" int openat64(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int fd = hooked(dirfd, path, flags, ap);
    va_end(ap);
    return fd;
}
