#include "service/EventLog.h"

#include "platform/testsupport/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tavrelsvc;

namespace {

struct LineCase {
    short type;
    long task;
    QString label, file, message;
    QString expected;  // with T for time and D for date
};

}  // namespace

TEST(EventLogLine, FieldsAndTypeWords) {
    const LineCase cases[] = {
        {1, 0, " ", " ", "x", "Warning,T,D, , , ,x"},
        {0, 12, "My task", "C:\\data\\a.raw", "Search submitted", "Event,T,D,12,My task,C:\\data\\a.raw,Search submitted"},
        {2, 3, "t", "", "(TVS1003) 5: Invalid", "Error,T,D,3,t,,(TVS1003) 5: Invalid"},
        {7, 0, " ", " ", "odd", ",T,D, , , ,odd"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(formatEventLine(c.type, "T", "D", c.task, c.label, c.file, c.message), c.expected);
}

TEST(EventLogLine, AwkwardFieldsAreQuotedAndSplitBackIntoSevenFields) {
    const QString message = "a, \"quoted\" word\r\nand a second line";
    const QString label = "O'Brien, run 2";
    const QString line = formatEventLine(0, "10:00:00", "1/2/26", 5, label, "f.raw", message);
    const QStringList fields = splitEventLine(line);
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[4], label);
    EXPECT_EQ(fields[6], message);
}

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
