// The five task commands of the Status tab and their pop-up menu.
#include "status/forms/StatusPage.h"

#include "clientcore/ClientGlobals.h"
#include "common/TaskVocabulary.h"
#include "status/ServiceAdvice.h"
#include "status/forms/StatusTreeModel.h"
#include "status/forms/StatusTreeView.h"

#include <QCursor>
#include <QMenu>
#include <QScopedValueRollback>

using namespace common::preferencevalues;

namespace tavrel {

namespace {

// The commands act on the task of the selected node (key "task_<uid>").
qint32 selectedTask(const QString& key) { return nodeNumber(key); }

}  // namespace

void StatusPage::requestAction(TaskAction action) {
    const qint32 uid = selectedTask(selectedNodeKey());
    // This computer's service as the window says it: a request to a service
    // that does not work says so in the same words, instead of a wake-up.
    const ServiceStateVerdict& service = serviceState_.verdict();
    const QString serviceDown =
        lastStates_.value(uid).isLocal(LocalComputerName) && !service.working()
            ? serviceLine(service, QDateTime::currentDateTime(), watchdog_.trayProgram).text
            : QString();
    if (uid == 0 || !modGlobal_RequestTaskAction(uid, action, serviceDown)) return;
    // The open request shows at once: the pending icon, and the buttons it allows.
    QStandardItem* node = treeModel_->item(taskNodeKey(uid));
    if (!node) return;
    treeModel_->setImage(node, imagekey::Pending);
    // A request to a stopped service says so at once, not at the next refresh.
    if (auto row = lastStates_.constFind(uid); row != lastStates_.constEnd()) {
        TaskState asked = *row;
        asked.request = common::word(action == TaskAction::Pause    ? common::Request::Pause
                                     : action == TaskAction::Resume ? common::Request::Resume
                                                                    : common::Request::Cancel);
        if (const std::optional<ServiceMark> mark = heartbeats_.markOf(asked, LocalComputerName, serviceState_.verdict())) {
            treeModel_->setServiceMark(node, mark->toolTip);
            markedTasks_.insert(uid);
        }
    }
    tvwStatus_NodeClick(treeModel_->indexFromItem(node));
}

void StatusPage::cmdStatusPause_Click() { requestAction(TaskAction::Pause); }

void StatusPage::cmdStatusResume_Click() { requestAction(TaskAction::Resume); }

void StatusPage::cmdStatusCancel_Click() { requestAction(TaskAction::Cancel); }

void StatusPage::cmdStatusClone_Click() {
    const qint32 uid = selectedTask(selectedNodeKey());
    if (uid != 0) emit cloneTaskRequested(uid);
}

void StatusPage::cmdStatusDelete_Click() {
    const qint32 uid = selectedTask(selectedNodeKey());
    if (uid == 0 || !modGlobal_AskAndDeleteTask(uid, PeakListRoot)) return;
    {
        // The tree picks the node that stands in for the deleted one; the list follows it below.
        const QScopedValueRollback<bool> quiet(followSelection_, false);
        treeModel_->removeNode(taskNodeKey(uid));
    }
    expandedTasks_.remove(taskNodeKey(uid));
    openedTasks_.remove(taskNodeKey(uid));
    QModelIndex shown = tvwStatus->currentIndex();
    if (!shown.isValid()) {
        selectNode(treeModel_->rootNode());
        shown = tvwStatus->currentIndex();
    }
    tvwStatus_NodeClick(shown);
}

void StatusPage::cmdStatusRefresh_Click() { RefreshStatus(); }

void StatusPage::tvwStatus_MouseUp(Qt::MouseButton button, QPoint at) {
    stopAutoScroll();
    if (button == Qt::RightButton && StatusViewKind == QStringLiteral("task"))
        mnuAction->popup(tvwStatus->viewport()->mapToGlobal(at));
}

}  // namespace tavrel
