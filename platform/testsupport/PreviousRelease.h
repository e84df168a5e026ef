#pragma once
// The task database as the previous release made it: that release's own SQL
// scripts, kept as it shipped them (previous-release/), for the tests of a
// new build on a lab's older database. They stay as they are when the
// tables change; a release that changes them again moves them on.
#include "platform/AdoConnection.h"
#include "platform/testsupport/TestSupport.h"

#include <QStringList>

namespace testsupport {

// Makes the previous release's tables and indexes in the empty database.
inline void makePreviousReleaseTables(platform::AdoConnection& c) {
    const bool postgres = c.engine() == platform::AdoConnection::Engine::Postgres;
    const QString script = QString::fromUtf8(readFile(QStringLiteral(TAVREL_PREVIOUS_RELEASE_DIR "/tavrel-tables-%1.sql")
                                                          .arg(postgres ? QStringLiteral("postgresql")
                                                                        : QStringLiteral("sqlite"))));
    QStringList kept;
    for (const QString& line : script.split(u'\n'))
        if (!line.startsWith(QStringLiteral("--"))) kept << line;
    for (const QString& statement : kept.join(u'\n').split(u';'))
        if (!statement.trimmed().isEmpty()) c.execute(statement.trimmed());
}

}  // namespace testsupport
