/*
 * Turns the file engine's failures into the task database's error numbers, and into texts that
 * name the database file and say what to do. sqliteFaultNumber maps an engine result code to a
 * number. sqliteFaultText then builds the description; for disk and damage faults it first checks
 * the side files next to the database, since one of them may be to blame. sqliteSideFileProblemOf
 * runs the same check, starting from a connection string.
 */
#include "platform/AdoFileFaults.h"

#include "platform/AdoErrors.h"
#include "platform/AdoInternal.h"
#include "platform/OleDbConnectionString.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace platform {

namespace {

struct SideFile {
    const char* suffix;
    const char* role;
};

// Checked in this order, so the write-ahead log is reported first when more than one side file is
// wrong.
constexpr SideFile kSideFiles[] = {
    {"-wal", "write-ahead log"},
    {"-shm", "shared index"},
    {"-journal", "rollback journal"},
};

}  // namespace

QString sqliteSideFileProblem(const QString& databaseFile) {
    if (databaseFile.isEmpty()) return {};
    for (const SideFile& side : kSideFiles) {
        const QString path = databaseFile + QLatin1String(side.suffix);
        struct stat st {};
        // lstat reports a symbolic link as a link instead of following it, so a link counts as not
        // a file. A path lstat cannot read, usually an absent one, is skipped, and so is a regular
        // file.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) continue;
        return QStringLiteral("The task database's %1 %2 is %3, not a file: the database is not used while it is "
                              "there. Remove it (rm '%2'); the programs go on by themselves once it is gone.")
            .arg(QLatin1String(side.role), path, fileKindName(st.st_mode));
    }
    return {};
}

QString sqliteSideFileProblemOf(const QString& connectionString) {
    try {
        const auto cs = OleDbConnectionString::parse(connectionString);
        // Only the file provider's data source names a file; a server's connection string yields
        // empty.
        return isFileProvider(cs.provider()) ? sqliteSideFileProblem(cs.dataSource()) : QString();
    } catch (const std::exception&) {
        return {};  // a string that does not parse is refused where it is opened
    }
}

// Only these seven codes count as a fault of the database; 0 tells the caller the code is none of
// them.
long sqliteFaultNumber(int primaryCode) {
    switch (primaryCode) {
    case 13: return adoerr::DiskFull;         // SQLITE_FULL
    case 8:                                   // SQLITE_READONLY
    case 10:                                  // SQLITE_IOERR
    case 14:                                  // SQLITE_CANTOPEN
    case 15: return adoerr::DiskIoError;      // SQLITE_PROTOCOL
    case 11:                                  // SQLITE_CORRUPT
    case 26: return adoerr::DatabaseDamaged;  // SQLITE_NOTADB
    default: return 0;
    }
}

QString sqliteFaultText(long number, const QString& engineText, const QString& databaseFile) {
    if (number == adoerr::DiskIoError || number == adoerr::DatabaseDamaged) {
        const QString side = sqliteSideFileProblem(databaseFile);
        if (!side.isEmpty()) return side;
    }
    // The engine text is kept as it is when no file is known or the text already names it. Else
    // the absolute path is added, so "disk I/O error" for tasks.db becomes "disk I/O error
    // (/dir/tasks.db)".
    if (databaseFile.isEmpty() || engineText.contains(databaseFile)) return engineText;
    return engineText + QStringLiteral(" (") + QFileInfo(databaseFile).absoluteFilePath() + QLatin1Char(')');
}

}  // namespace platform
