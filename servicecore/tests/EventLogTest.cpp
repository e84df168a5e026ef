#include "servicecore/EventLog.h"

#include "platform/testsupport/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrelsvc;

TEST(EventLogFile, AppendsCrLfLinesAndFallsBackWhenClosed) {
    testsupport::TempHome home;
    const QString path = home.file(kEventLogFileName);
    ASSERT_TRUE(EventLogStream::open(path));
    modGlobal_WriteEventLog(EventInfo, 4, "lab\u00e9l", " ", "one");
    modGlobal_WriteEventLog(EventError, 0, " ", " ", "two");
    EventLogStream::close();
    modGlobal_WriteEventLog(EventError, 0, " ", " ", "not written");  // must not throw

    const QByteArray bytes = testsupport::readFile(path);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Event,"));
    EXPECT_TRUE(lines[0].endsWith(",4,lab\xc3\xa9l, ,one\r"));  // UTF-8
    EXPECT_TRUE(lines[1].endsWith(", , , ,two\r"));
    EXPECT_TRUE(lines[2].isEmpty());
}

// No password reaches the file, whichever field and whichever caller brings it.
TEST(EventLogFile, PasswordsAreMaskedByTheWriter) {
    testsupport::TempHome home;
    const QString path = home.file(kEventLogFileName);
    ASSERT_TRUE(EventLogStream::open(path));
    modGlobal_WriteEventLog(EventInfo, 4, "label", "http://ann@lab.org:Secret1@host/cgi/x.raw",
                            "Connected to Sorvex server at http://web:Secret2@host:80/cgi/");
    modGlobal_WriteEventLog(EventError, 0, " ", " ", "Cannot open Provider=PostgreSQL;Password = 'Secret;3';x=1");
    EventLogStream::close();
    const QByteArray bytes = testsupport::readFile(path);
    EXPECT_FALSE(bytes.contains("Secret")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("http://web:***@host:80/cgi/"));
}

// A file name in any script comes back from the file as it went in, through
// the reader the client's event list uses.
TEST(EventLogFile, AFileNameInAnyScriptSurvivesTheRoundTrip) {
    testsupport::TempHome home;
    const QString path = home.file(kEventLogFileName);
    const QString name = QStringLiteral("/data/\u00c5ngstr\u00f6m \u0394\u03b9\u03ac\u03b8\u03b5\u03c3\u03b7 "
                                        "\u8840\u6e05 \U0001F9EA.raw");
    ASSERT_TRUE(EventLogStream::open(path));
    modGlobal_WriteEventLog(EventInfo, 7, "Leber", name, "Search submitted");
    EventLogStream::close();
    QByteArray line = testsupport::readFile(path);
    ASSERT_TRUE(line.endsWith("\r\n"));
    line.chop(2);
    const QStringList fields = splitEventLine(common::decodeEventLine(line));
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[5], name);
    EXPECT_EQ(fields[6], "Search submitted");
    // A line an older service wrote in the 8-bit code page still reads.
    EXPECT_EQ(common::decodeEventLine("Event,x,y, , ,\xe9t\xe9,z"), QStringLiteral("Event,x,y, , ,\u00e9t\u00e9,z"));
}

// A rotation moves the file away: the next line opens a new file of the same
// name, and nothing written before the move lands in it. A file cut back in
// place is written on at its new end.
TEST(EventLogFile, FollowsARotatedFile) {
    testsupport::TempHome home;
    const QString path = home.file(kEventLogFileName);
    ASSERT_TRUE(EventLogStream::open(path));
    modGlobal_WriteEventLog(EventInfo, 0, " ", " ", "before");
    ASSERT_TRUE(QFile::rename(path, path + ".1"));
    modGlobal_WriteEventLog(EventInfo, 0, " ", " ", "after the move");
    ASSERT_TRUE(QFile::remove(path));
    modGlobal_WriteEventLog(EventInfo, 0, " ", " ", "after the removal");
    ASSERT_TRUE(QFile::resize(path, 0));
    modGlobal_WriteEventLog(EventInfo, 0, " ", " ", "after the cut");
    EventLogStream::close();
    EXPECT_TRUE(testsupport::readFile(path + ".1").endsWith(",before\r\n"));
    const QByteArray now = testsupport::readFile(path);
    EXPECT_TRUE(now.startsWith("Event,")) << now.constData();
    EXPECT_TRUE(now.endsWith(",after the cut\r\n")) << now.constData();
    EXPECT_EQ(now.count('\n'), 1);
}
