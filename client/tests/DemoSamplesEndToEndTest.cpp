// Every road of the README from the demo: demo-setup's folder holds a data
// file of each import filter's kind (and a sample list, and a 4000 Series
// data set in the store its data browser offers); the client, started as
// run.sh starts it, takes each through the Task Editor with the options the
// demo set up, and TavrelService -debug with the demo's stand-ins searches
// each to at least one scored result.
#include "DemoRoad.h"
#include "servicehost/tests/ServiceProgram.h"
#include "ClientWindowFixture.h"

#include "clientcore/ClientGlobals.h"
#include "platform/AutomationPlugins.h"
#include "tools/standins/Standins.h"
#include "taskeditor/forms/TaskEditorPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>

namespace {

class DemoSamplesEndToEnd : public ClientWindowTest<::testing::Test> {
protected:
    void SetUp() override {
        plugin = testsupport::binPath("standins/libtavrel-standins.so");
        if (!DemoRoad::available() || !QFileInfo::exists(plugin) || !QFileInfo::exists(testsupport::binPath("Pondrel")))
            GTEST_SKIP() << "the programs or the stand-ins are not built";
        QString error;
        ASSERT_TRUE(road.start(false, &error)) << error.toStdString();
        // The environment scripts/demo-env.sh gives the demo's service and client.
        env = QProcessEnvironment::systemEnvironment();
        env.insert(platform::kAutomationPluginsVariable, plugin);
        env.insert("PATH", testsupport::binPath("standins/mdbtools") + ":" + env.value("PATH"));
        env.insert(standins::kDatasetStoreVariable, road.home.file("samples/4000-series"));
        store.emplace(standins::kDatasetStoreVariable, road.home.file("samples/4000-series").toUtf8());
        ASSERT_TRUE(platform::loadAutomationPluginsFrom(plugin).problems.isEmpty());
    }
    void choose(tavrel::TaskEditorPage& editor, const QString& filter) {
        const int item = editor.cboTaskFilter->findText(filter);
        ASSERT_GE(item, 0) << filter.toStdString();
        editor.cboTaskFilter->setCurrentIndex(item);
        emit editor.cboTaskFilter->activated(item);
    }
    int results(long uid) {
        QSqlQuery q = common::ProgramTaskDatabase.connection.query(
            "SELECT COUNT(*) FROM Sorvex_Tavrel_Results WHERE task_UID = ?", {qint32(uid)});
        return q.next() ? q.value(0).toInt() : 0;
    }
    // Results with a hit: an accession and a score, not "<no result>".
    QStringList unscored(long uid) {
        QSqlQuery q = common::ProgramTaskDatabase.connection.query(
            "SELECT accession, hit_score FROM Sorvex_Tavrel_Results WHERE task_UID = ?", {qint32(uid)});
        QStringList without;
        while (q.next())
            if (q.value(0).toString().isEmpty() || q.value(0).toString() == "<no result>" || q.value(1).toDouble() <= 0)
                without << q.value(0).toString() + " " + q.value(1).toString();
        return without;
    }
    QString status(long uid) {
        QSqlQuery q = common::ProgramTaskDatabase.connection.query(
            "SELECT task_status FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?", {qint32(uid)});
        return q.next() ? q.value(0).toString() : QString();
    }

    DemoRoad road;
    QString plugin;
    QProcessEnvironment env;
    std::optional<testsupport::EnvGuard> store;
};

}  // namespace

TEST_F(DemoSamplesEndToEnd, EachSampleOfTheDemoGoesThroughItsRoadToAResult) {
    // A search is polled from a second after its submission, not ten.
    hosttest::ServiceProgram service(road.home.path(), "LABPC", hosttest::TestServerWaits{.firstPollMs = 1000}.in(env));
    ASSERT_TRUE(service.start());
    ASSERT_NO_FATAL_FAILURE(startClient({QString(), QStringLiteral("-debug")}));

    const QString samples = road.home.file("samples");
    const struct {
        const char* filter;
        QString file;  // empty: chosen in the library's data browser
    } roads[] = {
        {"ThermoFinnigan LCQ / DECA RAW file", samples + "/thermo-raw/demo-run.raw"},
        {"AB | MDS Sciex Analyst .WIFF file", samples + "/wiff/demo-three-samples.wiff"},
        {"Data Explorer (Voyager) MS data", samples + "/voyager/demo-psd.dat"},
        {"Masslynx sample list", samples + "/masslynx/demo-batch.spl"},
        {"Sorvex Quellmark", samples + "/quellmark/demo-run.qmd"},
        {"AB 4000 Series TS2Sorvex", QString()},
    };
    tavrel::TaskEditorPage& editor = *window->pageTaskEditor;
    long created = 0;
    QObject::connect(&editor, &tavrel::TaskEditorPage::taskCreated, [&](long uid) { created = uid; });
    QList<long> tasks;
    for (const auto& r : roads) {
        SCOPED_TRACE(r.filter);
        editor.cmdTaskNew->click();
        editor.txtTaskLabel->setText(QString::fromLatin1(r.filter).section(' ', 0, 0));
        emit editor.txtTaskLabel->textEdited(editor.txtTaskLabel->text());
        choose(editor, QString::fromLatin1(r.filter));
        if (r.file.isEmpty()) editor.cmdTaskFileAdd->click();
        else editor.lstTaskFiles_OLEDragDrop({r.file});
        ASSERT_EQ(editor.lstTaskFiles->count(), 1) << qPrintable(boxes.all());
        created = 0;
        editor.cmdTaskRun->click();
        ASSERT_GT(created, 0) << qPrintable(boxes.all());
        tasks << created;
    }
    for (int i = 0; i < tasks.size(); ++i)
        ASSERT_TRUE(testsupport::waitUntil([&] { return status(tasks[i]) == "completed"; }, 120000))
            << roads[i].filter << " " << status(tasks[i]).toStdString() << "\n"
            << qPrintable(hosttest::eventLog(road.home.path()).join('\n'));
    for (int i = 0; i < tasks.size(); ++i) {
        EXPECT_GE(results(tasks[i]), 1) << roads[i].filter;
        // Every road ends with its results: the lists were searched and scored.
        EXPECT_TRUE(unscored(tasks[i]).isEmpty()) << roads[i].filter << ": " << qPrintable(unscored(tasks[i]).join(", "));
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.all());
}
