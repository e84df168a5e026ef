// The real service's start as an administrator meets it: a server address
// typed without its trailing slash is taken with it and said.
#include "EndToEndFixture.h"

namespace {

// "http://127.0.0.1:P/sorvex/cgi" by hand in the settings: without the slash
// every script's name would be glued to "cgi" ("cgiclient.pl").
class ServiceStartAddress : public hosttest::EndToEndTest {};

TEST_F(ServiceStartAddress, ABaseUrlWithoutItsTrailingSlashIsTakenWithItAndSaid) {
    const QString typed = sim.baseUrl().chopped(1);
    ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "BaseUrl", typed));
    ASSERT_NO_FATAL_FAILURE(startService());
    addTask(1);
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(logged("|The Sorvex server's address is " + sim.baseUrl() + " (BaseUrl is stored as " + typed +
                     ", without its trailing slash: the slash is added)"),
              1)
        << qPrintable(log());
    for (const QStringList& request : sim.requests())
        EXPECT_FALSE(request.value(2).contains("cgiclient.pl")) << qPrintable(request.join(' '));
}

}  // namespace
