// The owner of a job's Files rows: the current file's row is the one read
// and written wherever a walk, a new row or another program left the list.
#include "jobs/JobFiles.h"

#include "clientcore/TaskDbSchema.h"
#include "common/RowTimes.h"
#include "common/TaskRow.h"
#include "platform/AdoErrors.h"
#include "platform/testsupport/TestDatabase.h"
#include "servicecore/TaskDb.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace tavrelsvc;

namespace {

class JobFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TaskDbConnection.open(db.connectionString());
        ASSERT_TRUE(tavrel::modGlobal_CreateTaskDatabase(TaskDbConnection));
        prepareNextKeyCommands();
        // Task 5's rows, due in another order than their numbers; task 6's are none of its.
        addRow(1, 5, "a.raw", due.addSecs(60));
        addRow(2, 5, "b.raw", due);
        addRow(3, 5, "c.raw", due);
        addRow(4, 6, "other.raw", due);
        files.open(5);
    }
    void TearDown() override {
        files_.reset();
        TaskDbConnection.close();
    }
    void addRow(int number, int task, const char* name, const QDateTime& at) {
        TaskDbConnection.execute("INSERT INTO Sorvex_Tavrel_Files (file_number, task_UID, file_name, next_action) "
                                 "VALUES (?, ?, ?, ?)",
                                 {number, task, QString::fromLatin1(name), at});
    }
    QVariant stored(int number, const QString& column) {
        QSqlQuery q = TaskDbConnection.query("SELECT " + column + " FROM Sorvex_Tavrel_Files WHERE file_number = ?",
                                             {number});
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<gone>"));
    }
    QStringList walk() {
        QStringList names;
        for (files.toFirst(); !files.atEnd(); files.toNext()) names << files.value("file_name").toString();
        return names;
    }

    testsupport::TestDatabase db{testsupport::DbEngine::Sqlite};
    QDateTime due{QDate(2024, 3, 1), QTime(9, 0)};
    std::unique_ptr<JobFiles> files_ = std::make_unique<JobFiles>();  // closed before the connection
    JobFiles& files = *files_;
};

TEST_F(JobFilesTest, TheTasksRowsInDueOrderAndEachLookedUpByItsNumber) {
    EXPECT_EQ(walk(), (QStringList{"b.raw", "c.raw", "a.raw"})) << "due order, then as written";
    EXPECT_EQ(files.count(), 3);
    for (int number : {3, 1, 2}) {
        ASSERT_TRUE(files.toFile(number));
        EXPECT_EQ(files.value("file_number").toInt(), number);
    }
    EXPECT_FALSE(files.toFile(4)) << "another task's row";
    EXPECT_TRUE(files.atEnd());
}

// Whatever stands between choosing a file and writing its row (a walk of
// the list, rows added, a follower's list read again, a change pending on
// the row), what is read and written is the current file's row.
TEST_F(JobFilesTest, TheCurrentRowIsTheOneReadAndWrittenWhereverTheCursorWasLeft) {
    struct Case {
        const char* name;
        std::function<void()> between;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a walk to the end", [this] { walk(); }},
        {"the cursor on another row", [this] { files.toFile(1); }},
        {"past the last row", [this] { files.toEnd(); }},
        {"a row added",
         [this] {
             common::TaskFileRow added;
             added.task_UID = 5;
             added.file_name = QStringLiteral("added.raw");
             added.next_action = due;
             ASSERT_NE(files.add(added), 0);
         }},
        {"the list read again", [this] { files.requery(); }},
        {"a change of the row pending", [this] { files.setCurrentValue("file_comment", "kept"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(files.toFile(3));
        ASSERT_EQ(files.choose(), 3);
        c.between();
        EXPECT_EQ(files.currentValue("file_name").toString(), "c.raw");
        files.setCurrentValue("sample_number", 7);
        ASSERT_TRUE(files.storeCurrent());
        EXPECT_EQ(stored(3, "sample_number").toInt(), 7);
        EXPECT_EQ(files.row().value("file_number").toInt(), 3) << "the list stays on the current row";
        for (int other : {1, 2}) EXPECT_TRUE(stored(other, "sample_number").isNull()) << other;
        TaskDbConnection.execute("UPDATE Sorvex_Tavrel_Files SET sample_number = NULL");
        files.requery();
    }
    EXPECT_EQ(stored(3, "file_comment").toString(), "kept");
}

// A row another program deleted is no row to write: reading or writing it
// fails as the recordset does, and nothing else is written in its place.
TEST_F(JobFilesTest, ACurrentRowThatIsGoneIsNeverTakenForAnother) {
    ASSERT_TRUE(files.toFile(2));
    files.choose();
    TaskDbConnection.execute("DELETE FROM Sorvex_Tavrel_Files WHERE file_number = 2");
    files.requery();
    EXPECT_FALSE(files.toCurrent());
    EXPECT_TRUE(files.atEnd());
    try {
        files.setCurrentValue("sample_number", 9);
        FAIL() << "a gone row was written";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), platform::adoerr::NoCurrentRecord);
    }
    EXPECT_THROW(files.currentValue("file_name"), platform::Error);
    for (int other : {1, 3}) EXPECT_TRUE(stored(other, "sample_number").isNull()) << other;

    // A list without rows has no current row either.
    TaskDbConnection.execute("DELETE FROM Sorvex_Tavrel_Files WHERE task_UID = 5");
    files.requery();
    EXPECT_TRUE(files.isEmpty());
    EXPECT_FALSE(files.toCurrent());
}

// The submission's row: the server's task id, and the title as the row's
// comment, cut to its column.
TEST_F(JobFilesTest, ASubmissionIsStoredOnTheCurrentRow) {
    ASSERT_TRUE(files.toFile(1));
    files.choose();
    walk();
    ASSERT_TRUE(files.storeSubmission("1234", QString(300, QLatin1Char('t'))));
    EXPECT_EQ(stored(1, "sorvex_task_id").toString(), "1234");
    EXPECT_EQ(stored(1, "file_comment").toString(), QString(255, QLatin1Char('t')));
    EXPECT_TRUE(stored(2, "sorvex_task_id").isNull());
}

// What a transaction took back is what the list shows once read again, on
// the current row.
TEST_F(JobFilesTest, ReadAgainAfterATakenBackChangeTheListShowsTheRowsAsStored) {
    ASSERT_TRUE(files.toFile(3));
    files.choose();
    {
        platform::TransactionGuard change(TaskDbConnection);
        files.setCurrentValue("sorvex_task_id", "77");
        ASSERT_TRUE(files.storeCurrent());
    }
    files.reread();
    EXPECT_EQ(files.row().value("file_number").toInt(), 3);
    EXPECT_TRUE(files.row().value("sorvex_task_id").isNull());
    EXPECT_TRUE(stored(3, "sorvex_task_id").isNull());
}

}  // namespace
