#include "common/TaskDbProblem.h"

#include "platform/AdoErrors.h"
#include "platform/Error.h"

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
