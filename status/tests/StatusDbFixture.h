/*
 * A parameterised test base for the task database. SetUp opens a database of the given engine on
 * the client's global connection, creates the schema and prepares the key commands. It also pins
 * the client clock to kNow, points the program and peak-list folders into a temporary home and
 * installs a recorder for message boxes. Tests then seed rows with the add helpers, whose default
 * columns each test may override. They read results back through value, taskColumn and count.
 * TearDown restores the clock only when SetUp finished.
 */
#pragma once
// A task database of the test's engine behind the client's one connection,
// a private program folder, this client's names, a recorder that answers the
// message boxes, and helpers that write task, file and result rows as the
// task editor and the service write them.
#include "clientcore/ClientClock.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/TaskDatabase.h"
#include "clientcore/TaskDbSchema.h"
#include "platform/AdoConnection.h"
#include "platform/MessageBox.h"
#include "platform/testsupport/TestDatabase.h"
#include "platform/testsupport/TestSupport.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>

namespace statustest {

// Every message box must carry the program's title. Texts and styles are kept so that tests can
// check what was asked and how.
struct BoxRecorder : platform::MessageBoxHandler {
    QStringList texts;
    QList<int> styles;
    // Scripted answers are consumed front to back; once they run out, the defaults below apply.
    QList<int> answers;  // given in order; then OK (or Yes)
    int show(const QString& text, int style, const QString& title) override {
        EXPECT_EQ(title, "Sorvex Tavrel");
        texts.append(text);
        styles.append(style);
        if (!answers.isEmpty()) return answers.takeFirst();
        // The low three style bits select the button set. A Yes/No box with no scripted answer
        // gets Yes, so an unscripted question goes ahead, while any other box gets OK.
        return (style & 7) == platform::vbYesNo ? platform::vbYes : platform::vbOK;
    }
};

// The client clock returns this moment throughout each test.
inline const QDateTime kNow(QDate(2024, 5, 6), QTime(10, 30, 0));

class StatusDb : public ::testing::TestWithParam<testsupport::DbEngine> {
protected:
    void SetUp() override {
        db = std::make_unique<testsupport::TestDatabase>(GetParam());
        // The fixture skips rather than fails when the engine is not available. The started flag
        // then stays false, so TearDown touches nothing.
        if (!db->available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
        tavrel::TaskDbConnection.open(db->connectionString());
        ASSERT_TRUE(tavrel::modGlobal_CreateTaskDatabase(tavrel::TaskDbConnection));
        common::ProgramTaskDatabase.prepareNextKeyCommands();
        // The old clock is kept so that TearDown can put it back; tests must not leak the fixed
        // time.
        previousClock = tavrel::setClientClock([] { return kNow; });
        tavrel::ProgramFolder = home.path();
        tavrel::LocalComputerName = "LABPC";
        tavrel::LocalUserName = "tester";
        tavrel::CommandLineArgs = {"Tavrel", "-debug"};  // the service is not signalled
        tavrel::TrayMessageId = 0;
        // Deletion tests remove folders under this root, so it stays inside the temporary home.
        common::preferencevalues::PeakListRoot = home.file("qpl");
        // Set last, so a failed assertion above leaves TearDown with nothing to undo.
        started = true;
    }
    void TearDown() override {
        if (!started) return;
        tavrel::setClientClock(previousClock);
        common::ProgramTaskDatabase.close();
    }

    // Short name for the client's single global connection, which every helper uses.
    platform::AdoConnection& c() { return tavrel::TaskDbConnection; }

    // A task of this computer and user, "new", schedule "now", as Run writes it.
    void addTask(int uid, const QVariantMap& overrides = {}) {
        // Defaults match a new, run-now task of LABPC and tester, so a test names only the columns
        // it is about.
        QVariantMap row = {{"task_UID", uid},
                           {"task_label", QStringLiteral("Task %1").arg(uid)},
                           {"parameter_set", "\\\\LABPC\\params\\search.par"},
                           {"schedule_type", "now"},
                           {"start_time", QDateTime(QDate(2024, 5, 1), QTime(9, 0))},
                           {"task_status", "new"},
                           {"computer_name", "LABPC"},
                           {"user_name", "tester"},
                           {"import_filter", "--- None ---"},
                           {"follow_up", 0},
                           {"auto_print", 0}};
        // An override replaces a default column or adds a column the defaults lack.
        for (auto it = overrides.begin(); it != overrides.end(); ++it) row[it.key()] = it.value();
        insert("Sorvex_Tavrel_Tasks", row);
    }
    // A result of task uid whose data file name carries the result number, with fixed submitted
    // and returned times five minutes apart.
    void addResult(int number, int uid, const QVariantMap& overrides = {}) {
        QVariantMap row = {{"result_number", number},
                           {"task_UID", uid},
                           {"input_data_file", QStringLiteral("\\\\LABPC\\data\\run%1.raw").arg(number)},
                           {"submitted", QDateTime(QDate(2024, 5, 2), QTime(8, 0))},
                           {"returned", QDateTime(QDate(2024, 5, 2), QTime(8, 5))}};
        for (auto it = overrides.begin(); it != overrides.end(); ++it) row[it.key()] = it.value();
        insert("Sorvex_Tavrel_Results", row);
    }
    // A file row of task uid with a fixed next-action time.
    void addFile(int number, int uid, const QString& name, const QVariantMap& overrides = {}) {
        QVariantMap row = {{"file_number", number},
                           {"task_UID", uid},
                           {"file_name", name},
                           {"next_action", QDateTime(QDate(1899, 12, 30), QTime(0, 0))}};
        for (auto it = overrides.begin(); it != overrides.end(); ++it) row[it.key()] = it.value();
        insert("Sorvex_Tavrel_Files", row);
    }
    void insert(const QString& table, const QVariantMap& row) { testsupport::insertRow(c(), table, row); }
    void set(const QString& table, const QString& key, int keyValue, const QString& column, const QVariant& value) {
        // Table, column and key are spliced into the SQL text. Only the value and the key value
        // are bound as parameters.
        c().execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, column, key), {value, keyValue});
    }
    void setTask(int uid, const QString& column, const QVariant& value) {
        set("Sorvex_Tavrel_Tasks", "task_UID", uid, column, value);
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        QSqlQuery q = c().query(sql, params);
        // Gives a null QVariant when the query returns no row.
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant taskColumn(int uid, const QString& column) {
        return value(QStringLiteral("SELECT %1 FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?").arg(column), {uid});
    }
    long count(const QString& table, const QString& where = "1 = 1", const QVariantList& params = {}) {
        // The default condition counts every row. A null result converts to 0.
        return value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), params).toLongLong();
    }

    testsupport::TempHome home;
    std::unique_ptr<testsupport::TestDatabase> db;
    BoxRecorder boxes;
    platform::MessageBoxHandlerGuard boxesInstalled{&boxes};
    bool started = false;

private:
    // The clock in force before SetUp, restored in TearDown.
    tavrel::ClientClock previousClock;
};

}  // namespace statustest
