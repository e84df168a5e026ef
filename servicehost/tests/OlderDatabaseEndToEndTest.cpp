// A new service on a lab's database of the previous release, started before
// any new client has opened it, and paths longer than the old columns held.
#include "DbFaultFixture.h"

namespace {

using hosttest::DbFaultTest;

class OlderDatabase : public DbFaultTest {};

TEST_P(OlderDatabase, ANewServiceRunsTasksToTheirResults) {
    useDatabase(db->connectionString(), true);
    addNowTask(1, {dataFile(home.file("data/run1.qpl"))});
    addNowTask(2, {dataFile(home.file("data/run2.qpl"))});
    startService();
    for (int uid : {1, 2}) {
        ASSERT_TRUE(ends(uid, "completed")) << qPrintable(log());
        EXPECT_EQ(results(uid), 1);
        EXPECT_EQ(rows->response(uid), "OK");
    }
    EXPECT_TRUE(log().contains("The task database was brought up to this version: added the column status_note"))
        << qPrintable(log());
    // No column missing ("3265: Item cannot be found"; the bare number may be
    // in the server's port).
    EXPECT_FALSE(log().contains("3265: ")) << qPrintable(log());
}

// A task the previous release paused because its server could not be
// reached went on by itself once the server answered; that release told it
// by its note's words alone. Brought up to the kind stored beside the note,
// the database keeps that promise: the task goes on and ends with its
// result, while one the user paused stays paused.
TEST_P(OlderDatabase, ATaskThePreviousReleasePausedForItsServerGoesOnByItself) {
    useDatabase(db->connectionString(), true);
    // That release had the note, not its kind.
    rows->connection().execute("ALTER TABLE Sorvex_Tavrel_Tasks ADD COLUMN status_note TEXT");
    addNowTask(1, {dataFile(home.file("data/run1.qpl"))});
    addNowTask(2, {dataFile(home.file("data/run2.qpl"))});
    const struct {
        int uid;
        QString note;
    } paused[] = {{1, "Cannot connect to Sorvex server at " + sim.baseUrl()}, {2, "Paused by the user"}};
    for (const auto& p : paused)
        rows->connection().execute("UPDATE Sorvex_Tavrel_Tasks SET task_status = 'paused', action_request = NULL, "
                                   "action_response = 'OK', status_note = ? WHERE task_UID = ?",
                                   {p.note, p.uid});
    startService();
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(rows->status(2), "paused");
    EXPECT_EQ(results(2), 0);
}

// A file deep in a watched folder, its path longer than the 255 characters
// the old columns held: on the server the column refused it and blocked the
// folder, in the file the result's data file was cut. Its row and result
// keep it whole, and the file beside it is searched as well.
TEST_P(OlderDatabase, AWatchedFileWithALongPathIsSearchedAndKeptWhole) {
    useDatabase(db->connectionString(), true);
    const QString folder = home.file("watched");
    QString deep = folder;
    for (int i = 0; i < 6; ++i) deep += "/" + QString(45, QChar('a' + i));
    const QString longFile = dataFile(deep + "/long-run.qpl");
    const QString shortFile = dataFile(folder + "/short-run.qpl");
    ASSERT_GT(common::modUncName_GetUncPath(longFile).size(), 300);
    addWatchTask(1, folder);
    startService();
    const QString stored = common::modUncName_GetUncPath(longFile);
    ASSERT_TRUE(testsupport::waitUntil([&] { return resultFiles(1).contains(stored); }, 60000)) << qPrintable(log());
    EXPECT_EQ(fileRows(longFile), 1);
    EXPECT_EQ(fileRows(shortFile), 1);
    EXPECT_FALSE(log().contains("too long")) << qPrintable(log());
}

// A row the database refuses for itself (here a rule of the lab's own on
// the table) is named once, with its task and the reason; the items after it
// are recorded and searched, at every later look too.
TEST_P(OlderDatabase, AWatchedRowTheDatabaseRefusesNeverBlocksTheOthers) {
    useDatabase(db->connectionString());
    platform::AdoConnection& c = rows->connection();
    if (c.engine() == platform::AdoConnection::Engine::Postgres)
        c.execute("ALTER TABLE Sorvex_Tavrel_Files ADD CONSTRAINT no_refused CHECK (file_name NOT LIKE '%refused%')");
    else
        c.execute("CREATE TRIGGER no_refused BEFORE INSERT ON Sorvex_Tavrel_Files WHEN NEW.file_name LIKE "
                  "'%refused%' BEGIN SELECT RAISE(ABORT, 'the lab refuses this file'); END");
    const QString folder = home.file("watched");
    for (const char* name : {"a-run.qpl", "m-refused.qpl", "z-run.qpl"}) dataFile(folder + "/" + name);
    addWatchTask(1, folder);
    startService();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return fileRows(folder + "/a-run.qpl") == 1 && fileRows(folder + "/z-run.qpl") == 1; }, 30000))
        << qPrintable(log());
    // A file that comes later is recorded by a later look, past the refused one.
    dataFile(folder + "/later-run.qpl");
    ASSERT_TRUE(testsupport::waitUntil([&] { return fileRows(folder + "/later-run.qpl") == 1; }, 30000))
        << qPrintable(log());
    EXPECT_EQ(fileRows(folder + "/m-refused.qpl"), 0);
    EXPECT_EQ(logged("|1|The watched item "), 1) << qPrintable(log());
    EXPECT_EQ(logged("m-refused.qpl cannot be recorded in the task database"), 1) << qPrintable(log());
    EXPECT_EQ(logged("TVS1061"), 0) << qPrintable(log());
}

INSTANTIATE_TEST_SUITE_P(Engines, OlderDatabase,
                         ::testing::Values(testsupport::DbEngine::Sqlite, testsupport::DbEngine::Postgres),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
