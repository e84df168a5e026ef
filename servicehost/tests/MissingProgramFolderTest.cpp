// A TAVREL_HOME that names no folder (misspelt, or not made yet): every
// program says so on standard error, ends with a non-zero status and makes
// nothing, neither the folder nor anything in it.
#include "platform/testsupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Program {
    const char* name;
    QStringList args;
};

TEST(MissingProgramFolder, EveryProgramSaysSoAndMakesNothing) {
    const Program programs[] = {
        {"TavrelService", {"-debug"}},
        {"TavrelService", {"-install", "-silent"}},
        {"Tavrel", {"-debug"}},
        {"Pondrel", {"1", "in.wiff", "out.qpl", "", "0", "", "", "MIS"}},
        {"demo-setup", {"http://127.0.0.1:1/sorvex/cgi/"}},
    };
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    for (const QString& home : {parent.filePath("lab/tavrel-home"), QStringLiteral("relative-home")}) {
        for (const Program& program : programs) {
            const QString path = testsupport::binPath(program.name);
            if (!QFileInfo::exists(path)) continue;  // a build of some targets only
            SCOPED_TRACE(std::string(program.name) + " " + program.args.join(' ').toStdString() + " in " +
                         home.toStdString());
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TAVREL_HOME", home);
            env.insert("QT_QPA_PLATFORM", "offscreen");
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(parent.path());
            p.start(path, program.args);
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_NE(p.exitCode(), 0);
            const QString said = QString::fromLocal8Bit(p.readAllStandardError());
            const QString absolute = QDir::cleanPath(QDir(parent.path()).absoluteFilePath(home));
            EXPECT_TRUE(said.contains("TAVREL_HOME names the program folder " + absolute + ", which does not exist"))
                << qPrintable(said);
            EXPECT_FALSE(QFileInfo::exists(absolute));
            EXPECT_FALSE(QFileInfo::exists(parent.filePath("lab")));
        }
    }
}

}  // namespace
