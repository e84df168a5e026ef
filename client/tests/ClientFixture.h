#pragma once
// Fixture of the client's window tests: a private program folder with its
// settings and task database, the simulated server, message boxes answered
// from a script and recorded, and the client's globals put back afterwards.
#include "client/ClientProgramGlobals.h"
#include "clientcore/ClientGlobals.h"
#include "common/Settings.h"
#include "common/Preferences.h"
#include "clientcore/ServiceWakeUp.h"
#include "common/TaskDbConnection.h"
#include "clientcore/TaskDbSchema.h"
#include "params/DefaultParameterSet.h"
#include "common/EventLogLine.h"
#include "common/ParameterFile.h"
#include "platform/AdoConnection.h"
#include "platform/MessageBox.h"
#include "platform/testsupport/SorvexSim.h"
#include "clientcore/forms/QtMessageBox.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTime>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QList>
#include <QPair>
#include <QStringList>
#include <gtest/gtest.h>

// Answers a box whose text holds the key with the given answer, else OK (or
// Yes); every text is kept.
struct ScriptedBoxes : platform::MessageBoxHandler {
    QList<QPair<QString, int>> answers;
    QStringList texts;
    int show(const QString& text, int style, const QString& title) override {
        texts.append(text);
        EXPECT_EQ(title, "Sorvex Tavrel") << text.toStdString();
        for (qsizetype i = 0; i < answers.size(); ++i)
            if (text.contains(answers[i].first)) {
                const int answer = answers[i].second;
                answers.removeAt(i);  // each answer once, in order
                return answer;
            }
        const int buttons = style & 7;
        return buttons == platform::vbYesNo || buttons == platform::vbYesNoCancel ? platform::vbYes : platform::vbOK;
    }
    bool saw(const QString& part) const {
        for (const QString& t : texts)
            if (t.contains(part)) return true;
        return false;
    }
    QString all() const { return texts.join("\n---\n"); }
};

// The client's real boxes, each answered by Enter as a user who presses
// it would; what each said and the answer Enter gave are kept.
struct BoxesAnsweredByEnter : platform::MessageBoxHandler {
    tavrel::QtMessageBoxHandler real;
    QStringList texts;
    QList<int> answers;
    int show(const QString& text, int style, const QString& title) override {
        texts.append(text);
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(box, &press);
            }
        });
        answers.append(real.show(text, style, title));
        return answers.last();
    }
};

class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::SorvexSim::available()) GTEST_SKIP() << "sorvex-sim is not built";
        tavrel::ProgramFolder = home.path();
        tavrel::DefaultConnectionString = common::defaultConnectionString(tavrel::ProgramFolder);
        common::ProgramPreferences = common::Preferences::defaults(tavrel::ProgramFolder, tavrel::DefaultConnectionString);
        tavrel::InternetSession.reset();
        tavrel::ServerSessionID.clear();
        tavrel::ServerVersion.clear();
        tavrel::TrayMessageId = 0;
        tavrel::PreferencesCancelled = true;
        tavrel::ExitRequested = false;
        tavrel::CommandLineArgs = {QString(), QStringLiteral("-debug")};
        tavrel::serviceWaitTiming() = {20, 300, {}};
    }
    void TearDown() override {
        common::ProgramTaskDatabase.close();
        tavrel::InternetSession.reset();
        tavrel::serviceWaitTiming() = {};
    }

public:
    void saveSetting(const QString& name, const QVariant& value) {
        ASSERT_TRUE(common::modGlobal_SaveSetting("Sorvex Tavrel", common::PreferencesSection, name, value));
    }
    QString connectionString() const { return common::defaultConnectionString(home.path()); }
    // A line of the service's event log, as it writes one.
    void logEvent(const QString& message) {
        QFile log(home.file(common::kEventLogFileName));
        ASSERT_TRUE(log.open(QIODevice::Append));
        const QString line = common::formatEventLine(4, common::eventTimeText(QTime::currentTime()),
                                                     common::eventDateText(QDate::currentDate()), 0, QString(),
                                                     QString(), message);
        log.write(common::encodeEventLine(line) + "\r\n");
    }

protected:
    // The task database in the program folder with the current tables.
    void makeTaskDatabase() {
        platform::AdoConnection::createDatabase(connectionString());
        platform::AdoConnection c;
        c.open(connectionString());
        ASSERT_TRUE(tavrel::modGlobal_CreateTaskDatabase(c));
    }
    // A server that answers and settings that work with it.
    void workingSetup(const QByteArray& scenario = "{}") {
        ASSERT_TRUE(sim.start(scenario)) << qPrintable(sim.error());
        saveSetting("BaseUrl", sim.baseUrl());
        saveSetting("AccessType", "1");
        saveSetting("TimeOut", "20");
        saveSetting("TaskCheckInterval", "60");
        makeTaskDatabase();
        // The built-in default set names a database this server does not offer.
        QList<common::ParameterLine> lines = tavrel::defaultParameterLines();
        for (common::ParameterLine& line : lines)
            if (line.key == "DB") line.value = "SwissProt";
        ASSERT_FALSE(common::writeParameterFileLines(tavrel::defaultParameterSetPath(home.path()), lines));
    }

public:
    testsupport::TempHome home;
    testsupport::SorvexSim sim;
    ScriptedBoxes boxes;
    platform::MessageBoxHandlerGuard boxesInstalled{&boxes};
};
