/*
 * Builds the status tab. It holds the node tree tvwStatus beside the list lvwStatus and its note
 * label, the action buttons with a matching Action menu, and the list's copy-address context menu.
 * Most signals and view callbacks run through guarded or guardHandler under a handler name.
 * setButtons sets each button and its menu item together. Whether File Print is usable is kept in
 * printEnabled_ and announced through printEnabledChanged only when it changes. Selecting a node
 * in code goes through selectNode, which silences the currentChanged handler so that only moves by
 * the user run tvwStatus_NodeClick.
 */
#include "status/forms/StatusPage.h"

#include "clientcore/HandlerGuard.h"
#include "status/forms/StatusIcons.h"
#include "status/forms/StatusListModel.h"
#include "status/forms/StatusListView.h"
#include "status/forms/StatusTreeModel.h"
#include "status/forms/StatusTreeView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QLabel>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Buttons start disabled until setButtons enables them. Refresh is the one switched on straight
// after creation.
QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setEnabled(false);
    return b;
}

// Menu items also start disabled and follow their buttons through setButtons.
QAction* menuItem(QMenu* menu, const char* name, const char* caption) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(false);
    return a;
}

}  // namespace

StatusPage::StatusPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusPage"));
    rootColumns_ = defaultColumnTable(ColumnView::Root);
    taskColumns_ = defaultColumnTable(ColumnView::Task);
    // These are default hooks: a result drag starts this page's own drag, and settings are saved
    // by calling the saver directly. Both are members and can be replaced.
    runResultDrag = [this] { startQDrag(); };
    keepSettings = [](const std::function<bool()>& save) { return save(); };
    // When the database comes back within reach, the status is refreshed under the same handler
    // name a refresh uses.
    database_.onBack = [this] { guardHandler(QStringLiteral("RefreshStatus"), [this] { RefreshStatus(); }); };
    watchdog_.onWakeUp = [this](bool delivered) { noteWakeUp(delivered); };
    // The controls must exist before connectHandlers wires them.
    buildControls();
    connectHandlers();
}

void StatusPage::buildControls() {
    treeModel_ = new StatusTreeModel(this);
    tvwStatus = new StatusTreeView(this);
    tvwStatus->setObjectName(QStringLiteral("tvwStatus"));
    tvwStatus->setModel(treeModel_);
    tvwStatus->setHeaderHidden(true);
    tvwStatus->setUniformRowHeights(true);
    tvwStatus->setIconSize(QSize(kStatusIconSize, kStatusIconSize));
    tvwStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwStatus->setSelectionMode(QAbstractItemView::SingleSelection);

    listModel_ = new StatusListModel(this);
    lvwStatus = new StatusListView(this);
    lvwStatus->setObjectName(QStringLiteral("lvwStatus"));
    lvwStatus->setModel(listModel_);
    lvwStatus->setRootIsDecorated(false);
    lvwStatus->setUniformRowHeights(true);
    lvwStatus->setAllColumnsShowFocus(true);
    lvwStatus->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwStatus->setIconSize(QSize(kStatusIconSize, kStatusIconSize));
    lvwStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A custom policy turns a right click into customContextMenuRequested, which is connected to
    // lvwStatus_ContextMenu below.
    lvwStatus->setContextMenuPolicy(Qt::CustomContextMenu);
    mnuList = new QMenu(lvwStatus);
    mnuList->setObjectName(QStringLiteral("mnuList"));
    mnuListCopyAddress = menuItem(mnuList, "mnuListCopyAddress", "Copy &address");
    // Sections are clickable so column clicks reach lvwStatus_ColumnClick, but no sort arrow is
    // drawn and the last column keeps its own width.
    lvwStatus->header()->setSectionsClickable(true);
    lvwStatus->header()->setSortIndicatorShown(false);
    lvwStatus->header()->setStretchLastSection(false);

    lblListNote = new QLabel(this);
    lblListNote->setObjectName(QStringLiteral("lblListNote"));
    lblListNote->setWordWrap(true);
    lblListNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblListNote->setVisible(false);
    auto* listSide = new QWidget(this);
    auto* listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(lblListNote);
    // A stretch of 1 gives the list all spare height; the note above it takes only what its text
    // needs.
    listLayout->addWidget(lvwStatus, 1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splStatus"));
    splitter->addWidget(tvwStatus);
    splitter->addWidget(listSide);
    splitter->setStretchFactor(0, 1);
    // Extra width is shared out between tree and list in the ratio 1 to 3.
    splitter->setStretchFactor(1, 3);
    // Neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);

    cmdStatusPause = button(this, "cmdStatusPause", "Pa&use");
    cmdStatusResume = button(this, "cmdStatusResume", "&Resume");
    cmdStatusClone = button(this, "cmdStatusClone", "C&lone");
    cmdStatusCancel = button(this, "cmdStatusCancel", "&Cancel");
    cmdStatusDelete = button(this, "cmdStatusDelete", "&Delete");
    cmdStatusRefresh = button(this, "cmdStatusRefresh", "Refresh (F5)");
    cmdStatusRefresh->setEnabled(true);
    cmdStatusRefresh->setShortcut(QKeySequence(Qt::Key_F5));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdStatusPause, cmdStatusResume, cmdStatusClone, cmdStatusCancel, cmdStatusDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cmdStatusRefresh);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    mnuAction = new QMenu(QStringLiteral("Action"), this);
    mnuAction->setObjectName(QStringLiteral("mnuAction"));
    mnuAction->setToolTipsVisible(true);
    mnuActionPause = menuItem(mnuAction, "mnuActionPause", "Pause");
    mnuActionResume = menuItem(mnuAction, "mnuActionResume", "Resume");
    mnuActionClone = menuItem(mnuAction, "mnuActionClone", "Clone");
    mnuActionCancel = menuItem(mnuAction, "mnuActionCancel", "Cancel");
    mnuActionDelete = menuItem(mnuAction, "mnuActionDelete", "Delete");
}

void StatusPage::connectHandlers() {
    const auto click = [this](QPushButton* b, const char* where, void (StatusPage::*handler)()) {
        // Each button runs its member handler through guarded, with the name given here.
        connect(b, &QPushButton::clicked, this, guarded(QString::fromLatin1(where), [this, handler] { (this->*handler)(); }));
    };
    click(cmdStatusPause, "cmdStatusPause_Click", &StatusPage::cmdStatusPause_Click);
    click(cmdStatusResume, "cmdStatusResume_Click", &StatusPage::cmdStatusResume_Click);
    click(cmdStatusClone, "cmdStatusClone_Click", &StatusPage::cmdStatusClone_Click);
    click(cmdStatusCancel, "cmdStatusCancel_Click", &StatusPage::cmdStatusCancel_Click);
    click(cmdStatusDelete, "cmdStatusDelete_Click", &StatusPage::cmdStatusDelete_Click);
    click(cmdStatusRefresh, "cmdStatusRefresh_Click", &StatusPage::cmdStatusRefresh_Click);
    // Each menu item runs its button's handler and nothing else.
    for (auto [item, b] : {std::pair{mnuActionPause, cmdStatusPause}, std::pair{mnuActionResume, cmdStatusResume},
                           std::pair{mnuActionClone, cmdStatusClone}, std::pair{mnuActionCancel, cmdStatusCancel},
                           std::pair{mnuActionDelete, cmdStatusDelete}})
        connect(item, &QAction::triggered, b,
                guarded(item->objectName() + QStringLiteral("_Click"), [b] { b->click(); }));

    // currentChanged covers keyboard and mouse moves of the current node. currentNodeChanged
    // ignores it while followSelection_ is false.
    connect(tvwStatus->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guarded(QStringLiteral("tvwStatus_NodeClick"), [this](const QModelIndex& current) {
                currentNodeChanged(current);
            }));
    connect(tvwStatus, &QTreeView::clicked, this,
            guarded(QStringLiteral("tvwStatus_NodeClick"), [this](const QModelIndex& node) {
                // Clicking the node that is already current raises no currentChanged. This runs
                // the node click only when pressedOnCurrent_ is set and the click lands on the
                // current node, so a click that changed the current node is not handled twice.
                if (pressedOnCurrent_ && node == tvwStatus->currentIndex()) tvwStatus_NodeClick(node);
            }));
    connect(tvwStatus, &QTreeView::expanded, this,
            guarded(QStringLiteral("tvwStatus_Expand"), [this](const QModelIndex& node) { tvwStatus_Expand(node); }));
    connect(tvwStatus, &QTreeView::collapsed, this,
            guarded(QStringLiteral("tvwStatus_Collapse"), [this](const QModelIndex& node) { tvwStatus_Collapse(node); }));
    connect(lvwStatus->header(), &QHeaderView::sectionClicked, this,
            guarded(QStringLiteral("lvwStatus_ColumnClick"), [this](int section) { lvwStatus_ColumnClick(section + 1); }));
    connect(lvwStatus, &QWidget::customContextMenuRequested, this,
            guarded(QStringLiteral("lvwStatus_ContextMenu"), [this](QPoint at) { lvwStatus_ContextMenu(at); }));
    connect(mnuListCopyAddress, &QAction::triggered, this, guarded(QStringLiteral("mnuListCopyAddress_Click"), [this] {
                // Copies the address noted for the context menu; an empty address leaves the
                // clipboard as it was.
                if (!contextAddress_.isEmpty()) QGuiApplication::clipboard()->setText(contextAddress_);
            }));
    // This is a second clicked connection on the list. Any exception from the item click is
    // swallowed inside, before guarded would see it.
    connect(lvwStatus, &QTreeView::clicked, this,
            guarded(QStringLiteral("lvwStatus_ItemClick"), [this](const QModelIndex& item) {
                // A link that cannot be opened is no reason for a message here.
                try {
                    lvwStatus_ItemClick(item);
                } catch (...) {
                }
            }));

    // The tree view reports raw mouse and drag events through these callbacks, and each one runs
    // under its own handler name.
    tvwStatus->onMouseDown = [this](Qt::MouseButton b, QPoint at) {
        guardHandler(QStringLiteral("tvwStatus_MouseDown"), [&] { tvwStatus_MouseDown(b, at); });
    };
    tvwStatus->onMouseMove = [this](Qt::MouseButtons b, QPoint at) {
        guardHandler(QStringLiteral("tvwStatus_MouseMove"), [&] { tvwStatus_MouseMove(b, at); });
    };
    tvwStatus->onMouseUp = [this](Qt::MouseButton b, QPoint at) {
        guardHandler(QStringLiteral("tvwStatus_MouseUp"), [&] { tvwStatus_MouseUp(b, at); });
    };
    tvwStatus->onDragOver = [this](QPoint at) {
        QString icon = imagekey::DragNowhere;
        guardHandler(QStringLiteral("tvwStatus_DragOver"), [&] { icon = tvwStatus_DragOver(at); });
        if (icon == imagekey::DragAccepted) return Qt::CopyAction;
        // The image key is mapped to a drop action: accepted gives Copy, refused gives Move, and
        // anything else gives Link. That includes a handler that failed and left DragNowhere.
        return icon == imagekey::DragRefused ? Qt::MoveAction : Qt::LinkAction;
    };
    tvwStatus->onDrop = [this](QPoint at) {
        guardHandler(QStringLiteral("tvwStatus_DragDrop"), [&] { tvwStatus_DragDrop(at); });
    };
    // Neither callback is guarded: leaving only stops auto-scroll, and focus changes go straight
    // to tvwStatus_Focus.
    tvwStatus->onDragLeave = [this] { stopAutoScroll(); };
    tvwStatus->onFocus = [this](bool got, Qt::FocusReason reason) { tvwStatus_Focus(got, reason); };
}

namespace {
// Shared by frmMain_SetStatusButtonToolTips and setButtons; the latter adds a reason under it when
// Cancel is greyed.
const QString kCancelToolTip = QStringLiteral("Cancel the selected task. A cancelled task cannot be resumed.");
}  // namespace

void StatusPage::frmMain_SetStatusButtonToolTips() {
    cmdStatusPause->setToolTip(QStringLiteral("Pause the selected task."));
    cmdStatusResume->setToolTip(QStringLiteral("Resume the selected task if it has been paused."));
    cmdStatusClone->setToolTip(QStringLiteral(
        "Make a copy of the selected task in the Task Editor as the basis for creating a new task."));
    cmdStatusCancel->setToolTip(kCancelToolTip);
    cmdStatusDelete->setToolTip(QStringLiteral(
        "Permanently delete the selected task and references to associated result files from the database."));
}

void StatusPage::modGlobal_InitStatusColumns() {
    // Reloads both tables with their saved widths; the constructor's defaults stand until this
    // runs.
    rootColumns_ = modGlobal_InitColumnTable(ColumnView::Root);
    taskColumns_ = modGlobal_InitColumnTable(ColumnView::Task);
}

void StatusPage::setButtons(const StatusButtonStates& s) {
    // A button and its Action menu item always share one enabled state.
    const auto set = [](QPushButton* b, QAction* a, bool on) {
        b->setEnabled(on);
        a->setEnabled(on);
    };
    set(cmdStatusPause, mnuActionPause, s.pause);
    set(cmdStatusResume, mnuActionResume, s.resume);
    set(cmdStatusClone, mnuActionClone, s.clone);
    set(cmdStatusCancel, mnuActionCancel, s.cancel);
    // A greyed Cancel says why, on the button and in the pop-up menu.
    const QString cancelTip = s.cancelHint.isEmpty() ? kCancelToolTip : kCancelToolTip + QLatin1Char('\n') + s.cancelHint;
    cmdStatusCancel->setToolTip(cancelTip);
    mnuActionCancel->setToolTip(cancelTip);
    set(cmdStatusDelete, mnuActionDelete, s.del);
    // Print goes through setPrintEnabled, which signals only on a change.
    setPrintEnabled(s.print);
}

void StatusPage::setPrintEnabled(bool enabled) {
    // Nothing is emitted when the state is unchanged, so listeners see only real transitions.
    if (printEnabled_ == enabled) return;
    printEnabled_ = enabled;
    emit printEnabledChanged(enabled);
}

void StatusPage::tabMain_Click(bool statusTabShown) {
    if (!statusTabShown) {
        // Leaving the status tab always disables Print.
        setPrintEnabled(false);
        return;
    }
    const QString key = selectedNodeKey();
    // With no node selected, Print stays as it was.
    if (key.isEmpty()) return;
    const QString kind = splitNodeKey(key).kind;
    // Print is allowed only on the root node and on task nodes; a result node, for example,
    // disables it.
    setPrintEnabled(kind == RootNodeKey || kind == QStringLiteral("task"));
}

void StatusPage::tvwStatus_Focus(bool gotFocus, Qt::FocusReason reason) {
    // A menu opening over the tree takes no focus from it, by mouse (popup)
    // or by keyboard (Alt gives the menu bar the focus): File Print must
    // stay usable from the menu bar.
    if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) return;
    if (!gotFocus) {
        setPrintEnabled(false);
        return;
    }
    // This follows the same rule as tabMain_Click, but without returning early for an empty key.
    const QString kind = splitNodeKey(selectedNodeKey()).kind;
    setPrintEnabled(kind == RootNodeKey || kind == QStringLiteral("task"));
}

// Null when no node is current.
QStandardItem* StatusPage::selectedNode() const { return treeModel_->itemFromIndex(tvwStatus->currentIndex()); }

QString StatusPage::selectedNodeKey() const { return StatusTreeModel::keyOf(tvwStatus->currentIndex()); }

// Null when the point lies over no node.
QStandardItem* StatusPage::nodeAt(QPoint at) const { return treeModel_->itemFromIndex(tvwStatus->indexAt(at)); }

void StatusPage::selectNode(QStandardItem* node) {
    if (!node) return;
    // followSelection_ is false only during this call, so the currentChanged that setCurrentIndex
    // raises does not run tvwStatus_NodeClick. The rollback restores the flag even if the call
    // throws.
    const QScopedValueRollback<bool> quiet(followSelection_, false);
    tvwStatus->selectionModel()->setCurrentIndex(treeModel_->indexFromItem(node), QItemSelectionModel::ClearAndSelect);
}

void StatusPage::currentNodeChanged(const QModelIndex& current) {
    // An invalid current index, meaning no node, runs nothing.
    if (followSelection_ && current.isValid()) tvwStatus_NodeClick(current);
}

}  // namespace tavrel
