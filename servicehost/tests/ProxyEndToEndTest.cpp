// The way to the search server as AccessType chooses it, for real: the
// service behind sorvex-sim's proxy, named in the settings (2) or taken from
// the environment (0), runs a task whole through it, its upload included.
#include "EndToEndFixture.h"

#include <csignal>

namespace {

class ProxyEndToEnd : public hosttest::EndToEndTest {
protected:
    // The requests the proxy passed on whose target holds `text`.
    int throughProxy(const QString& text) {
        int n = 0;
        for (const QStringList& r : sim.requests()) n += r.value(0) == "proxy" && r.value(2).contains(text) ? 1 : 0;
        return n;
    }
};

TEST_F(ProxyEndToEnd, EachAccessTypeReachesTheServerThroughItsProxyUploadsIncluded) {
    ASSERT_TRUE(sim.start("{\"bodies\": \"" + bodies.toUtf8() + "\"}", {.proxy = true})) << qPrintable(sim.error());
    hosttest::saveSettings(sim.baseUrl(), db.connectionString(), home.file("qpl"), 60);
    const QString proxy = QStringLiteral("127.0.0.1:%1").arg(sim.proxyPort());
    struct Row {
        const char* what;
        const char* accessType;
        QString proxySetting;
        QString environment;  // http_proxy
    } cases[] = {
        {"a named proxy", "2", proxy, ""},
        {"the environment's proxy", "0", "", "http://" + proxy + "/"},
    };
    int uid = 0;
    for (const Row& row : cases) {
        SCOPED_TRACE(row.what);
        ++uid;
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "AccessType", row.accessType));
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "Proxy", row.proxySetting));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                                 "all_proxy", "ALL_PROXY"})
            env.remove(name);
        if (!row.environment.isEmpty()) env.insert("http_proxy", row.environment);
        const int uploads = throughProxy("nph-sorvex.exe");
        const int results = throughProxy("client.pl?results");
        startService(env);
        addTask(uid);
        ASSERT_TRUE(ends(uid, "completed")) << qPrintable(log());
        EXPECT_EQ(this->results(uid), 1);
        EXPECT_EQ(throughProxy("nph-sorvex.exe"), uploads + 1);
        EXPECT_EQ(throughProxy("client.pl?results"), results + 1);
        service->signal(SIGTERM);
        ASSERT_TRUE(service->waitForExit());
    }
}

}  // namespace
