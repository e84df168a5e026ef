#include "common/TaskDbScript.h"

#include "common/TaskDbTables.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace common {

QString taskDbScriptFileName(bool postgres) {
    return postgres ? QStringLiteral("tavrel-tables-postgresql.sql") : QStringLiteral("tavrel-tables-sqlite.sql");
}

namespace {

// A path as a shell takes it: quoted unless it holds only plain characters.
QString shellPath(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@%+,-]+$"));
    if (plain.match(path).hasMatch()) return path;
    return QLatin1Char('\'') + QString(path).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

}  // namespace

QString makeSqliteTaskDbLine(const QString& file) {
    const QString target = shellPath(file);
    const QString data = platform::installedDataFolder();
    const QString source =
        !data.isEmpty()
            ? QStringLiteral("sqlite3 %1 <%2").arg(target, shellPath(QDir(data).filePath(QStringLiteral("sql/")) +
                                                                      taskDbScriptFileName(false)))
            : QStringLiteral("%1 sqlite | sqlite3 %2")
                  .arg(shellPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("task-db-sql"))),
                       target);
    return source + QStringLiteral(" && chmod 660 ") + target;
}

QString taskDbScript(bool postgres) {
    QString out = postgres ? QStringLiteral("-- The tables of a Tavrel task database on PostgreSQL.\n"
                                            "-- Run once, as the database's owner, in one transaction:\n"
                                            "--   psql --single-transaction -v ON_ERROR_STOP=1 -f %1 DATABASE\n")
                           : QStringLiteral("-- The tables of a Tavrel task database in a SQLite file.\n"
                                            "--   sqlite3 TaskDB.mdb < %1\n");
    out = out.arg(taskDbScriptFileName(postgres));
    out += QStringLiteral("-- Made by task-db-sql from the programs' own table definitions; do not edit.\n");
    for (const TableDef& table : taskDbTables()) {
        out += QStringLiteral("\nCREATE TABLE ") + table.name + QStringLiteral(" (\n    ") +
               columnDefinitionsSql(table, postgres).join(QStringLiteral(",\n    ")) + QStringLiteral("\n);\n");
        for (const IndexDef& index : taskDbIndexes())
            if (index.table == table.name) out += createIndexSql(index) + QStringLiteral(";\n");
    }
    return out;
}

}  // namespace common
