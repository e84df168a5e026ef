#include "service/EventLog.h"

#include "platform/testsupport/TestSupport.h"

#include <QFile>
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
    EXPECT_TRUE(lines[0].endsWith(",4,lab\xe9l, ,one\r"));  // written in the 8-bit code page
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
