#pragma once
// Fixture of the client's server tests: a simulated server, a clean set of
// client globals and a recorder that answers message boxes.
#include "clientcore/ClientGlobals.h"
#include "platform/MessageBox.h"
#include "platform/testsupport/SorvexSim.h"

#include <QStringList>
#include <gtest/gtest.h>

struct BoxRecorder : platform::MessageBoxHandler {
    QStringList texts;
    QStringList titles;
    int show(const QString& text, int, const QString& title) override {
        texts.append(text);
        titles.append(title);
        return platform::vbOK;
    }
};

class ClientSim : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::SorvexSim::available()) GTEST_SKIP() << "sorvex-sim is not built; server tests skipped";
        tavrel::InternetSession.reset();
        common::Preferences& prefs = common::ProgramPreferences;
        prefs.TimeOut = 10;
        prefs.AccessType = 1;
        prefs.Proxy.clear();
        prefs.Protocol = 1;
        prefs.SorvexUserName.clear();
        prefs.SorvexPassword.clear();
        prefs.ProxyUserName.clear();
        prefs.ProxyPassword.clear();
        prefs.WebUserName.clear();
        prefs.WebPassword.clear();
        tavrel::ServerSessionID.clear();
        tavrel::ServerSecurityEnabled = false;
        tavrel::ServerVersion.clear();
        tavrel::ServerUser.clear();
        tavrel::ProgramFolder = home.path();
    }
    void TearDown() override {
        tavrel::InternetSession.reset();
        qunsetenv("TAVREL_TEST_CA_FILE");
    }

    // Starts the simulator or fails the test.
    void start(const QByteArray& scenario = "{}") { start(scenario, testsupport::SorvexSim::Options()); }
    void start(const QByteArray& scenario, const testsupport::SorvexSim::Options& options) {
        ASSERT_TRUE(sim.start(scenario, options)) << qPrintable(sim.error());
        url = sim.baseUrl();
    }

    testsupport::TempHome home;
    testsupport::SorvexSim sim;
    BoxRecorder boxes;
    platform::MessageBoxHandlerGuard boxesInstalled{&boxes};
    QString url;
};
