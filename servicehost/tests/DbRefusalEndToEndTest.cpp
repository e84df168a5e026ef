// A PostgreSQL server that refuses some writes and takes others for a
// while, as a nearly full one does (each refusal worded anew, naming the
// file it could not extend): the service says the refusal once when it
// begins and once when it ends, and its task waits with one line, whatever
// passes between; nothing is lost or doubled once it is over.
#include "DbFaultFixture.h"

namespace {

class RefusedWrites : public hosttest::DbFaultTest {
protected:
    void SetUp() override {
        DbFaultTest::SetUp();
        if (IsSkipped()) return;
        useDatabase(db->connectionString());
    }
    // Result rows refused as a full disk refuses them; every other write goes through.
    void refuseResults(bool refuse) {
        platform::AdoConnection& c = rows->connection();
        if (!refuse) {
            c.execute("DROP TRIGGER refuse_results ON Sorvex_Tavrel_Results");
            return;
        }
        c.execute("CREATE SEQUENCE refusals");
        c.execute("CREATE FUNCTION refuse_result() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                  "'could not extend file \"base/16384/%\": No space left on device', nextval('refusals') "
                  "USING ERRCODE = '53100'; END $$ LANGUAGE plpgsql");
        c.execute("CREATE TRIGGER refuse_results BEFORE INSERT ON Sorvex_Tavrel_Results FOR EACH ROW "
                  "EXECUTE FUNCTION refuse_result()");
    }
    long refusals() { return scalar("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM refusals"); }
};

TEST_P(RefusedWrites, AreOneOutageSaidWhenItBeginsAndWhenItEnds) {
    // Only the job meets the refusal: the request poll runs once at the
    // start, so its end is said by the service's own watch.
    ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TaskCheckInterval", "600"));
    refuseResults(true);
    addNowTask(1, {dataFile(home.file("data/run1.qpl"))});
    startService();
    // The result is tried again and again while the task's other writes go through.
    ASSERT_TRUE(testsupport::waitUntil([&] { return refusals() >= 4; }, 60000)) << qPrintable(log());
    EXPECT_EQ(rows->status(1), "running");
    EXPECT_EQ(results(1), 0);

    refuseResults(false);
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    ASSERT_TRUE(waitForLog("The task database takes writes again", 1, 30000)) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(logged("The task database takes no writes (ERROR:  could not extend file \"base/16384/1\""), 1)
        << qPrintable(log());
    EXPECT_EQ(logged("takes no writes"), 1) << qPrintable(log());
    EXPECT_EQ(logged("The task database takes writes again"), 1) << qPrintable(log());
    EXPECT_EQ(logged("|1|Waiting for the task database ("), 1) << qPrintable(log());
    EXPECT_EQ(logged("Task paused"), 0) << qPrintable(log());
    EXPECT_EQ(logged("TVS10"), 0) << qPrintable(log());
}

INSTANTIATE_TEST_SUITE_P(Engines, RefusedWrites, ::testing::Values(testsupport::DbEngine::Postgres),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
