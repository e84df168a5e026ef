#pragma once
// The status list lvwStatus: a tree view without branches whose click on a
// cell keeps the list where it is. A plain view scrolls sideways to show the
// clicked cell whole, so a click on a long value (a result's details) would
// throw the columns the user was reading out of sight.
#include <QTreeView>

namespace tavrel {

class StatusListView : public QTreeView {
public:
    using QTreeView::QTreeView;
    // Up and down as a view does; the sideways position stays the user's.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The width the rows in and near sight need in a column, icons included.
    int contentWidth(int column) const { return sizeHintForColumn(column); }
};

}  // namespace tavrel
