// A result dragged from the tree onto a follower task: the drag icon tells
// whether the node under the mouse takes it, the tree scrolls near its edges,
// and the drop hands the result's data file to the follower.
#include "status/forms/StatusPage.h"

#include "clientcore/forms/FormLayout.h"
#include "status/ResultDrop.h"
#include "status/forms/StatusIcons.h"
#include "status/forms/StatusTreeModel.h"
#include "status/forms/StatusTreeView.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPalette>
#include <QScrollBar>

namespace tavrel {

namespace {

constexpr int kTopBandTwips = 300;
constexpr int kBottomBandTwips = 400;
constexpr int kDragCursorSize = 32;

}  // namespace

// Remembers the pressed node and point for MouseMove. pressedOnCurrent_ records whether the press
// hit the node that was already current. Any earlier drag state is cleared here.
void StatusPage::tvwStatus_MouseDown(Qt::MouseButton, QPoint at) {
    DragNode = tvwStatus->indexAt(at);
    pressedOnCurrent_ = DragNode.isValid() && DragNode == tvwStatus->currentIndex();
    pressPoint_ = at;
    ResultDragActive = false;
}

// A drag starts only once per press, from a result node, and only after the start distance.
// ResultDragActive blocks a second start and also makes RefreshStatus skip. Example: with a
// distance of 10, a move from (5,5) to (9,11) measures 4+6=10 and starts a drag, while (9,10)
// measures 9 and does not.
void StatusPage::tvwStatus_MouseMove(Qt::MouseButtons buttons, QPoint at) {
    if (buttons != Qt::LeftButton || ResultDragActive || !DragNode.isValid()) return;
    if (!StatusTreeModel::keyOf(DragNode).startsWith(QStringLiteral("result"))) return;
    if ((at - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    ResultDragActive = true;
    runResultDrag();
}

// The MIME data carries the dragged node's key as UTF-8 under the tree's drag format. exec returns
// only when the mouse is released, and LinkAction, the "nowhere" icon, is its default.
void StatusPage::startQDrag() {
    auto* drag = new QDrag(tvwStatus);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(StatusTreeView::dragFormat()), StatusTreeModel::keyOf(DragNode).toUtf8());
    drag->setMimeData(data);
    // The cursor is the verdict: each drop action the tree answers stands for one drag icon.
    drag->setDragCursor(statusPixmap(imagekey::DragAccepted, kDragCursorSize), Qt::CopyAction);
    drag->setDragCursor(statusPixmap(imagekey::DragRefused, kDragCursorSize), Qt::MoveAction);
    drag->setDragCursor(statusPixmap(imagekey::DragNowhere, kDragCursorSize), Qt::LinkAction);
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::LinkAction);
    // Released anywhere, over the tree or not: the drag is over and the refresh may run again.
    endResultDrag();
}

// Runs on each drag movement. It highlights the node under the point and keeps the point for
// AutoScrollTick. The scroll timer is signalled only when the band state flips. The icon comes
// from dragIconFor, given the dragged node, its parent and the highlighted target.
QString StatusPage::tvwStatus_DragOver(QPoint at) {
    if (!ResultDragActive) return imagekey::DragNowhere;
    highlightDropNode(tvwStatus->indexAt(at));
    DragPoint = at;
    const int y = at.y() * kTwipsPerPixel;
    const int height = tvwStatus->viewport()->height() * kTwipsPerPixel;
    bool scroll = true;
    // Points exactly at y=0 or y=height lie in neither band, so scrolling stops there.
    if (y > 0 && y < kTopBandTwips) ScrollUpward = true;
    else if (y > height - kBottomBandTwips && y < height) ScrollUpward = false;
    else scroll = false;
    if (scroll != autoScrollOn_) {
        autoScrollOn_ = scroll;
        emit autoScrollTimerWanted(scroll);
    }
    QStandardItem* dragged = treeModel_->itemFromIndex(DragNode);
    QStandardItem* target = treeModel_->itemFromIndex(DropHighlight);
    return dragIconFor(StatusTreeModel::keyOf(dragged),
                       dragged && dragged->parent() ? StatusTreeModel::keyOf(dragged->parent()) : QString(),
                       StatusTreeModel::keyOf(target), StatusTreeModel::tagOf(target));
}

// Scrolling moves another row under the resting pointer, so the highlight is taken again before
// each one-line step.
void StatusPage::AutoScrollTick() {
    if (!ResultDragActive) return;
    highlightDropNode(tvwStatus->indexAt(DragPoint));
    tvwStatus->verticalScrollBar()->triggerAction(ScrollUpward ? QAbstractSlider::SliderSingleStepSub
                                                               : QAbstractSlider::SliderSingleStepAdd);
}

// A drop on the dragged node itself counts as a click, which selects and shows that node. Any
// other drop acts only when dragIconFor answers DragAccepted, the same verdict DragOver showed.
void StatusPage::tvwStatus_DragDrop(QPoint) {
    QStandardItem* dragged = treeModel_->itemFromIndex(DragNode);
    QStandardItem* target = treeModel_->itemFromIndex(DropHighlight);
    const bool click = target && target == dragged;
    if (target && dragged && !click) {
        const QString icon =
            dragIconFor(StatusTreeModel::keyOf(dragged),
                        dragged->parent() ? StatusTreeModel::keyOf(dragged->parent()) : QString(),
                        StatusTreeModel::keyOf(target), StatusTreeModel::tagOf(target));
        // A refused target showed its verdict in the drag icon already.
        if (icon == imagekey::DragAccepted)
            modGlobal_DropResultOnTask(nodeNumber(StatusTreeModel::keyOf(dragged)),
                                       nodeNumber(StatusTreeModel::keyOf(target)));
    }
    const QModelIndex clicked = click ? QModelIndex(DragNode) : QModelIndex();
    // The drag ends before the node is shown, so the node click runs with ResultDragActive already
    // false.
    endResultDrag();
    if (clicked.isValid()) {
        selectNode(treeModel_->itemFromIndex(clicked));
        tvwStatus_NodeClick(clicked);
    }
}

// Can run twice for one drag, from startQDrag and from DragDrop. The highlight is cleared again,
// and the timer is signalled only if scrolling was on.
void StatusPage::endResultDrag() {
    highlightDropNode(QModelIndex());
    ResultDragActive = false;
    stopAutoScroll();
}

void StatusPage::stopAutoScroll() {
    if (!autoScrollOn_) return;
    autoScrollOn_ = false;
    emit autoScrollTimerWanted(false);
}

// Only one node carries the drop highlight. The previous node's background data is removed before
// the new node takes the inactive highlight brush. An invalid index only clears the old highlight.
void StatusPage::highlightDropNode(const QModelIndex& node) {
    if (QStandardItem* previous = treeModel_->itemFromIndex(DropHighlight)) previous->setData(QVariant(), Qt::BackgroundRole);
    DropHighlight = node;
    if (QStandardItem* now = treeModel_->itemFromIndex(node))
        now->setBackground(tvwStatus->palette().brush(QPalette::Inactive, QPalette::Highlight));
}

}  // namespace tavrel
