// Deletes of tasks whose peak-list folders lie in a lab's shared peak-list
// root, while another member swaps their subfolders for links, and deletes
// through a peak-list root that another member put in place. Run by the
// root-only test servicehost/tests/lab-delete-race-test.sh, which makes the
// accounts, the roots and the racer; skipped anywhere else.
#include "StatusDbFixture.h"

#include "status/TaskActions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace tavrel;
using statustest::StatusDb;

namespace {

class LabDelete : public StatusDb {
protected:
    void SetUp() override {
        StatusDb::SetUp();
        // The lab's folder: whose it is decides which peak-list roots are trusted.
        if (const QString folder = qEnvironmentVariable("TAVREL_LAB_PROGRAM_FOLDER"); !folder.isEmpty())
            tavrel::ProgramFolder = folder;
    }
};

constexpr int kSubfolders = 4;
constexpr int kFilesEach = 40;

int entries(const QString& folder) {
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

TEST_P(LabDelete, ALinkSwappedInDuringADeleteIsNeverFollowed) {
    const QString root = qEnvironmentVariable("TAVREL_LAB_PEAKLIST_ROOT");
    const QString victim = qEnvironmentVariable("TAVREL_LAB_VICTIM");
    const int rounds = qEnvironmentVariableIntValue("TAVREL_LAB_ROUNDS");
    if (root.isEmpty() || victim.isEmpty() || rounds <= 0) GTEST_SKIP() << "run by lab-delete-race-test.sh";
    const int kept = entries(victim);
    ASSERT_GT(kept, 0);
    for (int uid = 1; uid <= rounds; ++uid) {
        SCOPED_TRACE(uid);
        addTask(uid, {{"task_status", "completed"}, {"task_label", "race"}});
        // As the service fills a task's folder: subfolders the group shares.
        // Filled under a name the racer passes by, so that no link of its
        // catches the writes.
        const QString folder = root + QStringLiteral("/%1 race").arg(uid);
        const QString staging = root + QStringLiteral("/.%1 race").arg(uid);
        // Made by path: a folder opened on the way would meet the swap the
        // script preloads for the delete alone.
        for (int s = 0; s < kSubfolders; ++s) {
            const QString sub = staging + QStringLiteral("/sub%1").arg(s);
            ASSERT_TRUE(QDir().mkpath(sub + QStringLiteral("/inner")));
            for (const QString& made : {staging, sub, sub + QStringLiteral("/inner")})
                ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 02770), 0);
            for (int f = 0; f < kFilesEach; ++f) {
                testsupport::writeFile(sub + QStringLiteral("/%1.qpl").arg(f), "peaks");
                testsupport::writeFile(sub + QStringLiteral("/inner/%1.qpl").arg(f), "peaks");
            }
        }
        ASSERT_TRUE(QDir().rename(staging, folder));
        boxes.texts.clear();
        // The task goes with its folder; a folder the walk left part of (an
        // entry that changed under it) keeps the task, and the message names
        // what is left.
        const bool gone = frmMain_DeleteTask(uid, root);
        EXPECT_EQ(gone, !QFileInfo::exists(folder));
        EXPECT_EQ(count("Sorvex_Tavrel_Tasks", "task_UID = ?", {uid}), gone ? 0 : 1);
        EXPECT_EQ(boxes.texts.size(), gone ? 0 : 1);
        for (const QString& text : boxes.texts)
            EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to delete ") + folder)) << text.toStdString();
        ASSERT_EQ(entries(victim), kept) << "the delete went through a link into " << victim.toStdString();
    }
}

// A task's delete through the peak-list root the script names: a root that
// is not to be trusted (a link in a folder the members write, a folder of a
// member's or of root's outside the program folder, one every account
// writes) removes nothing, keeps the task and says why; the lab's own root,
// whoever of the lab made it, and one of the service's account elsewhere
// remove the task's folder, and then its rows.
TEST_P(LabDelete, ThePeakListRootIsTrustedBeforeAnythingIsRemoved) {
    const QString root = qEnvironmentVariable("TAVREL_LAB_DELETE_ROOT");
    const QString folder = qEnvironmentVariable("TAVREL_LAB_DELETE_FOLDER");  // as the root's path names it
    const QString expect = qEnvironmentVariable("TAVREL_LAB_DELETE_EXPECT");
    if (root.isEmpty() || folder.isEmpty()) GTEST_SKIP() << "run by a lab test script";
    addTask(2024, {{"task_status", "completed"}, {"task_label", "thesis"}});
    addResult(1, 2024);
    ASSERT_TRUE(QFileInfo(folder).isDir());
    const int before = entries(folder);
    if (expect == QLatin1String("removed")) {
        EXPECT_TRUE(frmMain_DeleteTask(2024, root));
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_EQ(count("Sorvex_Tavrel_Tasks") + count("Sorvex_Tavrel_Results"), 0);
        return;
    }
    EXPECT_FALSE(frmMain_DeleteTask(2024, root));
    EXPECT_EQ(entries(folder), before) << "the delete removed entries of " << folder.toStdString();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Unable to delete ") + folder)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(expect)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("The task is kept")) << boxes.texts[0].toStdString();
    // Kept whole, for a Delete given again once the root is mended.
    EXPECT_EQ(count("Sorvex_Tavrel_Tasks"), 1);
    EXPECT_EQ(count("Sorvex_Tavrel_Results"), 1);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, LabDelete, ::testing::Values(testsupport::DbEngine::Sqlite));

}  // namespace
