#include "clientcore/TaskDbCheck.h"
#include "common/Secrets.h"
#include "clientcore/TaskDbSchema.h"
#include "common/TaskDbTables.h"
#include "platform/AdoErrors.h"
#include "common/TaskDbUpgrade.h"
#include "common/tests/TaskDbFixture.h"
#include "platform/OleDbConnectionString.h"
#include "platform/testsupport/PreviousRelease.h"

#include <QCoreApplication>

#include <optional>
#include <thread>

#include <QDateTime>

using namespace taskdbtest;
using tavrel::TaskDbCheckResult;

class TaskDbCheck : public TaskDbTest {
protected:
    bool fileDatabase() const { return GetParam() == testsupport::DbEngine::Sqlite; }
    TaskDbCheckResult check() { return tavrel::modGlobal_CheckTaskDatabase(c, "me", "HERE"); }
    void oldLayoutB() {
        createOldTable(common::kTasksTable, common::kTasksTable, {"filter_fields"});
        createOldTable(common::kFilesTable, common::kFilesTable);
        createOldTable(common::kResultsTable, common::kResultsTable);
    }
};

TEST_P(TaskDbCheck, CurrentDatabaseIsReadyWithoutQuestions) {
    ASSERT_TRUE(tavrel::modGlobal_CreateTaskDatabase(c));
    EXPECT_EQ(check(), TaskDbCheckResult::Ready);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_P(TaskDbCheck, OstraneDatabaseIsRefused) {
    ASSERT_TRUE(tavrel::modGlobal_CreateTaskDatabase(c));
    c.execute("ALTER TABLE Sorvex_Tavrel_Tasks ADD COLUMN gkr_user_name VARCHAR(64)");
    EXPECT_EQ(check(), TaskDbCheckResult::ShowConnectionSettings);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0],
              "Cannot retrieve data from current task database.\r\n"
              "Modify the connection settings or create a new database.\r\n\r\n"
              "A standard Tavrel client is not permitted to connect to a Sorvex Ostrane database\r\n"
              "(Error number 3E9)");
}

// A database the previous release made, with its rows: every column the
// definitions name and it lacks is added, narrow path columns are widened,
// without a question and without touching a row, on both engines.
TEST_P(TaskDbCheck, AnOlderDatabaseIsBroughtUpToDateByAdditionsAlone) {
    testsupport::makePreviousReleaseTables(c);
    const QString longPath = "/data/" + QString(300, 'p') + ".qpl";
    testsupport::insertRow(c, common::kTasksTable,
                           {{"task_UID", 1}, {"task_label", "Old"}, {"parameter_set", "/p.par"},
                            {"schedule_type", "now"}, {"start_time", QDateTime(QDate(2024, 1, 2), QTime(3, 4))},
                            {"task_status", "completed"}});
    ASSERT_EQ(errorNumberOf([&] { tavrel::taskDatabaseLayoutCode(c); }), platform::adoerr::ItemNotFound);

    EXPECT_EQ(check(), TaskDbCheckResult::Ready);
    EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.texts.join('\n'));
    EXPECT_EQ(tavrel::taskDatabaseLayoutCode(c), 0);
    EXPECT_EQ(count(common::kTasksTable), 1);
    // Paths are kept whole on the server too, which kept them at 255 before.
    testsupport::insertRow(c, common::kFilesTable,
                           {{"file_number", 1}, {"task_UID", 1}, {"file_name", longPath},
                            {"next_action", QDateTime(QDate(2024, 1, 2), QTime(3, 4))}});
    QSqlQuery q = c.query("SELECT file_name FROM Sorvex_Tavrel_Files");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), longPath);
    // A second program on the upgraded database finds nothing left to do.
    EXPECT_TRUE(common::upgradeTaskDatabase(c).changes.isEmpty());
}

// A server database whose tables another role owns cannot be altered by
// this user: it is found lacking and referred to the SQL script as before,
// and the statements its owner can run are named.
TEST_P(TaskDbCheck, AnOlderServerDatabaseThisUserCannotAlterIsReferredToItsOwner) {
    if (fileDatabase()) GTEST_SKIP() << "a file has no owner but its file's";
    const QString role = QStringLiteral("tavrel_lab_%1").arg(QCoreApplication::applicationPid());
    c.execute("CREATE ROLE " + role + " LOGIN");
    struct DropRole {
        platform::AdoConnection& c;
        QString role;
        ~DropRole() {
            try {
                c.execute("DROP OWNED BY " + role);
                c.execute("DROP ROLE " + role);
            } catch (const platform::Error&) {
            }
        }
    } dropRole{c, role};
    testsupport::makePreviousReleaseTables(c);
    for (const auto& table : common::taskDbTables())
        if (c.tableExists(table.name)) c.execute("GRANT ALL ON " + table.name + " TO " + role);
    auto cs = platform::OleDbConnectionString::parse(db->connectionString());
    cs.setValue("User ID", role);
    platform::AdoConnection lab;
    lab.open(cs.toString());

    const common::TaskDbUpgrade up = common::upgradeTaskDatabase(lab);
    ASSERT_TRUE(up.failure.has_value());
    EXPECT_TRUE(up.changes.isEmpty());
    EXPECT_TRUE(up.wanted.join(' ').contains("ALTER TABLE Sorvex_Tavrel_Tasks ADD COLUMN status_note TEXT;"))
        << qPrintable(up.wanted.join(' '));
    EXPECT_TRUE(up.wanted.join(' ').contains("ALTER TABLE Sorvex_Tavrel_Files ALTER COLUMN file_name TYPE TEXT;"));

    boxes.answers = {platform::vbCancel};
    EXPECT_EQ(tavrel::modGlobal_CheckTaskDatabase(lab, "me", "HERE"), TaskDbCheckResult::EndClient);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.styles[0], platform::vbRetryCancel);
    EXPECT_TRUE(boxes.texts[0].startsWith("The Sorvex Tavrel task database requires updating."));
    // The connection is named, its password never shown.
    EXPECT_TRUE(boxes.texts[0].endsWith(" using the SQL script for " + common::maskSecrets(lab.connectionString())))
        << boxes.texts[0].toStdString();

    // Once the owner has run them, the lab's client goes on.
    for (const QString& statement : up.wanted) c.execute(statement.chopped(1));
    EXPECT_EQ(tavrel::modGlobal_CheckTaskDatabase(lab, "me", "HERE"), TaskDbCheckResult::Ready);
}

// Two programs that start on an older database at once: each addition is
// made once, by one of them, and neither fails.
TEST_P(TaskDbCheck, TwoProgramsUpgradingAtOnceBothGoOn) {
    testsupport::makePreviousReleaseTables(c);
    std::optional<common::TaskDbUpgrade> there;
    std::thread other([&] {
        platform::AdoConnection o;
        o.open(db->connectionString());
        there = common::upgradeTaskDatabase(o);
    });
    const common::TaskDbUpgrade here = common::upgradeTaskDatabase(c);
    other.join();
    ASSERT_TRUE(there.has_value());
    EXPECT_FALSE(here.failure.has_value()) << qPrintable(here.failure ? here.failure->description() : "");
    EXPECT_FALSE(there->failure.has_value()) << qPrintable(there->failure ? there->failure->description() : "");
    EXPECT_EQ((here.changes + there->changes).count("added the column status_note to Sorvex_Tavrel_Tasks"), 1);
    EXPECT_EQ(tavrel::taskDatabaseLayoutCode(c), 0);
}

TEST_P(TaskDbCheck, NotNullWaitFlagIsOldOnEveryEngine) {
    createOldTable(common::kTasksTable, common::kTasksTable, {}, {"pre_task_wait"});
    createOldTable(common::kFilesTable, common::kFilesTable);
    createOldTable(common::kResultsTable, common::kResultsTable);
    EXPECT_EQ(tavrel::taskDatabaseLayoutCode(c), tavrel::kLayoutMissingColumn);
    boxes.answers = {platform::vbCancel};
    EXPECT_EQ(check(), TaskDbCheckResult::EndClient);  // the user keeps the database as it is
    EXPECT_TRUE(c.tableExists(common::kTasksTable));
    EXPECT_EQ(tavrel::taskDatabaseLayoutCode(c), tavrel::kLayoutMissingColumn);
    EXPECT_EQ(check(), TaskDbCheckResult::Ready);
    EXPECT_EQ(tavrel::taskDatabaseLayoutCode(c), 0);
}

TEST_P(TaskDbCheck, OldTableNamesOrNoTablesAtAll) {
    // An empty database: a file is a connection problem, a server database
    // one for the SQL script.
    if (!fileDatabase()) boxes.answers = {platform::vbRetry};
    EXPECT_EQ(check(), TaskDbCheckResult::ShowConnectionSettings);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(fileDatabase() ? "Error number 80040E37" : "requires updating"))
        << boxes.texts[0].toStdString();
    boxes.texts.clear();

    createOldTable(common::kTasksTable, "Task");
    createOldTable(common::kFilesTable, "Files");
    createOldTable(common::kResultsTable, "Results");
    if (!fileDatabase()) boxes.answers = {platform::vbRetry};
    const auto result = check();
    if (fileDatabase()) {
        EXPECT_EQ(result, TaskDbCheckResult::Ready);
        EXPECT_TRUE(c.tableExists(common::kTasksTable));
    } else {
        EXPECT_EQ(result, TaskDbCheckResult::ShowConnectionSettings);
        EXPECT_TRUE(c.tableExists("Task"));
    }
}

// A database of the current layout made before the indexes were part of it:
// the check adds them without a question and without touching a row. One
// that cannot be made (its name is taken here) is left out, and the client
// goes on; the next check makes what is missing then.
TEST_P(TaskDbCheck, ACurrentDatabaseWithoutIndexesGetsThemAndKeepsItsRows) {
    ASSERT_TRUE(tavrel::modGlobal_CreateTaskDatabase(c));
    for (const auto& index : common::taskDbIndexes()) {
        ASSERT_TRUE(c.indexExists(index.name)) << qPrintable(index.name);
        c.execute("DROP INDEX " + index.name);
    }
    c.execute("INSERT INTO Sorvex_Tavrel_Results (result_number, task_UID, input_data_file, submitted, returned, "
              "auto_print) VALUES (1, 7, 'a.qpl', ?, ?, 1)",
              {QDateTime(QDate(2024, 1, 2), QTime(3, 4)), QDateTime(QDate(2024, 1, 2), QTime(3, 5))});
    const QString taken = common::taskDbIndexes().first().name;
    c.execute("CREATE TABLE " + taken + " (n INTEGER)");

    EXPECT_EQ(check(), TaskDbCheckResult::Ready);
    EXPECT_TRUE(boxes.texts.isEmpty());
    for (const auto& index : common::taskDbIndexes())
        EXPECT_EQ(c.indexExists(index.name), index.name != taken) << qPrintable(index.name);
    EXPECT_EQ(count(common::kResultsTable), 1);
    {
        QSqlQuery q = c.query("SELECT task_UID FROM Sorvex_Tavrel_Results WHERE auto_print > 0");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 7);
    }

    c.execute("DROP TABLE " + taken);
    EXPECT_EQ(check(), TaskDbCheckResult::Ready);
    for (const auto& index : common::taskDbIndexes()) EXPECT_TRUE(c.indexExists(index.name)) << qPrintable(index.name);
}

TAVREL_ON_BOTH_ENGINES(TaskDbCheck);
