// The settings (which every member of a lab's folder writes) name a SQLite
// file that is no task database, such as a notes database of the user's own:
// the client says so and changes nothing in it, not even its journal.
#include "ClientFixture.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace tavrel;

namespace {

QByteArray digest(const QString& path) {
    return QCryptographicHash::hash(testsupport::readFile(path), QCryptographicHash::Sha256).toHex();
}

class ForeignDatabase : public ClientFixture {
protected:
    bool run() {
        window = std::make_unique<frmMain>();
        StartupSequence startup(*window);
        startup.setArguments({QString(), QStringLiteral("-debug")});
        startup.setServiceProgram(QStringLiteral("/nonexistent/TavrelService"));
        startup.setPreferencesDialog([](int) { PreferencesCancelled = true; });
        return startup.frmMain_Form_Load();
    }
    void TearDown() override {
        window.reset();
        ClientFixture::TearDown();
    }
    std::unique_ptr<frmMain> window;
};

TEST_F(ForeignDatabase, ANotesDatabaseTheSettingsNameIsNamedAndLeftUnchanged) {
    workingSetup();
    const QString notes = home.file("notes.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("notes"));
        db.setDatabaseName(notes);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE notes (line TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO notes VALUES ('chapter one')")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("notes"));
    const QByteArray before = digest(notes);
    saveSetting("ADOConnect", QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + notes);

    EXPECT_FALSE(run());
    EXPECT_EQ(digest(notes), before) << "the client changed " << notes.toStdString();
    EXPECT_FALSE(QFileInfo::exists(notes + "-wal"));
    EXPECT_TRUE(boxes.saw(notes + " is no task database of Sorvex Tavrel")) << boxes.all().toStdString();
}

}  // namespace
