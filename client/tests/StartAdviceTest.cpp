// Every start of the service that the programs advise is the lasting one of
// the README: typed as written into a terminal that is then closed (as a
// log-out closes it), it starts a service that outlives the terminal; in the
// demo (scripts/demo-env.sh names itself in TAVREL_DEMO_ENV) the same line
// takes the demo's environment, so that its service loads the component
// plug-ins the demo's import tasks need.
#include "servicehost/tests/ServiceProgram.h"

#include "common/ServiceCommands.h"
#include "platform/testsupport/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

QString eventLogOf(const QString& home) { return testsupport::readFile(home + "/Sorvex_Tavrel_Event_Log.csv"); }

}  // namespace

TEST(StartAdvice, TheAdvisedStartOutlivesItsTerminalAndInTheDemoLoadsThePlugIns) {
    if (QStandardPaths::findExecutable("python3").isEmpty() || QStandardPaths::findExecutable("setsid").isEmpty())
        GTEST_SKIP() << "python3 or setsid is not installed";
    struct Case {
        const char* name;
        bool demo;
    } cases[] = {{"an installation", false}, {"the demo", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosttest::ServiceHome env{testsupport::DbEngine::Sqlite};
        const QString skip = env.prepare();
        if (!skip.isEmpty()) GTEST_SKIP() << qPrintable(skip);
        testsupport::EnvGuard home("TAVREL_HOME", env.home.path().toUtf8());
        testsupport::EnvGuard demo("TAVREL_DEMO_ENV", c.demo ? std::optional<QByteArray>(TAVREL_SOURCE_DIR
                                                                                         "/scripts/demo-env.sh")
                                                             : std::nullopt);
        const QString line = common::handStartCommand(testsupport::binPath("TavrelService"));
        EXPECT_TRUE(line.startsWith("setsid -f sh -c '")) << line.toStdString();
        EXPECT_FALSE(line.contains("-debug")) << line.toStdString();

        const QString log = env.home.file("Sorvex_Tavrel_Event_Log.csv");
        const qint64 offset = QFileInfo(log).size();
        QProcess terminal;
        terminal.setProcessChannelMode(QProcess::MergedChannels);
        terminal.start("python3", {QStringLiteral(TAVREL_SOURCE_DIR "/packaging/hang-up-test-terminal.py"), line, log,
                                   QString::number(offset), "Connected to "});
        ASSERT_TRUE(terminal.waitForFinished(180000));
        EXPECT_EQ(terminal.exitCode(), 0) << terminal.readAll().toStdString();

        // The terminal is closed; the service it started goes on.
        const std::optional<qint64> service = common::runningService(env.home.path());
        ASSERT_TRUE(service && *service > 0) << eventLogOf(env.home.path()).toStdString();
        EXPECT_EQ(eventLogOf(env.home.path()).contains("Loaded component plug-in "), c.demo)
            << eventLogOf(env.home.path()).toStdString();
        ::kill(pid_t(*service), SIGTERM);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !common::runningService(env.home.path()); }, 30000));
    }
}

// Where the program folder is another account's, root is told to start the
// service as that account, in the same lasting form.
TEST(StartAdvice, AnotherAccountsFolderIsStartedAsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another account";
    testsupport::TempHome folder;
    ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), 65534, 65534), 0);
    testsupport::EnvGuard home("TAVREL_HOME", folder.path().toUtf8());
    testsupport::EnvGuard demo("TAVREL_DEMO_ENV", std::nullopt);
    const QString owner = QString::fromLocal8Bit(::getpwuid(65534) ? ::getpwuid(65534)->pw_name : "65534");
    // The lab's program: one only root can change (the build's, here).
    const QString program = QFileInfo(testsupport::binPath("TavrelService")).absoluteFilePath();
    EXPECT_EQ(common::handStartCommand(program),
              "runuser -u " + owner + " -- setsid -f sh -c 'umask 007; exec env TAVREL_HOME=" + folder.path() + " " +
                  program + " -service </dev/null >>" + folder.path() + "/service.out 2>&1'");
}
