// The folder of a user's own locks: never one another account could make or
// enter.
#include "platform/PrivateFolder.h"

#include "platform/testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Permission bits of the path itself, read by lstat without following a link; 0 when it cannot be
// read, which never equals an expected 0700.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(UserRuntimeFolder, TheRuntimeFolderWhenItIsTheUsersAloneElseANameOfTheUsersOwn) {
    QTemporaryDir runtime, temp;
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    // TMPDIR points at the test's own temporary folder, so the fallback name is made there and
    // removed with it.
    testsupport::EnvGuard tmp("TMPDIR", QFile::encodeName(temp.path()));
    // The fallback carries the effective user id, e.g. "tavrel-1000" for uid 1000.
    const QString fallback = temp.path() + QStringLiteral("/tavrel-%1").arg(::geteuid());
    struct Row {
        const char* what;
        mode_t runtimeMode;
        QString expected;
    } rows[] = {
        {"the user's runtime folder", 0700, runtime.path() + "/tavrel"},
        {"a runtime folder others may enter", 0777, fallback},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Mode 0777 lets any account enter the runtime folder, so that row must get the fallback
        // instead.
        ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), row.runtimeMode), 0);
        testsupport::EnvGuard xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QString problem;
        EXPECT_EQ(platform::userRuntimeFolder(&problem), row.expected) << qPrintable(problem);
        // Whichever folder is chosen, the runtime one or the fallback, must end with mode 0700.
        EXPECT_EQ(modeOf(row.expected), mode_t(0700));
    }
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);

    // A name another account made first in the temporary folder is passed by.
    if (::geteuid() == 0) {
        QDir(fallback).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(fallback));
        // Handing the name to uid and gid 65534 makes it another account's; only root may chown,
        // hence the check above.
        ASSERT_EQ(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
        testsupport::EnvGuard xdg("XDG_RUNTIME_DIR", std::nullopt);
        const QString inHome = QDir::homePath() + "/.cache/tavrel";
        // Whether the home cache folder was there before decides whether the test may remove it
        // afterwards.
        const bool there = QFileInfo::exists(inHome);
        const QString folder = platform::userRuntimeFolder();
        EXPECT_NE(folder, fallback);
        EXPECT_FALSE(folder.startsWith(temp.path())) << qPrintable(folder);
        // Removed only when this call made it; rmdir leaves a folder that is not empty.
        if (!there && folder == inHome) QDir().rmdir(inHome);
    }
}

}  // namespace
