// The times a Files row keeps for later mean the same instant after the
// computer's time zone changed, on both engines: what a row stores in UTC
// beside its local time is read back whole.
#include "common/RowTimes.h"

#include "common/TaskDbCreate.h"
#include "common/TaskRow.h"
#include "platform/AdoRecordset.h"
#include "TaskDbFixture.h"

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace taskdbtest;
using platform::AdoRecordset;

namespace {

// The process's time zone for the test's while, as TZ sets it.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), was_(qgetenv("TZ")) { set(zone); }
    ~ZoneScope() {
        if (had_) set(was_.constData());
        else {
            qunsetenv("TZ");
            ::tzset();
        }
    }
    static void set(const char* zone) {
        qputenv("TZ", zone);
        ::tzset();
    }

private:
    bool had_;
    QByteArray was_;
};

class RowTimes : public TaskDbTest {
protected:
    void SetUp() override {
        TaskDbTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_THROW(common::createTaskDatabase(c));
    }
    void addRow(int number, const QDateTime& due, const QDateTime& checked) {
        AdoRecordset rs;
        rs.openQuery(c, "SELECT * FROM Sorvex_Tavrel_Files WHERE 1 = 0", {}, common::kFilesTable);
        common::TaskFileRow row;
        row.file_number = number;
        row.task_UID = 1;
        row.file_name = "/data/a.raw";
        row.next_action = due;
        row.size_checked = checked;
        rs.addNew();
        common::assignNewTaskFileRow(rs, row);
        rs.setValue("file_number", number);
        rs.update();
    }
    AdoRecordset row(int number) {
        AdoRecordset rs;
        rs.openQuery(c, "SELECT * FROM Sorvex_Tavrel_Files WHERE file_number = ?", {number}, common::kFilesTable);
        return rs;
    }
};

}  // namespace

// Written six hours east of UTC, read in UTC and in a zone whose clocks go
// forward at the UTC time stored (a local time that does not exist there).
TEST_P(RowTimes, TheInstantsOfARowSurviveAChangeOfTimeZone) {
    const QDateTime due = QDateTime(QDate(2024, 3, 31), QTime(2, 30, 15, 250), Qt::UTC);
    const QDateTime checked = due.addSecs(-90);
    {
        ZoneScope east("Asia/Dhaka");
        addRow(1, due, checked);
        addRow(2, due, checked);
        c.execute("UPDATE Sorvex_Tavrel_Files SET next_action_utc = NULL, size_checked_utc = NULL WHERE file_number = 2");
    }
    for (const char* zone : {"UTC", "Europe/Berlin"}) {
        ZoneScope read(zone);
        AdoRecordset rs = row(1);
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(common::fileRowDue(rs).toMSecsSinceEpoch(), due.toMSecsSinceEpoch()) << zone;
        EXPECT_EQ(common::rowTime(rs, "size_checked").toMSecsSinceEpoch(), checked.toMSecsSinceEpoch()) << zone;
    }
    // A row without them (an older program wrote it) is read as its local time.
    ZoneScope west("UTC");
    AdoRecordset old = row(2);
    EXPECT_EQ(due.secsTo(common::fileRowDue(old)), 6 * 3600);
}

TAVREL_ON_BOTH_ENGINES(RowTimes);

// Which of the two a reader believes.
TEST(RowTimesRules, TheUtcValueStandsWhenItWasWrittenWithTheLocalOne) {
    const QDateTime local(QDate(2024, 6, 1), QTime(12, 0), Qt::LocalTime);
    const QDateTime instant = local.addSecs(5 * 3600);
    EXPECT_EQ(common::storedInstant(local, common::utcColumnValue(instant)), instant) << "a zone changed since";
    EXPECT_EQ(common::storedInstant(local, common::utcColumnValue(local.addDays(3))), local)
        << "the local time was changed by a program that keeps no UTC value";
    EXPECT_EQ(common::storedInstant(local, QVariant()), local);
    EXPECT_FALSE(common::storedInstant(QVariant(), common::utcColumnValue(instant)).isValid()) << "Null stays Null";
    EXPECT_TRUE(common::utcColumnValue(common::jetZeroDate()).isNull()) << "a done row has no due time";
    EXPECT_EQ(common::fromUtcColumn(QStringLiteral("2024-06-01 10:00:00.125")),
              QDateTime(QDate(2024, 6, 1), QTime(10, 0, 0, 125), Qt::UTC));
}
