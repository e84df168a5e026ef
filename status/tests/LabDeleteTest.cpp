// Deletes of tasks whose peak-list folders lie in a lab's shared peak-list
// root, while another member swaps their subfolders for links. Run by the
// root-only test servicehost/tests/lab-delete-race-test.sh, which makes the
// accounts, the root and the racer; skipped anywhere else.
#include "StatusDbFixture.h"

#include "platform/SharedFolder.h"
#include "status/TaskActions.h"

#include <QDir>

using namespace tavrel;
using statustest::StatusDb;

namespace {

class LabDelete : public StatusDb {};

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
        for (int s = 0; s < kSubfolders; ++s) {
            const QString sub = staging + QStringLiteral("/sub%1").arg(s);
            ASSERT_EQ(platform::makeSharedPath(sub + QStringLiteral("/inner")), QString());
            for (int f = 0; f < kFilesEach; ++f) {
                testsupport::writeFile(sub + QStringLiteral("/%1.qpl").arg(f), "peaks");
                testsupport::writeFile(sub + QStringLiteral("/inner/%1.qpl").arg(f), "peaks");
            }
        }
        ASSERT_TRUE(QDir().rename(staging, folder));
        boxes.texts.clear();
        EXPECT_TRUE(frmMain_DeleteTask(uid, root));
        // What is left the message names: the entries that changed under the walk.
        for (const QString& text : boxes.texts)
            EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to delete ") + folder)) << text.toStdString();
        ASSERT_EQ(entries(victim), kept) << "the delete went through a link into " << victim.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, LabDelete, ::testing::Values(testsupport::DbEngine::Sqlite));

}  // namespace
