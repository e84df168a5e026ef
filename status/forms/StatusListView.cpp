/*
 * Overrides scrollTo so the sideways scroll position is put back after the base class has
 * scrolled.
 */
#include "status/forms/StatusListView.h"

#include <QScrollBar>

namespace tavrel {

void StatusListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const int sideways = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
}

}  // namespace tavrel
