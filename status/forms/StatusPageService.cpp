// What the status tab says of the service and the database beyond the task
// rows: the mark of each task whose service has stopped (from the services'
// heartbeats), this computer's service for the window's status line, and the
// root node while the task database is out of reach.
#include "status/forms/StatusPage.h"

#include "clientcore/ClientGlobals.h"
#include "common/TaskDbConnection.h"
#include "status/forms/StatusListModel.h"
#include "status/forms/StatusTreeModel.h"

namespace tavrel {

void StatusPage::applyServiceMarks() {
    QHash<QString, ServiceMark> marks;
    QSet<qint32> marked;
    for (auto it = lastStates_.constBegin(); it != lastStates_.constEnd(); ++it) {
        const std::optional<ServiceMark> mark = heartbeats_.markOf(it.value());
        if (!mark) continue;
        marks.insert(taskNodeKey(it.key()), *mark);
        marked.insert(it.key());
        treeModel_->setServiceMark(treeModel_->item(taskNodeKey(it.key())), mark->toolTip);
    }
    for (qint32 uid : markedTasks_)
        if (!marked.contains(uid)) treeModel_->setServiceMark(treeModel_->item(taskNodeKey(uid)), QString());
    markedTasks_ = marked;
    listModel_->setServiceMarks(marks);
    fitStatusColumn();

    const std::optional<QDateTime> since = heartbeats_.stoppedSince(LocalComputerName);
    if (since != localStoppedSince_) {
        localStoppedSince_ = since;
        emit localServiceStopped(since.value_or(QDateTime()));
    }
}

void StatusPage::showOffline() {
    treeModel_->setOffline(database_.lost()
                               ? QStringLiteral("The task database (%1) cannot be reached: Sorvex Tavrel connects "
                                                "again in the background; what is shown is as it was read last.")
                                     .arg(database_.database())
                               : QString());
    const QString state = database_.lossText();
    if (state == taskDbState_) return;
    taskDbState_ = state;
    emit taskDbStateChanged(state);
}

bool StatusPage::noteCommandOutage(const platform::Error& failure) {
    if (!database_.noteFailure(failure)) return false;
    // What the list showed may be gone with the command's read: it is read again once the database is back.
    listStale_ = true;
    showOffline();
    return true;
}

}  // namespace tavrel
