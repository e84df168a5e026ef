/*
 * Holds the rows of the status list as a flat table of ListRow values and applies each new reading
 * with the finest model signals it can. applyRows matches a whole view by key, patchRows touches
 * only named rows, and replaceRows swaps keyless lists. Removals go through removeKeys in
 * contiguous blocks. The order is then restored either by sortRows, once the user has chosen a
 * column through sort, or by reorder to the order given. Both reorderings move persistent indexes,
 * so the selection and the current row follow their rows. Service marks and the stale flag only
 * change what data returns, never the rows themselves.
 */
#include "status/forms/StatusListModel.h"

#include "status/StatusNodes.h"
#include "status/forms/StatusIcons.h"

#include <QBrush>
#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace tavrel {

namespace {

const QColor kLinkColour(0, 0, 255);

// Returns a negative, zero or positive result. Two valid sort values compare by QVariant. A pair
// QVariant reports as unordered matches none of the three returns, passes the valid/invalid check
// below because both are valid, and ends up compared by text through the collator.
int compareCells(const ListCell& a, const ListCell& b, const QCollator& collator) {
    if (a.sortValue.isValid() && b.sortValue.isValid()) {
        const QPartialOrdering order = QVariant::compare(a.sortValue, b.sortValue);
        if (order == QPartialOrdering::Less) return -1;
        if (order == QPartialOrdering::Greater) return 1;
        if (order == QPartialOrdering::Equivalent) return 0;
    }
    // An empty cell (no value) sorts before every value.
    if (a.sortValue.isValid() != b.sortValue.isValid()) return a.sortValue.isValid() ? 1 : -1;
    return collator.compare(a.text, b.text);
}

}  // namespace

StatusListModel::StatusListModel(QObject* parent) : QAbstractTableModel(parent) {}

void StatusListModel::setColumns(const QStringList& titles) {
    beginResetModel();
    titles_ = titles;
    rows_.clear();
    // A value of -1 means there is no user sort: rows keep the order their source gives.
    sortColumn_ = -1;
    endResetModel();
}

void StatusListModel::clearRows() {
    if (rows_.isEmpty()) return;
    beginRemoveRows(QModelIndex(), 0, int(rows_.size()) - 1);
    rows_.clear();
    endRemoveRows();
}

void StatusListModel::replaceRows(const QList<ListRow>& rows) {
    // An equal list emits nothing, so the view and its selection are left untouched.
    if (rows == rows_) return;
    // Keyless rows have nothing to match on, so the whole old list goes and the new one comes in
    // whole.
    clearRows();
    if (rows.isEmpty()) return;
    beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
    rows_ = rows;
    endInsertRows();
    // A sort in force is applied again to the new rows.
    if (sortColumn_ >= 0) sortRows();
}

void StatusListModel::applyRows(const QList<ListRow>& rows) {
    // Key matching is used only when every row, old and new, has a key. A single keyless row on
    // either side sends the whole list through replaceRows.
    const bool keyed = std::all_of(rows.begin(), rows.end(), [](const ListRow& r) { return !r.key.isEmpty(); }) &&
                       std::all_of(rows_.begin(), rows_.end(), [](const ListRow& r) { return !r.key.isEmpty(); });
    if (!keyed) {
        replaceRows(rows);
        return;
    }
    QHash<QString, int> wanted;
    wanted.reserve(rows.size());
    // If a key appears twice in rows, the later index overwrites the earlier one.
    for (int i = 0; i < rows.size(); ++i) wanted.insert(rows[i].key, i);

    QSet<QString> gone;
    for (const ListRow& r : rows_)
        if (!wanted.contains(r.key)) gone.insert(r.key);
    // Rows are removed first, so the loop below sees only keys present in wanted. wanted.value
    // would give 0 for a missing key and copy the first new row over that row.
    removeKeys(gone);
    // Rows that stay, changed where they differ.
    QSet<QString> present;
    present.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) {
        const ListRow& now = rows[wanted.value(rows_[i].key)];
        present.insert(now.key);
        if (now == rows_[i]) continue;
        rows_[i] = now;
        // Each differing row gets one dataChanged signal that spans all its columns.
        emit dataChanged(index(i, 0), index(i, columnCount() - 1));
    }
    // New rows at the end, then the order put right.
    QList<ListRow> added;
    for (const ListRow& r : rows)
        if (!present.contains(r.key)) added.append(r);
    if (!added.isEmpty()) {
        // New rows are appended at the end and then moved into place by sortRows or reorder, so
        // views see a plain insertion followed by a layout change.
        beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + added.size()) - 1);
        rows_.append(added);
        endInsertRows();
    }
    if (sortColumn_ >= 0) sortRows();
    else reorder(rows);
}

void StatusListModel::removeKeys(const QSet<QString>& keys) {
    if (keys.isEmpty()) return;
    // In blocks from the end, so the indexes before stay valid.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
        if (!keys.contains(rows_[i].key)) {
            --i;
            continue;
        }
        // Example: with marked keys at rows 2, 3, 4 and 7, the first pass removes 7..7 and the
        // next removes 2..4, giving two removal signals instead of four.
        int first = i;
        while (first > 0 && keys.contains(rows_[first - 1].key)) --first;
        beginRemoveRows(QModelIndex(), first, i);
        rows_.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }
}

void StatusListModel::patchRows(const QList<ListRow>& changed, const QStringList& removedKeys) {
    QSet<QString> gone(removedKeys.begin(), removedKeys.end());
    // A key that is both removed and changed counts as changed: it stays and is updated.
    for (const ListRow& r : changed) gone.remove(r.key);
    removeKeys(gone);
    QHash<QString, int> at;
    at.reserve(rows_.size());
    // Row positions are taken after the removals, so they match rows_ as it is now.
    for (int i = 0; i < rows_.size(); ++i) at.insert(rows_[i].key, i);
    bool touched = false;
    for (const ListRow& r : changed) {
        const auto it = at.constFind(r.key);
        if (it != at.constEnd()) {
            if (rows_[it.value()] == r) continue;
            rows_[it.value()] = r;
            emit dataChanged(index(it.value(), 0), index(it.value(), columnCount() - 1));
            touched = true;
            continue;
        }
        // Rows stand in the order of their keys' numbers until the user sorts them.
        const qint32 number = nodeNumber(r.key);
        // When a sort is in force, a new row goes at the end and the sortRows call after the loop
        // places it.
        int row = int(rows_.size());
        if (sortColumn_ < 0) {
            // upper_bound relies on rows_ already being in ascending key-number order, and it puts
            // a new row after any row with the same number. Example: numbers 3, 5, 9 and a new 7
            // give position 2.
            const auto pos = std::upper_bound(rows_.begin(), rows_.end(), number,
                                              [](qint32 n, const ListRow& other) { return n < nodeNumber(other.key); });
            row = int(pos - rows_.begin());
        }
        beginInsertRows(QModelIndex(), row, row);
        rows_.insert(row, r);
        endInsertRows();
        // Positions at or after the insertion shift down by one, so later changed rows still find
        // their own index.
        for (auto& i : at)
            if (i >= row) ++i;
        touched = true;
    }
    // The sort runs once after all the changes, not once per row.
    if (touched && sortColumn_ >= 0) sortRows();
}

void StatusListModel::reorder(const QList<ListRow>& wanted) {
    bool same = wanted.size() == rows_.size();
    // Only keys are compared here; changes to cells are reported by the callers through
    // dataChanged.
    for (qsizetype i = 0; same && i < rows_.size(); ++i) same = rows_[i].key == wanted[i].key;
    if (same) return;
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QHash<QString, int> newRow;
    for (int i = 0; i < wanted.size(); ++i) newRow.insert(wanted[i].key, i);
    QModelIndexList after;
    // Each persistent index, such as the selection or the current row, is moved by its row's key
    // to the place that key takes in wanted.
    for (const QModelIndex& i : before) after.append(index(newRow.value(rows_[i.row()].key), i.column()));
    rows_ = wanted;
    // rows_ is swapped before the persistent indexes are changed, and both steps happen between
    // the two layout signals.
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void StatusListModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    sortRows();
}

void StatusListModel::sortRows() {
    if (sortColumn_ < 0 || rows_.size() < 2) return;
    // Collation ignores case and reads digits as numbers, so "Item 9" sorts before "Item 10".
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    QList<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    const int column = sortColumn_;
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // The sort works on a list of indexes rather than on the rows, so the permutation is known
    // afterwards for moving persistent indexes. stable_sort keeps equal rows in their present
    // order, and a missing cell compares as an empty one.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compareCells(rows_[a].cells.value(column), rows_[b].cells.value(column), collator);
        // Descending order flips the test rather than reversing the result, so equal rows still
        // keep their relative order.
        return descending ? c > 0 : c < 0;
    });
    // An identity permutation means the rows are already in order, so nothing is emitted.
    if (std::is_sorted(order.begin(), order.end())) return;
    QList<ListRow> sorted;
    sorted.reserve(rows_.size());
    for (int i : order) sorted.append(rows_[i]);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> newRow(order.size());
    // newRow is the inverse permutation, from old row to new row. Example: order [2,0,1] gives
    // newRow[2]=0, newRow[0]=1 and newRow[1]=2.
    for (int i = 0; i < order.size(); ++i) newRow[order[i]] = i;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& i : before) after.append(index(newRow[i.row()], i.column()));
    rows_ = std::move(sorted);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int StatusListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int StatusListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(titles_.size()); }

QVariant StatusListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return QVariant();
    const ListRow& row = rows_[index.row()];
    // value() gives an empty ListCell for a column the row has no cell for.
    const ListCell cell = row.cells.value(index.column());
    // Rows that are not current are greyed, whatever they say.
    if (stale_ && role == Qt::ForegroundRole) return QVariant(QBrush(QColor(Qt::gray)));
    // Marks appear only in column 0 and only on keyed rows. Roles the switch does not handle fall
    // through to the normal cell below.
    if (index.column() == 0 && !marks_.isEmpty() && !row.key.isEmpty()) {
        const auto mark = marks_.constFind(row.key);
        if (mark != marks_.constEnd()) {
            switch (role) {
                case Qt::DisplayRole: return cell.text + QStringLiteral(": ") + mark->words;
                case Qt::DecorationRole: return statusIcon(imagekey::ServiceStopped);
                case Qt::ToolTipRole: return mark->toolTip;
                case Qt::ForegroundRole: return QVariant(QBrush(kErrorColour));
                default: break;
            }
        }
    }
    switch (role) {
        case Qt::DisplayRole: return cell.text;
        // Only the first column carries the row's icon.
        case Qt::DecorationRole: return index.column() == 0 ? statusIcon(row.icon) : QIcon();
        case Qt::ForegroundRole:
            if (cell.error) return QVariant(QBrush(kErrorColour));
            return cell.link ? QVariant(QBrush(kLinkColour)) : QVariant();
        case Qt::ToolTipRole: return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
        case KeyRole: return row.key;
        // A cell without a sort value offers its display text instead.
        case SortValueRole: return cell.sortValue.isValid() ? cell.sortValue : QVariant(cell.text);
        default: return QVariant();
    }
}

void StatusListModel::setStale(bool stale) {
    if (stale == stale_) return;
    stale_ = stale;
    // Every cell is reported as changed, because greying changes the foreground of all of them.
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, int(titles_.size()) - 1));
}

void StatusListModel::setServiceMarks(const QHash<QString, ServiceMark>& marks) {
    if (marks == marks_) return;
    QSet<QString> touched;
    for (auto it = marks_.begin(); it != marks_.end(); ++it) touched.insert(it.key());
    for (auto it = marks.begin(); it != marks.end(); ++it) touched.insert(it.key());
    marks_ = marks;
    for (int r = 0; r < rows_.size(); ++r)
        if (touched.contains(rows_[r].key)) emit dataChanged(index(r, 0), index(r, 0));
}

QVariant StatusListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display titles are given; there are no row headers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    return titles_.value(section);
}

}  // namespace tavrel
