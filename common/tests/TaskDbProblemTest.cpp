#include "common/TaskDbProblem.h"

#include "platform/AdoErrors.h"
#include "platform/Error.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString kServer = "Provider=PostgreSQL;Data Source=db.lab:5432;Initial Catalog=tavrel;User ID=lab;Password=x";
const QString kFile = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/var/lib/tavrel/TaskDB.mdb";

}  // namespace

// A server that is down passes once it is back, and a start waits for it; a
// server that answered and refused, and a file, do not.
TEST(TaskDbProblem, AServerDownIsToldFromARefusal) {
    using platform::adoerr::ConnectFailed;
    const struct {
        const char* name;
        long number;
        const char* text;
        const QString& connection;
        bool down;
    } cases[] = {
        {"nothing listens", ConnectFailed,
         "Cannot connect to the PostgreSQL database tavrel at db.lab:5432: connection to server at \"db.lab\", port "
         "5432 failed: Connection refused",
         kServer, true},
        {"no answer in time", platform::adoerr::Timeout, "no answer within 15 seconds", kServer, true},
        {"starting up", ConnectFailed, "connection to server failed: FATAL:  the database system is starting up", kServer,
         true},
        {"no route", ConnectFailed, "connection to server failed: No route to host", kServer, true},
        {"a wrong password", ConnectFailed,
         "connection to server at \"db.lab\", port 5432 failed: FATAL:  password authentication failed for user \"lab\"",
         kServer, false},
        {"no such database", ConnectFailed,
         "connection to server failed: FATAL:  database \"tavrel\" does not exist", kServer, false},
        {"a name not known", ConnectFailed, "could not translate host name \"db.lab\" to address", kServer, false},
        {"a file that is not there", ConnectFailed, "Could not find file '/var/lib/tavrel/TaskDB.mdb'.", kFile, false},
        {"a file's refused connection text", ConnectFailed, "Connection refused", kFile, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::isTaskDatabaseServerDown(platform::Error(c.number, QString::fromLatin1(c.text)), c.connection),
                  c.down)
            << c.name;
}

// The command's error ends with where it happened, the number as the
// database layer shows it (its own negative numbers in hexadecimal digits)
// and the engine's words without the password.
TEST(TaskDbProblem, TheCommandsErrorEndsWithItsNumberAndWords) {
    const struct {
        const char* name;
        long number;
        const char* text;
        const char* last;
    } cases[] = {
        {"the layer's own number", platform::adoerr::Timeout, "no answer within 15 seconds",
         "(cmdTaskRun_Click: error 80040E31: no answer within 15 seconds)"},
        {"a number of its own", platform::adoerr::DiskFull, "database or disk is full",
         "(cmdTaskRun_Click: error 3026: database or disk is full)"},
        {"words naming the password", platform::adoerr::ConnectFailed, "refused for Password=x",
         "(cmdTaskRun_Click: error 80004005: refused for Password=***)"},
    };
    for (const auto& c : cases) {
        const QString said = common::taskDatabaseCommandError(
            "cmdTaskRun_Click", platform::Error(c.number, QString::fromLatin1(c.text)), kServer);
        EXPECT_EQ(said.split("\r\n").last().toStdString(), c.last) << c.name;
    }
}

// A fault of the database itself, in a command: what is wrong in words
// first, then what became of the command, which database, what to do, and
// the handler with the error's number last. A server's time-out is no lock.
TEST(TaskDbProblem, AFaultOfTheDatabaseInACommandIsSaidInWords) {
    using namespace platform::adoerr;
    const QString fate = "Run: the task was not stored; it stays in the Task Editor.";
    const struct {
        const char* name;
        long number;
        const QString& connection;
        const char* first;  // the first line
        const char* todo;   // a part of what to do
    } cases[] = {
        {"full", DiskFull, kFile, "The task database is full, or the disk that holds it is.", "Free space on the disk"},
        {"read-only or failing", DiskIoError, kFile, "The task database cannot be written: it, or its folder, is "
         "read-only for this account, or its disk fails.", "writable for this account"},
        {"damaged", DatabaseDamaged, kFile, "The task database is damaged.", "restore"},
        {"locked", Timeout, kFile, "The task database is locked by another program, which did not let go in time.",
         "end the program that holds"},
        {"a server that does not answer", Timeout, kServer,
         "The task database could not be reached, so this could not be done.", "connects again by itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString said = common::taskDatabaseCommandError(
            "cmdTaskRun_Click", platform::Error(c.number, "the engine's words"), c.connection, fate);
        const QStringList lines = said.split("\r\n");
        ASSERT_GE(lines.size(), 4) << said.toStdString();
        EXPECT_EQ(lines[0], c.first) << said.toStdString();
        EXPECT_EQ(lines[1], fate) << said.toStdString();
        EXPECT_TRUE(said.contains(c.todo)) << said.toStdString();
        EXPECT_TRUE(lines.last().startsWith("(cmdTaskRun_Click: error ")) << said.toStdString();
        EXPECT_TRUE(common::isTaskDatabaseError(platform::Error(c.number, "x")));
        EXPECT_FALSE(said.contains("Password=x")) << said.toStdString();
    }
}
