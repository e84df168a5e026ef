#pragma once
// The "&Status" tab of the main window: the status tree tvwStatus of tasks
// and results, the list lvwStatus that shows the selected node, the five task
// commands with their pop-up menu, the Refresh button, and the drag of a
// result onto a follower task. The refresh reads the task database through
// TaskDbConnection and changes tree and list in place.
#include "clientcore/TaskDatabase.h"
#include "status/AutoPrintQueue.h"
#include "status/ServiceHeartbeats.h"
#include "status/ServiceState.h"
#include "status/ServiceWatchdog.h"
#include "status/StatusButtons.h"
#include "status/StatusColumns.h"
#include "status/StatusListRows.h"
#include "status/TaskActions.h"
#include "clientcore/TaskDbDamage.h"
#include "status/ClientTaskDbReconnect.h"
#include "status/TaskNodePlan.h"
#include "status/TaskStates.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStandardItem;
class QTreeView;

namespace tavrel {

class StatusListModel;
class StatusTreeModel;
class StatusTreeView;

class StatusPage : public QWidget {
    Q_OBJECT
public:
    explicit StatusPage(QWidget* parent = nullptr);

    // Start-up, in this order: the buttons' tool tips, the column tables of
    // the root and task views, the tree (which shows the root view), then the
    // first RefreshStatus.
    void frmMain_SetStatusButtonToolTips();
    void modGlobal_InitStatusColumns();
    void frmMain_BuildStatusTree();

    // The periodic refresh (tmrRefresh, the Refresh button, Edit Refresh).
    // Skipped while a result is dragged and while a refresh is running (its
    // questions and waits serve events).
    void RefreshStatus();
    // tmrJob(0): the tree scrolls one line while a dragged result rests in
    // its top or bottom band.
    void AutoScrollTick();
    // A task the editor has just created joins the tree.
    void ShowNewTask(long taskUid);

    // Fills the list for a node and sets the buttons and menus by its kind.
    void tvwStatus_NodeClick(const QModelIndex& node);
    // Replaces a task node's placeholder by its results; adds results that
    // have no node yet.
    void frmMain_ExpandTaskNode(QStandardItem* taskNode);

    // The main window's tab changed: File Print only on this tab with the
    // root or a task selected.
    void tabMain_Click(bool statusTabShown);

    // Keeps the widths of the root or the task view's columns for the next
    // start, when that view is the one shown (shut-down names the shown one).
    // False when they could not be stored.
    bool SaveColumnWidths(const QString& view);
    // How the widths are saved when the list leaves a view: runs the save,
    // which answers false when a value was not stored (default: at once; the
    // window passes it through what says a store that cannot be written).
    std::function<bool(const std::function<bool()>& save)> keepSettings;

    // "root", "task", "result", or empty before the first view.
    const QString& statusViewKind() const { return StatusViewKind; }
    QString selectedNodeKey() const;
    bool printEnabled() const { return printEnabled_; }
    bool resultDragActive() const { return ResultDragActive; }
    StatusTreeModel* treeModel() const { return treeModel_; }
    StatusListModel* listModel() const { return listModel_; }
    ServiceWatchdog& watchdog() { return watchdog_; }
    // While the task database is out of reach: which one, since when; else empty.
    const QString& taskDbState() const { return taskDbState_; }
    QDateTime taskDbLostSince() const { return database_.since(); }
    QString taskDbLossReason() const { return database_.reason(); }
    // A command met the task database out of reach: the page goes off-line
    // and connects again beside the window. False when the database answers.
    bool noteCommandOutage(const platform::Error& failure);
    ServiceHeartbeats& heartbeats() { return heartbeats_; }
    ServiceState& serviceState() { return serviceState_; }
    // Beside a foreground service ("-debug") nothing is woken: true when no
    // service of this program folder runs (the window says so; its tasks
    // are not marked, the user starts it by hand).
    bool foregroundServiceMissing() const { return foregroundMissing_; }
    // What a wake-up of the service found (the watchdog's, or start-up's).
    void noteWakeUp(bool delivered);
    // How a result drag is run (default: a QDrag over the tree); tests replace it.
    std::function<void()> runResultDrag;
    // Whether the printing of results can take one now (none when empty: every
    // refresh hands one over) and whether it wants a given one: the refresh
    // takes a result off the queue only then, so none waits inside the window.
    std::function<bool()> autoPrintReady;
    std::function<bool(qint32 resultNumber)> autoPrintWanted;

    StatusTreeView* tvwStatus = nullptr;
    QTreeView* lvwStatus = nullptr;
    // Beside the list: that it is not current while the task database is out
    // of reach, and as of when (hidden otherwise).
    QLabel* lblListNote = nullptr;
    QPushButton* cmdStatusPause = nullptr;
    QPushButton* cmdStatusResume = nullptr;
    QPushButton* cmdStatusClone = nullptr;
    QPushButton* cmdStatusCancel = nullptr;
    QPushButton* cmdStatusDelete = nullptr;
    QPushButton* cmdStatusRefresh = nullptr;
    QMenu* mnuAction = nullptr;
    QAction* mnuActionPause = nullptr;
    QAction* mnuActionResume = nullptr;
    QAction* mnuActionClone = nullptr;
    QAction* mnuActionCancel = nullptr;
    QAction* mnuActionDelete = nullptr;
    // The list's context menu: the address of the result row it opened on.
    QMenu* mnuList = nullptr;
    QAction* mnuListCopyAddress = nullptr;

    // The drag handlers, public so that the drag can be driven step by step.
    void tvwStatus_MouseDown(Qt::MouseButton button, QPoint at);
    void tvwStatus_MouseMove(Qt::MouseButtons buttons, QPoint at);
    void tvwStatus_MouseUp(Qt::MouseButton button, QPoint at);
    QString tvwStatus_DragOver(QPoint at);  // the drag icon's image key
    void tvwStatus_DragDrop(QPoint at);

    void cmdStatusPause_Click();
    void cmdStatusResume_Click();
    void cmdStatusCancel_Click();
    void cmdStatusClone_Click();
    void cmdStatusDelete_Click();
    void cmdStatusRefresh_Click();
    void lvwStatus_ColumnClick(int column);  // 1-based, as the list counts
    void lvwStatus_ItemClick(const QModelIndex& item);
    // The web address a list row opens, or "" when it opens none.
    QString addressOf(const QModelIndex& item) const;
    void lvwStatus_ContextMenu(QPoint at);

signals:
    // Clone: the task editor is to be reset and loaded with this stored task.
    void cloneTaskRequested(long taskUid);
    // Each refresh, after the tree: the event list reads the log's new lines.
    void eventLogDue();
    // A result of this computer's tasks taken off the print queue: its page.
    // When it cannot be printed, requeueAutoPrint puts it back.
    void autoPrintRequested(const QString& url, qint32 resultNumber);
    void browserRequested(const QString& url);
    void quellmarkRequested(const QString& projectFile);
    void printEnabledChanged(bool enabled);
    // tmrJob(0) on or off: on while a dragged result rests in a scroll band.
    void autoScrollTimerWanted(bool on);
    // This computer's service changed: the one verdict the window says.
    void serviceStateChanged(const ServiceStateVerdict& verdict);
    // The task database went out of reach (what to say of it) or is back (empty).
    void taskDbStateChanged(const QString& text);

private:
    QString contextAddress_;
    void buildControls();
    void connectHandlers();
    void setButtons(const StatusButtonStates& states);
    void setPrintEnabled(bool enabled);
    void showColumnsFor(const QString& view);
    bool saveWidthsOf(const QString& view);
    void showRootView();
    void showTaskView(QStandardItem* taskNode);
    void showResultView(qint32 resultNumber);
    // The root view's Status column widens to show what its rows say (a
    // failure's reason, a stopped service), up to a bound.
    void fitStatusColumn();
    TaskNodePlan applyTaskNodes(const QList<TaskState>& rows);
    void restorePlaceholders();
    void addOpenTaskResults();
    // Runs `read`; a damaged page of `part` is noted (said once after the
    // refresh) and answered false, the refresh going on without it.
    bool readPart(const QString& part, const std::function<void()>& read);
    // The rows become the last ones read; this computer's tasks follow them.
    TaskRowChanges takeTaskRows(const QList<TaskState>& rows);
    // The notes of the task nodes whose rows changed.
    void applyTaskNotes(const TaskRowChanges& changes);
    void reshowSelection(const TaskNodePlan& plan, const TaskRowChanges& changes);
    // The services' heartbeats: the marks of the tasks whose service has
    // stopped, and this computer's service for the status line.
    void applyServiceMarks();
    // The root node says while the task database is out of reach, and the
    // note beside the list that it is not current.
    void showOffline();
    // The verdict on this computer's service, from this refresh's signs.
    void judgeService();
    // The root node's words: the database off-line, else this computer's service.
    void showRootState();
    void setListNote(const QString& note);
    void selectNode(QStandardItem* node);
    void requestAction(TaskAction action);
    void stopAutoScroll();
    void endResultDrag();
    void startQDrag();
    void tvwStatus_Expand(const QModelIndex& node);
    void tvwStatus_Collapse(const QModelIndex& node);
    void tvwStatus_Focus(bool gotFocus, Qt::FocusReason reason);
    void currentNodeChanged(const QModelIndex& current);
    QStandardItem* nodeAt(QPoint at) const;
    void highlightDropNode(const QModelIndex& node);
    QStandardItem* selectedNode() const;

    StatusTreeModel* treeModel_ = nullptr;
    StatusListModel* listModel_ = nullptr;
    ServiceWatchdog watchdog_;
    ServiceHeartbeats heartbeats_;
    QSet<qint32> markedTasks_;      // task nodes that carry a service mark
    ServiceState serviceState_;                    // this computer's service: the one verdict
    bool wakeFailed_ = false;                      // the last wake-up reached no service
    qint64 knownProcess_ = 0;                      // this computer's service's process, when it was named
    bool wakeDelivered_ = false;                   // a wake-up was answered since the last judgement
    bool foregroundMissing_ = false;               // "-debug", and no service of this folder runs
    QDateTime listReadAt_;                         // when the list was last read whole
    // The rows each node showed when it was read last: shown, not current,
    // while the task database is out of reach.
    struct KeptList {
        QList<ListRow> rows;
        QDateTime readAt;
    };
    QHash<QString, KeptList> keptLists_;
    void keepList();
    TaskDbReconnect database_{TaskDbConnection};  // reopened beside the window after an outage
    TaskDbDamageNotice damage_;                   // a damaged page, said once
    QString taskDbState_;                         // as last said by taskDbStateChanged
    bool listStale_ = false;  // the list could not be read: the first refresh with the database reads it

    QString StatusViewKind;
    QString shownNodeKey_;  // the node the list shows
    int StatusSortColumn = 0;  // 1-based; -1 after a new column set
    int StatusSortOrder = 0;   // 0 ascending, 1 descending
    ColumnTable rootColumns_;
    ColumnTable taskColumns_;
    int statusFitted_ = 0;  // the Status column's width as last fitted to its rows
    bool printEnabled_ = false;

    bool refreshing_ = false;
    bool followSelection_ = true;  // a change of the current node shows it, unless the page made it
    QSet<QString> expandedTasks_;  // task nodes the view shows open
    QSet<QString> openedTasks_;    // task nodes whose placeholder has gone
    QHash<qint32, TaskState> lastStates_;  // the task rows as the last refresh read them
    QSet<qint32> localTasks_;              // this computer's tasks among them
    // The database's change marker taken before the last complete refresh
    // read it; empty when the next refresh is to read everything.
    QString readMarker_;
    KeptAutoPrintQueue autoPrintQueue_;

    QPersistentModelIndex DragNode;
    QPersistentModelIndex DropHighlight;
    bool ResultDragActive = false;
    QPoint pressPoint_;
    bool pressedOnCurrent_ = false;  // a click on the node already shown shows it again
    QPoint DragPoint;
    bool ScrollUpward = false;
    bool autoScrollOn_ = false;
};

}  // namespace tavrel
