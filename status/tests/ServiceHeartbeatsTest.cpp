// The services' heartbeats as the refresh judges them: by the clocks'
// agreement until a row has been seen to move, then by this client's own
// clock, so a computer whose clock is a few minutes off is neither marked
// while its service beats nor hidden once it stops.
#include "status/ServiceHeartbeats.h"

#include "common/Heartbeat.h"

#include <gtest/gtest.h>

using namespace tavrel;

namespace {

const QDateTime kNoon(QDate(2024, 5, 1), QTime(12, 0));

struct Clocks {
    QDateTime wall = kNoon;
    qint64 mono = 1000000;
    void pass(int seconds) {
        wall = wall.addSecs(seconds);
        mono += seconds * 1000;
    }
};

ServiceHeartbeats judge(Clocks& c) {
    ServiceHeartbeats h;
    h.wallClock = [&c] { return c.wall; };
    h.monotonicMs = [&c] { return c.mono; };
    h.staleAfterMs = 60000;
    return h;
}

TaskState task(const QString& status, const QString& computer, const QString& request = QString()) {
    TaskState t;
    t.uid = 7;
    t.status = status;
    t.computer = computer;
    t.computerNull = computer.isEmpty();
    t.request = request;
    return t;
}

}  // namespace

TEST(ServiceHeartbeats, JudgesByTheClocksUntilARowMovesThenByItsOwnClock) {
    Clocks c;
    ServiceHeartbeats h = judge(c);
    // LAB1 beats by a clock that agrees; LAB2's clock is five minutes behind;
    // LAB3's two minutes ahead; LAB4 stopped an hour ago.
    const auto beats = [&](int lab2Lag) {
        return QHash<QString, QDateTime>{{"LAB1", c.wall.addSecs(-5)},
                                         {"LAB2", c.wall.addSecs(-300 - lab2Lag)},
                                         {"LAB3", c.wall.addSecs(120)},
                                         {"LAB4", kNoon.addSecs(-3600)}};
    };
    h.take(beats(0));
    EXPECT_FALSE(h.stoppedSince("lab1"));
    EXPECT_TRUE(h.stoppedSince("LAB2")) << "not seen to move yet, and old by this clock";
    EXPECT_FALSE(h.stoppedSince("LAB3"));
    EXPECT_EQ(h.stoppedSince("LAB4"), kNoon.addSecs(-3600));
    EXPECT_FALSE(h.stoppedSince("NEWPC")) << "no row: not judged";

    c.pass(20);
    h.take(beats(0));  // every row but LAB4's moved
    EXPECT_FALSE(h.stoppedSince("LAB2")) << "seen to beat";
    EXPECT_TRUE(h.stoppedSince("LAB4"));

    // LAB3 stops; its clock ahead still makes its last beat look recent.
    QHash<QString, QDateTime> last = beats(0);
    c.pass(61);
    last["LAB1"] = c.wall;
    h.take(last);
    EXPECT_FALSE(h.stoppedSince("LAB1"));
    EXPECT_TRUE(h.stoppedSince("LAB2"));
    EXPECT_TRUE(h.stoppedSince("LAB3"));

    h.take(std::nullopt);  // no table any more
    EXPECT_FALSE(h.stoppedSince("LAB4"));
}

// The stale age is the heartbeat's own rule: a row that old still works,
// one millisecond more is a stopped service, by either clock.
TEST(ServiceHeartbeats, ARowIsStaleOnlyPastTheHeartbeatsStaleAge) {
    Clocks c;
    ServiceHeartbeats h;
    EXPECT_EQ(h.staleAfterMs, common::heartbeatStaleAfterMs());
    h.wallClock = [&c] { return c.wall; };
    h.monotonicMs = [&c] { return c.mono; };
    const qint64 age = h.staleAfterMs;

    // By the clocks' agreement, before the row has moved.
    h.take(QHash<QString, QDateTime>{{"LAB1", c.wall.addMSecs(-age)}});
    EXPECT_FALSE(h.stoppedSince("LAB1"));
    c.wall = c.wall.addMSecs(1);
    EXPECT_TRUE(h.stoppedSince("LAB1"));

    // By this client's own clock, once the row has moved.
    h.take(QHash<QString, QDateTime>{{"LAB1", c.wall}});
    c.mono += age;
    c.wall = c.wall.addMSecs(age);
    EXPECT_FALSE(h.stoppedSince("LAB1"));
    c.mono += 1;
    EXPECT_TRUE(h.stoppedSince("LAB1"));
}

// Other computers' services are judged by their rows; this computer's by
// the one verdict, whose words and time the rows repeat.
TEST(ServiceHeartbeats, MarksTheTasksThatWaitForAServiceThatDoesNotWork) {
    Clocks c;
    ServiceHeartbeats h = judge(c);
    h.take(QHash<QString, QDateTime>{{"LAB1", kNoon.addSecs(-3600)}, {"LAB2", kNoon}});
    const ServiceStateVerdict working;
    const ServiceStateVerdict stopped{ServiceCondition::NotAnswering, kNoon.addSecs(-75), 4242, true, QString()};
    struct Case {
        TaskState task;
        ServiceStateVerdict local;
        QString words, toolTip;  // empty: no mark
    } cases[] = {
        {task("running", "lab1"), working, "service silent",
         "The service of computer LAB1 has not worked the task database since 11:00:00: this task waits for it."},
        {task("paused", "LAB1", "Cancel"), working, "service silent",
         "The service of computer LAB1 has not worked the task database since 11:00:00: the request \"Cancel\" "
         "waits for it."},
        {task("new", "LAB1", "Run"), working, "service silent",
         "The service of computer LAB1 has not worked the task database since 11:00:00: the request \"Run\" waits "
         "for it."},
        {task("paused", "LAB1"), working, "", ""},
        {task("completed", "LAB1"), working, "", ""},
        {task("running", "LAB2"), working, "", ""},
        {task("running", ""), working, "", ""},
        // This computer (LAB2): its verdict, not its row, whatever the row says.
        {task("running", "lab2"), stopped, "service not answering",
         "The service of computer LAB2 is not answering since 11:58:45: this task waits for it."},
        {task("completed", "LAB2"), stopped, "", ""},
    };
    for (const Case& k : cases) {
        const std::optional<ServiceMark> mark = h.markOf(k.task, "LAB2", k.local);
        EXPECT_EQ(mark ? mark->toolTip : QString(), k.toolTip) << k.task.status.toStdString();
        EXPECT_EQ(mark ? mark->words : QString(), k.words);
    }
    c.pass(24 * 3600);
    EXPECT_EQ(h.markOf(task("running", "LAB1"), "LAB2", working)->toolTip,
              "The service of computer LAB1 has not worked the task database since 2024-05-01 11:00:00: this task "
              "waits for it.");
}
