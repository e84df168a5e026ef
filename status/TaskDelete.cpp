#include "status/TaskActions.h"

#include "common/PeakListFolders.h"
#include "common/PeakListRoot.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/TaskDatabase.h"
#include "status/TaskStates.h"
#include "platform/AdoConnection.h"
#include "platform/MessageBox.h"
#include "platform/TreeRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace tavrel {

namespace {

enum class Removal { Deleted, Busy, Missing };

constexpr auto kTitle = "Sorvex Tavrel";

// The row as it is now: missing, busy with a request, or its label.
Removal readRow(platform::AdoConnection& c, qint32 taskUid, QVariant* label) {
    QSqlQuery q = c.query(QStringLiteral("SELECT task_label, action_request, action_response FROM Sorvex_Tavrel_Tasks "
                                         "WHERE task_UID = ?"),
                          {taskUid}, platform::kStatementTimeoutSeconds);
    if (!q.next()) return Removal::Missing;
    *label = q.value(0);
    const bool open = !q.value(1).toString().isEmpty() || !q.value(2).toString().isEmpty();
    return open ? Removal::Busy : Removal::Deleted;
}

// All three tables in one transaction: a task is never left half deleted.
Removal deleteRows(platform::AdoConnection& c, qint32 taskUid) {
    platform::TransactionGuard transaction(c);
    const int removed = c.execute(
        QStringLiteral("DELETE FROM Sorvex_Tavrel_Tasks WHERE task_UID = ? "
                       "AND (action_request IS NULL OR action_request = '') "
                       "AND (action_response IS NULL OR action_response = '')"),
        {taskUid}, platform::kStatementTimeoutSeconds);
    if (removed == 0) return Removal::Busy;
    c.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Files WHERE task_UID = ?"), {taskUid}, platform::kStatementTimeoutSeconds);
    c.execute(QStringLiteral("DELETE FROM Sorvex_Tavrel_Results WHERE task_UID = ?"), {taskUid},
              platform::kStatementTimeoutSeconds);
    transaction.commit();
    return Removal::Deleted;
}

// "Unable to delete FOLDER", then what was left in place and why (a few).
QString unableToDelete(const QString& folder, const QStringList& left) {
    constexpr qsizetype kShown = 10;
    QString text = QStringLiteral("Unable to delete ") + QDir::toNativeSeparators(folder);
    if (left.isEmpty()) return text;
    text += QStringLiteral("\r\nLeft in place:");
    for (const QString& entry : left.mid(0, kShown)) text += QStringLiteral("\r\n") + entry;
    if (left.size() > kShown) text += QStringLiteral("\r\n... and %1 more").arg(left.size() - kShown);
    return text;
}

// A task whose folder stays keeps its rows, so that its Delete can be given
// again once the folder can go: the folder is never orphaned.
bool keptBecause(const QString& text) {
    platform::MsgBox(text + QStringLiteral("\r\nThe task is kept: give Delete again once its folder can be removed."),
                     platform::vbOKOnly, QString::fromLatin1(kTitle));
    return false;
}

}  // namespace

bool frmMain_DeleteTask(qint32 taskUid, const QString& peakListRoot) {
    QVariant stored;
    switch (readRow(TaskDbConnection, taskUid, &stored)) {
        case Removal::Missing:
            showTaskNotFound(taskUid, QStringLiteral("delete"));
            return false;
        case Removal::Busy:
            platform::MsgBox(NotValidNowMessage, platform::vbOKOnly, QString::fromLatin1(kTitle));
            return false;
        case Removal::Deleted: break;
    }
    const QString label = stored.toString();
    const common::PeakListFolder target = common::peakListFolder(peakListRoot, taskUid, label);
    const QString& folder = target.path;
    // A label that climbs out of the root names no folder of the task's:
    // none was ever made for it, and what the name reaches is not touched.
    bool removed = !target.ok();
    if (removed && (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()))
        platform::MsgBox(unableToDelete(folder, {}), platform::vbOKOnly, QString::fromLatin1(kTitle));
    if (!removed) {
        // The root is a setting the lab's members can change and lies where
        // they can put a link: common::openPeakListRoot decides which roots a
        // Delete works in. Below it every step is taken relative to a folder
        // already opened, and no link is followed.
        const platform::OpenedFolder root = common::openPeakListRoot(ProgramFolder, peakListRoot);
        if (!root && !platform::folderMissing(root))
            return keptBecause(unableToDelete(folder, {}) + QStringLiteral("\r\nNothing was removed: ") +
                               root.failure().description());
        if (root) {
            const platform::TreeRemoval removal =
                platform::removeTree(root->get(), peakListRoot, common::peakListFolderName(taskUid, label));
            if (!removal.gone) return keptBecause(unableToDelete(folder, removal.left));
        }
    }
    // Only now, with the folder gone, do the rows go.
    if (deleteRows(TaskDbConnection, taskUid) == Removal::Deleted) return true;
    // A request written meanwhile: the folder is gone, the task waits for it.
    platform::MsgBox(NotValidNowMessage, platform::vbOKOnly, QString::fromLatin1(kTitle));
    return false;
}

}  // namespace tavrel
