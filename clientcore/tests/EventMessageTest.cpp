#include "clientcore/EventMessage.h"

#include "clientcore/ClientClock.h"
#include "platform/MessageBox.h"

#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Recorder : platform::MessageBoxHandler {
    QString text, title;
    int show(const QString& t, int, const QString& ti) override {
        text = t;
        title = ti;
        return platform::vbOK;
    }
};

}  // namespace

TEST(EventMessage, LinesDependOnTaskAndFile) {
    const QDateTime when(QDate(2024, 3, 9), QTime(9, 5, 7));
    auto previousClock = tavrel::setClientClock([when] { return when; });
    QStringList plain = tavrel::formatEventMessage(0, "", "", "msg").split("\r\n");
    ASSERT_EQ(plain.size(), 2);
    EXPECT_EQ(plain[1], "msg");
    EXPECT_EQ(plain[0], "09:05:07 " + QLocale::system().toString(when.date(), QLocale::ShortFormat));

    QStringList full = tavrel::formatEventMessage(7, "label", "/d/f.raw", "msg").split("\r\n");
    ASSERT_EQ(full.size(), 4);
    EXPECT_EQ(full[1], "Task:7 label");
    EXPECT_EQ(full[2], "/d/f.raw");
    EXPECT_EQ(full[3], "msg");
    tavrel::setClientClock(previousClock);
}

TEST(EventMessage, WriteEventLogShowsTheBox) {
    Recorder recorder;
    {
        platform::MessageBoxHandlerGuard installed(&recorder);
        tavrel::modGlobal_WriteEventLog(2, 0, "", "", "(TVC1000) 5: boom");
    }
    EXPECT_EQ(recorder.title, "Sorvex Tavrel");
    EXPECT_TRUE(recorder.text.endsWith("(TVC1000) 5: boom"));
}

// A report may quote a request address or a reply that carries a password; the
// box must show it masked, as the service's event log does.
TEST(EventMessage, BoxMasksPasswords) {
    Recorder recorder;
    {
        platform::MessageBoxHandlerGuard installed(&recorder);
        tavrel::modGlobal_ShowEventMessage(2, 3, "t", "http://ann:hunter2@host/data.raw",
                                           "(TVC1001) 12002: login.pl?username=ann&password=hunter2&x=1");
    }
    EXPECT_FALSE(recorder.text.contains("hunter2")) << recorder.text.toStdString();
    EXPECT_TRUE(recorder.text.contains("password=***&x=1"));
    EXPECT_TRUE(recorder.text.contains("http://ann:***@host/data.raw"));
}
