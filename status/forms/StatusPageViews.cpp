// The list beside the tree: which columns and rows it shows for the selected
// node, its sorting and what a click on one of its rows opens.
#include "status/forms/StatusPage.h"

#include "clientcore/BusyCursor.h"
#include "clientcore/TaskDatabase.h"
#include "status/StatusListRows.h"
#include "status/forms/ListColumnWidths.h"
#include "status/forms/StatusListModel.h"
#include "status/forms/StatusListView.h"
#include "status/forms/StatusTreeModel.h"
#include "status/forms/StatusTreeView.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTreeView>

namespace tavrel {

namespace {

const QString kRootView = QStringLiteral("root");
const QString kTaskView = QStringLiteral("task");
const QString kResultView = QStringLiteral("result");
constexpr int kParameterWidthTwips = 1800;
constexpr int kValueWidthTwips = 10000;
// The widest the root view's Status column grows by itself to show a
// failure's reason: the Task column beside it stays in sight.
constexpr int kWidestStatusTwips = 5000;

bool isWebAddress(const QString& text) {
    return text.startsWith(QStringLiteral("http://")) || text.startsWith(QStringLiteral("https://"));
}

}  // namespace

bool StatusPage::saveWidthsOf(const QString& view) {
    ColumnTable* table = view == kRootView ? &rootColumns_ : view == kTaskView ? &taskColumns_ : nullptr;
    if (!table || listModel_->columnCount() != table->widths.size()) return true;
    QList<int> widths;
    for (int i = 0; i < table->widths.size(); ++i) {
        const int twips = columnPixelsToTwips(lvwStatus->header()->sectionSize(i), lvwStatus->header());
        widths << twips;
        table->widths[i] = qint16(std::clamp(twips, 0, 32767));
    }
    return modGlobal_SaveColumnWidths(view == kRootView ? ColumnView::Root : ColumnView::Task, widths);
}

bool StatusPage::SaveColumnWidths(const QString& view) { return view != StatusViewKind || saveWidthsOf(view); }

void StatusPage::showColumnsFor(const QString& view) {
    if (StatusViewKind == view) return;
    // The widths of the view being left are kept for its next showing (the
    // result view's two are fixed and never kept).
    if (StatusViewKind == kRootView || StatusViewKind == kTaskView)
        keepSettings([this] { return saveWidthsOf(StatusViewKind); });
    QStringList titles;
    QList<int> widths;
    if (view == kResultView) {
        titles = {QStringLiteral("Parameter"), QStringLiteral("Value")};
        widths = {kParameterWidthTwips, kValueWidthTwips};
    } else {
        const ColumnTable& table = view == kRootView ? rootColumns_ : taskColumns_;
        titles = table.titles;
        for (qint16 w : table.widths) widths << w;
    }
    listModel_->setColumns(titles);
    for (int i = 0; i < widths.size(); ++i) lvwStatus->header()->resizeSection(i, columnTwipsToPixels(widths[i], lvwStatus->header()));
    lvwStatus->header()->setSortIndicatorShown(false);
    StatusViewKind = view;
    StatusSortColumn = -1;
}

void StatusPage::tvwStatus_NodeClick(const QModelIndex& node) {
    const BusyCursor busy;
    QStandardItem* item = treeModel_->itemFromIndex(node);
    if (database_.lost() && !database_.ready()) {
        // Said once already, in the window: the list is read when the database
        // is back. Until then the node it shows keeps its last rows, said not
        // current; another node's rows were never read.
        listStale_ = true;
        const QString nodeKey = StatusTreeModel::keyOf(item);
        const QString kind = splitNodeKey(nodeKey).kind;
        if (nodeKey != shownNodeKey_) {
            if (kind == kRootView || kind == kTaskView || kind == kResultView) showColumnsFor(kind);
            // What this node showed when it was read last, if it was.
            const auto kept = keptLists_.constFind(nodeKey);
            listModel_->applyRows(kept != keptLists_.constEnd() ? kept->rows : QList<ListRow>());
            listReadAt_ = kept != keptLists_.constEnd() ? kept->readAt : QDateTime();
        }
        // The commands the node's last known state allows: given now, each
        // says what became of it.
        if (kind == kRootView) setButtons(rootViewButtons());
        else if (kind == kTaskView) setButtons(taskViewButtons(StatusTreeModel::imageOf(item)));
        else if (kind == kResultView) setButtons(resultViewButtons());
        shownNodeKey_ = StatusTreeModel::keyOf(item);
        showOffline();
        return;
    }
    const NodeKeyParts key = splitNodeKey(StatusTreeModel::keyOf(item));
    if (key.kind == kRootView) showRootView();
    else if (key.kind == kTaskView) showTaskView(item);
    else if (key.kind == kResultView) showResultView(nodeNumber(StatusTreeModel::keyOf(item)));
    else listModel_->clearRows();  // a placeholder: columns and buttons stay as they were
    // A list left scrolled sideways would show the next node's values without
    // their names; the same node shown again (a refresh) keeps its scroll.
    const QString shown = StatusTreeModel::keyOf(item);
    if (shown != shownNodeKey_) lvwStatus->horizontalScrollBar()->setValue(0);
    shownNodeKey_ = shown;
    keepList();
    if (!database_.lost()) setListNote(QString());
}

void StatusPage::keepList() {
    listReadAt_ = QDateTime::currentDateTime();
    if (shownNodeKey_.isEmpty()) return;
    keptLists_.insert(shownNodeKey_, KeptList{listModel_->rows(), listReadAt_});
}

void StatusPage::showRootView() {
    showColumnsFor(kRootView);
    listModel_->applyRows(readRootViewRows(TaskDbConnection));
    setButtons(rootViewButtons());
    fitStatusColumn();
}

void StatusPage::fitStatusColumn() {
    if (StatusViewKind != kRootView) return;
    QHeaderView* header = lvwStatus->header();
    const int needed = static_cast<StatusListView*>(lvwStatus)->contentWidth(0);
    const int wanted = std::min(needed, columnTwipsToPixels(kWidestStatusTwips, header));
    // Only what it shows moves it: a width the user chose stays until a
    // wider status arrives.
    if (wanted == statusFitted_) return;
    statusFitted_ = wanted;
    if (wanted > header->sectionSize(0)) header->resizeSection(0, wanted);
}

void StatusPage::showTaskView(QStandardItem* taskNode) {
    showColumnsFor(kTaskView);
    listModel_->applyRows(readTaskViewRows(TaskDbConnection, nodeNumber(StatusTreeModel::keyOf(taskNode))));
    // By the node's image, not the list's: the image shows an open request at once.
    setButtons(taskViewButtons(StatusTreeModel::imageOf(taskNode)));
}

void StatusPage::showResultView(qint32 resultNumber) {
    showColumnsFor(kResultView);
    listModel_->applyRows(readResultViewRows(TaskDbConnection, resultNumber));
    setButtons(resultViewButtons());
}

void StatusPage::lvwStatus_ColumnClick(int column) {
    if (listModel_->sortColumn() >= 0 && column == StatusSortColumn) StatusSortOrder = StatusSortOrder != 1 ? 1 : 0;
    else StatusSortOrder = 0;
    const Qt::SortOrder order = StatusSortOrder == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
    listModel_->sort(column - 1, order);
    lvwStatus->header()->setSortIndicatorShown(true);
    lvwStatus->header()->setSortIndicator(column - 1, order);
    StatusSortColumn = column;
}

QString StatusPage::addressOf(const QModelIndex& item) const {
    if (!item.isValid()) return {};
    const ListRow& row = listModel_->rowAt(item.row());
    const QString address = StatusViewKind == kResultView ? row.cells.value(1).text
                            : StatusViewKind == kTaskView ? row.cells.value(7).text
                                                          : QString();
    return isWebAddress(address) ? address : QString();
}

void StatusPage::lvwStatus_ContextMenu(QPoint at) {
    contextAddress_ = addressOf(lvwStatus->indexAt(at));
    mnuListCopyAddress->setEnabled(!contextAddress_.isEmpty());
    mnuList->popup(lvwStatus->viewport()->mapToGlobal(at));
}

void StatusPage::lvwStatus_ItemClick(const QModelIndex& item) {
    if (!item.isValid()) return;
    const ListRow& row = listModel_->rowAt(item.row());
    if (StatusViewKind == kResultView) {
        const QString value = row.cells.value(1).text;
        if (isWebAddress(value)) emit browserRequested(value);
        if (row.cells.value(0).text == QuellmarkRowName) emit quellmarkRequested(value);
    } else if (StatusViewKind == kTaskView) {
        const QString url = row.cells.value(7).text;
        if (isWebAddress(url)) emit browserRequested(url);
    }
}

}  // namespace tavrel
