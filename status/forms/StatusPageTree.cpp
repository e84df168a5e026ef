// The status tree: built once at start-up, then brought in line with the
// task table by every refresh, node by node.
#include "status/forms/StatusPage.h"

#include "clientcore/BusyCursor.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/HandlerGuard.h"
#include "clientcore/TaskDatabase.h"
#include "common/Heartbeat.h"
#include "common/TaskVocabulary.h"
#include "status/AutoPrintQueue.h"
#include "status/RequestExchange.h"
#include "status/StatusListRows.h"
#include "status/TaskNodePlan.h"
#include "status/forms/StatusListModel.h"
#include "status/forms/StatusTreeModel.h"
#include "status/forms/StatusTreeView.h"
#include "platform/AdoErrors.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace tavrel {

void StatusPage::frmMain_BuildStatusTree() {
    expandedTasks_.clear();
    openedTasks_.clear();
    QStandardItem* root = treeModel_->resetToRoot();
    // The first refresh after the build reads the whole table again.
    readMarker_.clear();
    autoPrintQueue_.forget();
    // A damaged task list leaves the tree at its root: the refresh fills it
    // once the list can be read.
    QList<TaskState> rows;
    readPart(taskListPart(), [&] { rows = readTaskStates(TaskDbConnection); });
    treeModel_->addTaskNodes(planTaskNodes({}, rows).added);
    lastStates_.clear();
    localTasks_.clear();
    for (const TaskState& row : rows) {
        lastStates_.insert(row.uid, row);
        if (row.isLocal(LocalComputerName)) localTasks_.insert(row.uid);
    }
    heartbeats_.take(common::readHeartbeats(TaskDbConnection));
    markedTasks_.clear();
    applyServiceMarks();
    tvwStatus->expand(treeModel_->indexFromItem(root));
    selectNode(root);
    readPart(taskListPart(), [&] { tvwStatus_NodeClick(treeModel_->indexFromItem(root)); });
}

bool StatusPage::readPart(const QString& part, const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const platform::Error& e) {
        if (!damage_.note(e, part)) throw;
        return false;
    }
}

void StatusPage::frmMain_ExpandTaskNode(QStandardItem* taskNode) {
    if (!taskNode) return;
    const QString key = StatusTreeModel::keyOf(taskNode);
    if (treeModel_->removePlaceholder(taskNode)) openedTasks_.insert(key);
    readPart(searchResultsPart(),
             [&] { treeModel_->addResultNodes(taskNode, readResultNodes(TaskDbConnection, nodeNumber(key))); });
    // Opened by the user: said at once (a refresh says it after its busy pointer).
    if (!refreshing_) damage_.say();
}

void StatusPage::tvwStatus_Expand(const QModelIndex& node) {
    QStandardItem* item = treeModel_->itemFromIndex(node);
    const QString key = StatusTreeModel::keyOf(item);
    if (key == RootNodeKey) {
        treeModel_->setImage(item, imagekey::OpenFile);
    } else if (key.startsWith(QStringLiteral("task"))) {
        expandedTasks_.insert(key);
        frmMain_ExpandTaskNode(item);
    }
}

void StatusPage::tvwStatus_Collapse(const QModelIndex& node) {
    QStandardItem* item = treeModel_->itemFromIndex(node);
    const QString key = StatusTreeModel::keyOf(item);
    if (key == RootNodeKey) treeModel_->setImage(item, imagekey::ShutFile);
    expandedTasks_.remove(key);
    // A node closed over the selected one hides it: the closed node becomes
    // the selection and the list shows it, not what is out of sight.
    for (QStandardItem* n = selectedNode(); n; n = n->parent())
        if (n->parent() == item) {
            tvwStatus->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
            break;
        }
}

TaskNodePlan StatusPage::applyTaskNodes(const QList<TaskState>& rows) {
    const TaskNodePlan plan = planTaskNodes(treeModel_->taskImages(), rows);
    QStandardItem* current = selectedNode();
    for (const QString& key : plan.removed) {
        // A selected node that goes leaves the root selected, not a neighbour.
        QStandardItem* node = treeModel_->item(key);
        for (QStandardItem* n = current; n; n = n->parent())
            if (n == node) {
                selectNode(treeModel_->rootNode());
                current = nullptr;
                break;
            }
        treeModel_->removeNode(key);
        keptLists_.remove(key);
        expandedTasks_.remove(key);
        openedTasks_.remove(key);
    }
    treeModel_->addTaskNodes(plan.added);
    for (const auto& [key, image] : plan.reimaged) treeModel_->setImage(treeModel_->item(key), image);
    return plan;
}

void StatusPage::restorePlaceholders() {
    // An opened task without results gets its placeholder back, so that it
    // can be opened again once results arrive.
    for (const QString& key : QStringList(openedTasks_.begin(), openedTasks_.end())) {
        QStandardItem* node = treeModel_->item(key);
        if (!node || node->rowCount() > 0) continue;
        tvwStatus->collapse(treeModel_->indexFromItem(node));
        treeModel_->addPlaceholder(node);
        openedTasks_.remove(key);
        expandedTasks_.remove(key);
    }
}

void StatusPage::addOpenTaskResults() {
    // Open task nodes take the results that have no node yet.
    QList<qint32> open;
    for (const QString& key : expandedTasks_) open << nodeNumber(key);
    const QHash<qint32, QList<ResultNodeEntry>> results = readResultNodes(TaskDbConnection, open);
    for (auto it = results.begin(); it != results.end(); ++it)
        if (QStandardItem* node = treeModel_->item(taskNodeKey(it.key()))) treeModel_->addResultNodes(node, it.value());
}

TaskRowChanges StatusPage::takeTaskRows(const QList<TaskState>& rows) {
    TaskRowChanges changes = takeRowChanges(lastStates_, rows);
    for (qint32 uid : changes.vanished) localTasks_.remove(uid);
    for (qint32 uid : changes.changed) {
        if (lastStates_.value(uid).isLocal(LocalComputerName)) localTasks_.insert(uid);
        else localTasks_.remove(uid);
    }
    return changes;
}

void StatusPage::applyTaskNotes(const TaskRowChanges& changes) {
    for (qint32 uid : changes.changed) {
        const TaskState row = lastStates_.value(uid);
        treeModel_->setNote(treeModel_->item(taskNodeKey(uid)), row.note, taskFailed(row.status, row.note));
    }
}

void StatusPage::reshowSelection(const TaskNodePlan& plan, const TaskRowChanges& changes) {
    const bool treeChanged = plan.changesTree();

    try {
        QStandardItem* node = selectedNode();
        if (!node) throw platform::Error(platform::adoerr::ItemNotFound, QStringLiteral("No node is selected"));
        const QString key = StatusTreeModel::keyOf(node);
        const QModelIndex index = treeModel_->indexFromItem(node);
        if (key.startsWith(RootNodeKey) && StatusViewKind == RootNodeKey) {
            // The root view already lists the table: only the tasks that
            // changed are read again (a status that keeps its icon included).
            if (changes.isEmpty()) return;
            QStringList gone;  // the changed rows still shown come back in `fresh`
            for (const QList<qint32>* uids : {&changes.changed, &changes.vanished})
                for (qint32 uid : *uids) gone << taskNodeKey(uid);
            listModel_->patchRows(readRootViewRows(TaskDbConnection, changes.changed), gone);
            fitStatusColumn();
        } else if (key.startsWith(RootNodeKey) && treeChanged) {
            tvwStatus_NodeClick(index);
        } else if (key.startsWith(QStringLiteral("task"))) {
            // A new image also changes what the buttons offer (Resume once a
            // pause has taken effect), even while the results stay the same.
            const bool reimaged = std::any_of(plan.reimaged.begin(), plan.reimaged.end(),
                                              [&](const auto& r) { return r.first == key; });
            if (reimaged || listModel_->rowCount() != node->rowCount() || !tvwStatus->isExpanded(index))
                tvwStatus_NodeClick(index);
        }
    } catch (const platform::Error&) {
        QStandardItem* root = treeModel_->rootNode();
        selectNode(root);
        tvwStatus_NodeClick(treeModel_->indexFromItem(root));
    }
}

void StatusPage::RefreshStatus() {
    if (ResultDragActive) return;  // nothing is read, changed or shown under a drag
    const ReentryGuard guard(refreshing_);
    if (!guard.entered()) return;
    {
        const BusyCursor busy;
        // The event log is a file: it goes on while the database is out of reach.
        bool eventLogRead = false;
        bool marksApplied = false;
        try {
            if (database_.ready()) {
                // Taken before anything is read, so that whatever is committed
                // from here on moves the next one. While it stays the same,
                // the rows, the results under the open nodes and the print
                // queue are what this client read last.
                const QString marker = TaskDbConnection.changeMarker();
                const bool unchanged = !marker.isEmpty() && marker == readMarker_;
                readMarker_.clear();  // until this run has read all it reads
                // A damaged page of a part is said once; the refresh goes on
                // with the others, and reads the part again next time.
                bool whole = true;
                QList<TaskState> rows;
                TaskNodePlan plan;
                TaskRowChanges changes;
                bool tasksRead = true;
                if (!unchanged) {
                    autoPrintQueue_.forget();
                    tasksRead = readPart(taskListPart(), [&] { rows = readTaskStates(TaskDbConnection); });
                    whole = tasksRead;
                    if (tasksRead) {
                        // Its message comes after the refresh: no box holds the refresh.
                        completeTaskAnswers(TaskDbConnection, rows, LocalComputerName, [this](const QString& text) {
                            QTimer::singleShot(0, this, guarded(QStringLiteral("RefreshStatus"), [text] {
                                platform::MsgBox(text, platform::vbOKOnly, QStringLiteral("Sorvex Tavrel"));
                            }));
                        });
                        plan = applyTaskNodes(rows);
                    }
                }
                restorePlaceholders();
                if (!unchanged && tasksRead) {
                    whole = readPart(searchResultsPart(), [&] { addOpenTaskResults(); }) && whole;
                    // Taken last, so that a failed read before leaves the
                    // changes for the next run to show.
                    changes = takeTaskRows(rows);
                    applyTaskNotes(changes);
                    // A beat is a commit: the rows are read after every one.
                    heartbeats_.take(common::readHeartbeats(TaskDbConnection));
                }
                // Time passes for the heartbeats whether or not a row changed.
                applyServiceMarks();
                marksApplied = true;
                whole = readPart(taskListPart(), [&] { reshowSelection(plan, changes); }) && whole;
                if (std::exchange(listStale_, false))
                    whole = readPart(taskListPart(), [&] { tvwStatus_NodeClick(tvwStatus->currentIndex()); }) && whole;
                eventLogRead = true;
                emit eventLogDue();
                if (!autoPrintReady || autoPrintReady()) {
                    whole = readPart(searchResultsPart(), [&] {
                                const std::optional<QueuedPrint> next =
                                    autoPrintQueue_.takeNext(TaskDbConnection, localTasks_, autoPrintWanted);
                                if (next && !next->url.isEmpty())
                                    emit autoPrintRequested(next->url, next->resultNumber);
                            }) && whole;
                }
                if (whole) {
                    readMarker_ = marker;
                    damage_.readWell();
                    keepList();
                }
            }
        } catch (const platform::Error& e) {
            if (database_.noteFailure(e)) listStale_ = true;
            else if (!damage_.note(e, taskListPart())) throw;
        }
        if (!eventLogRead) emit eventLogDue();
        // The service's process is seen whether or not its database answers.
        if (!marksApplied) applyServiceMarks();
    }
    showOffline();
    // Said after the refresh, from the event loop: no box holds the refresh.
    QTimer::singleShot(0, this, guarded(QStringLiteral("RefreshStatus"), [this] { damage_.say(); }));
    // A process stopped by a signal cannot take a wake-up (it would only wait
    // out its answer time): its beat says when it goes on.
    const ServiceStateVerdict& service = serviceState_.verdict();
    if (!(service.condition == ServiceCondition::NotAnswering && service.stopped)) watchdog_.run();
}

void StatusPage::ShowNewTask(long taskUid) {
    if (!treeModel_->rootNode()) return;  // the tree is built later, with this task in it
    TaskState state;
    if (!readTaskState(TaskDbConnection, qint32(taskUid), &state)) return;
    if (!treeModel_->item(taskNodeKey(state.uid))) {
        TaskNodeEntry entry = taskNodeEntry(state);
        entry.image = imagekey::Pending;  // asked to run, not yet answered
        entry.tag = taskNodeTag(state.schedule, state.uid, common::word(common::TaskStatus::New));
        treeModel_->addTaskNodes({entry});
    }
    if (selectedNodeKey() == RootNodeKey) tvwStatus_NodeClick(tvwStatus->currentIndex());
}

}  // namespace tavrel
