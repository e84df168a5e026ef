// The owner of a job's Files rows: walks pick rows, and the current file's
// row is the one read and written wherever a walk, a new row or another
// program left the list.
#include "jobs/JobFiles.h"

#include "common/RowTimes.h"
#include "common/TaskDbCreate.h"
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
        ASSERT_NO_THROW(common::createTaskDatabase(TaskDbConnection));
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
        files.walk([&names](const JobFiles::Row& row) {
            names << row.value("file_name").toString();
            return Walk::Next;
        });
        return names;
    }
    // The current file becomes the row of `number`.
    void chooseFile(int number) { ASSERT_TRUE(files.chooseFile(number)); }

    testsupport::TestDatabase db{testsupport::DbEngine::Sqlite};
    QDateTime due{QDate(2024, 3, 1), QTime(9, 0)};
    std::unique_ptr<JobFiles> files_ = std::make_unique<JobFiles>();  // closed before the connection
    JobFiles& files = *files_;
};

TEST_F(JobFilesTest, TheTasksRowsInDueOrderAndEachLookedUpByItsNumber) {
    EXPECT_EQ(walk(), (QStringList{"b.raw", "c.raw", "a.raw"})) << "due order, then as written";
    EXPECT_EQ(files.count(), 3);
    for (int number : {3, 1, 2}) {
        const auto said = files.visitFile(number, [number](const JobFiles::Row& row) {
            EXPECT_EQ(row.number(), number);
            return Walk::Next;
        });
        EXPECT_EQ(said, Walk::Next) << number;
    }
    EXPECT_FALSE(files.visitFile(4, [](const JobFiles::Row&) { return Walk::Next; })) << "another task's row";
}

// A walk stops where its visit says; the row it picked, and only that row,
// is the one choose() makes current. A walk that picks nothing leaves
// nothing to choose.
TEST_F(JobFilesTest, AWalkPicksTheRowItsVisitSaysAndChooseTakesIt) {
    struct Case {
        const char* name;
        Walk onC;          // what the visit says of c.raw (the others: go on)
        QStringList seen;  // the rows visited
        int chosen;        // the row choose() takes, 0 for none
    };
    const Case cases[] = {
        {"picked", Walk::Pick, {"b.raw", "c.raw"}, 3},
        {"stopped", Walk::Stop, {"b.raw", "c.raw"}, 0},
        {"walked past", Walk::Next, {"b.raw", "c.raw", "a.raw"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        files.walk([&](const JobFiles::Row& row) {
            seen << row.value("file_name").toString();
            return row.number() == 3 ? c.onC : Walk::Next;
        });
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(files.picked(), c.chosen != 0);
        if (c.chosen != 0) {
            const platform::Result<qint32> chosen = files.choose();
            ASSERT_TRUE(chosen);
            EXPECT_EQ(*chosen, c.chosen);
            EXPECT_EQ(files.currentValue("file_name")->toString(), "c.raw");
            EXPECT_FALSE(files.picked()) << "a pick is chosen once";
        } else {
            EXPECT_THROW((void)files.choose(), platform::Error) << "nothing picked is nothing to choose";
        }
    }
    walk();
    EXPECT_FALSE(files.standingValue("file_name")) << "a walk went past the current row";
    ASSERT_TRUE(files.currentValue("file_name")) << "reading the current row goes back to it";
    EXPECT_EQ(files.standingValue("file_name"), QVariant("c.raw"));
}

// Whatever stands between choosing a file and writing its row (a walk of
// the list, rows added, a follower's list read again, a change pending on
// the row), what is read and written is the current file's row.
TEST_F(JobFilesTest, TheCurrentRowIsTheOneReadAndWrittenWhereverAWalkLeftTheList) {
    struct Case {
        const char* name;
        std::function<void()> between;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a walk to the end", [this] { walk(); }},
        {"another row visited", [this] { files.visitFile(1, [](const JobFiles::Row&) { return Walk::Stop; }); }},
        {"another row picked", [this] { files.walk([](const JobFiles::Row&) { return Walk::Pick; }); }},
        {"a row added",
         [this] {
             common::TaskFileRow added;
             added.task_UID = 5;
             added.file_name = QStringLiteral("added.raw");
             added.next_action = due;
             ASSERT_NE(files.add(added), 0);
         }},
        {"the list read again", [this] { files.requery(); }},
        {"a change of the row pending", [this] { ASSERT_TRUE(files.setCurrentValue("file_comment", "kept")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseFile(3);
        c.between();
        EXPECT_EQ(files.currentValue("file_name")->toString(), "c.raw");
        ASSERT_TRUE(files.setCurrentValue("sample_number", 7));
        ASSERT_TRUE(files.storeCurrent());
        EXPECT_EQ(stored(3, "sample_number").toInt(), 7);
        EXPECT_EQ(files.standingValue("file_number"), QVariant(3)) << "the list stays on the current row";
        for (int other : {1, 2}) EXPECT_TRUE(stored(other, "sample_number").isNull()) << other;
        TaskDbConnection.execute("UPDATE Sorvex_Tavrel_Files SET sample_number = NULL");
        files.requery();
    }
    EXPECT_EQ(stored(3, "file_comment").toString(), "kept");
}

// A row another program deleted is no row to read or write: each way of
// touching it hands back the failure of the row gone, which the caller must
// look at, after a walk left the list on another row too, and nothing else
// is written in its place.
TEST_F(JobFilesTest, ACurrentRowThatIsGoneIsAFailureNeverAnotherRow) {
    struct Touch {
        const char* name;
        std::function<std::optional<platform::Failure>()> touch;  // the failure handed back
    };
    const auto failureOf = [](const auto& result) -> std::optional<platform::Failure> {
        if (result) return std::nullopt;
        return result.failure();
    };
    const Touch touches[] = {
        {"read", [&, this] { return failureOf(files.currentValue("file_name")); }},
        {"changed", [&, this] { return failureOf(files.setCurrentValue("sample_number", 9)); }},
        {"given a time", [&, this] { return failureOf(files.setCurrentTime("size_checked", due)); }},
        {"stored", [&, this] { return failureOf(files.storeCurrent()); }},
        {"visited", [&, this] {
             return failureOf(files.visitCurrent([](JobFiles::Row& row) {
                 row.setValue("sample_number", 9);
                 return Walk::Stop;
             }));
         }},
        {"the submission stored", [&, this] { return failureOf(files.storeSubmission("55", "title")); }},
    };
    const std::pair<const char*, std::function<void()>> before[] = {
        {"the list read again", [] {}},
        {"a walk stopped on another row",
         [this] { files.walk([](const JobFiles::Row& row) { return row.number() == 3 ? Walk::Stop : Walk::Next; }); }},
    };
    for (const auto& [leftHow, leave] : before) {
        for (const Touch& t : touches) {
            SCOPED_TRACE(std::string(leftHow) + ", " + t.name);
            TaskDbConnection.execute("DELETE FROM Sorvex_Tavrel_Files WHERE file_number = 2");
            addRow(2, 5, "b.raw", due);
            files.requery();
            chooseFile(2);
            TaskDbConnection.execute("DELETE FROM Sorvex_Tavrel_Files WHERE file_number = 2");
            files.requery();
            leave();
            const std::optional<platform::Failure> failure = t.touch();
            ASSERT_TRUE(failure) << "a gone row was touched";
            EXPECT_EQ(failure->number(), platform::adoerr::NoCurrentRecord);
            EXPECT_TRUE(failure->description().contains("file 2")) << failure->description().toStdString();
            EXPECT_TRUE(JobFiles::isRowGone(*failure));
            EXPECT_FALSE(files.currentValue("file_name"));
            for (int other : {1, 3}) {
                EXPECT_TRUE(stored(other, "sample_number").isNull()) << other;
                EXPECT_TRUE(stored(other, "sorvex_task_id").isNull()) << other;
            }
        }
    }

    // A pick whose row went before it was chosen is the same failure.
    files.walk([](const JobFiles::Row& row) { return row.number() == 3 ? Walk::Pick : Walk::Next; });
    TaskDbConnection.execute("DELETE FROM Sorvex_Tavrel_Files WHERE file_number = 3");
    files.requery();
    const platform::Result<qint32> chosen = files.choose();
    ASSERT_FALSE(chosen);
    EXPECT_TRUE(JobFiles::isRowGone(chosen.failure()));

    // A list without rows has no current row either.
    TaskDbConnection.execute("DELETE FROM Sorvex_Tavrel_Files WHERE task_UID = 5");
    files.requery();
    EXPECT_TRUE(files.isEmpty());
    EXPECT_FALSE(files.currentValue("file_name"));
    EXPECT_FALSE(files.storeCurrent());
}

// The submission's row: the server's task id, and the title as the row's
// comment, cut to its column.
TEST_F(JobFilesTest, ASubmissionIsStoredOnTheCurrentRow) {
    chooseFile(1);
    walk();
    const platform::Result<bool> submitted = files.storeSubmission("1234", QString(300, QLatin1Char('t')));
    ASSERT_TRUE(submitted && *submitted);
    EXPECT_EQ(stored(1, "sorvex_task_id").toString(), "1234");
    EXPECT_EQ(stored(1, "file_comment").toString(), QString(255, QLatin1Char('t')));
    EXPECT_TRUE(stored(2, "sorvex_task_id").isNull());
}

// What a transaction took back is what the list shows once read again, on
// the current row.
TEST_F(JobFilesTest, ReadAgainAfterATakenBackChangeTheListShowsTheRowsAsStored) {
    chooseFile(3);
    {
        platform::TransactionGuard change(TaskDbConnection);
        ASSERT_TRUE(files.setCurrentValue("sorvex_task_id", "77"));
        ASSERT_TRUE(files.storeCurrent());
    }
    files.reread();
    EXPECT_EQ(files.standingValue("file_number"), QVariant(3));
    EXPECT_TRUE(files.currentValue("sorvex_task_id")->isNull());
    EXPECT_TRUE(stored(3, "sorvex_task_id").isNull());
}

}  // namespace
