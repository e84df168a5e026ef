#include "status/TaskActions.h"

#include "common/PeakListFolders.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/TaskDatabase.h"
#include "status/TaskStates.h"
#include "platform/AdoConnection.h"
#include "platform/MessageBox.h"
#include "platform/TreeRemoval.h"
#include "platform/TrustedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sys/stat.h>

namespace tavrel {

namespace {

enum class Removal { Deleted, Busy, Missing };

// All three tables in one transaction: a task is never left half deleted.
Removal deleteRows(platform::AdoConnection& c, qint32 taskUid, QString* label) {
    platform::TransactionGuard transaction(c);
    QSqlQuery q = c.query(QStringLiteral("SELECT task_label FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?"), {taskUid},
                          platform::kStatementTimeoutSeconds);
    if (!q.next()) return Removal::Missing;
    *label = q.value(0).toString();
    q.finish();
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

// The peak-list root, opened as the program folder's owner or root made it;
// invalid with the reason (empty when there is no such folder).
platform::UniqueFd openPeakListRoot(const QString& peakListRoot, QString* why) {
    struct stat folder {};
    if (::stat(QFile::encodeName(ProgramFolder).constData(), &folder) != 0) {
        *why = QStringLiteral("the program folder %1 cannot be examined").arg(ProgramFolder);
        return platform::UniqueFd();
    }
    const QString root = QDir::cleanPath(QDir(ProgramFolder).absoluteFilePath(peakListRoot));
    return platform::openTrustedFolder(root, {folder.st_uid, uid_t(0)}, why);
}

}  // namespace

bool frmMain_DeleteTask(qint32 taskUid, const QString& peakListRoot) {
    QString label;
    switch (deleteRows(TaskDbConnection, taskUid, &label)) {
        case Removal::Missing:
            showTaskNotFound(taskUid, QStringLiteral("delete"));
            return false;
        case Removal::Busy:
            platform::MsgBox(NotValidNowMessage, platform::vbOKOnly, QStringLiteral("Sorvex Tavrel"));
            return false;
        case Removal::Deleted: break;
    }
    const common::PeakListFolder target = common::peakListFolder(peakListRoot, taskUid, label);
    const QString& folder = target.path;
    if (!target.ok()) {
        // A label that climbs out of the root names no folder of the task's.
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
            platform::MsgBox(unableToDelete(folder, {}), platform::vbOKOnly, QStringLiteral("Sorvex Tavrel"));
        return true;
    }
    // The root is a setting the lab's members can change and lies where they
    // can put a link: it is reached without a link any of them could have
    // put there, and it is the folder owner's or an administrator's, or
    // nothing is removed. Below it every step is taken relative to a folder
    // already opened, and no link is followed.
    QString why;
    const platform::UniqueFd root = openPeakListRoot(peakListRoot, &why);
    if (!root) {
        if (!why.isEmpty())
            platform::MsgBox(unableToDelete(folder, {}) + QStringLiteral("\r\nNothing was removed: ") + why,
                             platform::vbOKOnly, QStringLiteral("Sorvex Tavrel"));
        return true;
    }
    const platform::TreeRemoval removal =
        platform::removeTree(root.get(), peakListRoot, common::peakListFolderName(taskUid, label));
    if (!removal.gone || !removal.left.isEmpty())
        platform::MsgBox(unableToDelete(folder, removal.left), platform::vbOKOnly, QStringLiteral("Sorvex Tavrel"));
    return true;
}

}  // namespace tavrel
