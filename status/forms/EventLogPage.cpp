/*
 * Builds the event list page from a QTreeView over an EventListModel and fills it from an
 * EventLogTail. RefreshEvents starts a read. readSlice takes one slice of new lines. While the
 * reader has not caught up, readSlice queues itself again with a zero-delay timer. sliceQueued_
 * marks that such a chain is running, so a second refresh does not start another one. Column
 * widths are stored in settings as twips and shown on the header as pixels, through the conversion
 * helpers.
 */
#include "status/forms/EventLogPage.h"

#include "clientcore/HandlerGuard.h"
#include "status/StatusColumns.h"
#include "status/forms/EventListModel.h"
#include "status/forms/ListColumnWidths.h"
#include "status/forms/StatusIcons.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace tavrel {

EventLogPage::EventLogPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EventLogPage"));
    model_ = new EventListModel(this);
    lvwEvent = new QTreeView(this);
    lvwEvent->setObjectName(QStringLiteral("lvwEvent"));
    lvwEvent->setModel(model_);
    lvwEvent->setRootIsDecorated(false);
    lvwEvent->setUniformRowHeights(true);  // a list of many thousand rows lays out in constant time
    lvwEvent->setAllColumnsShowFocus(true);
    lvwEvent->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwEvent->setIconSize(QSize(kStatusIconSize, kStatusIconSize));
    lvwEvent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwEvent->header()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvwEvent);
    // These are only default titles until InitEventColumns loads the saved table, so the view has
    // columns from the moment it is built.
    model_->setColumns(defaultColumnTable(ColumnView::Event).titles);
}

void EventLogPage::InitEventColumns() {
    const ColumnTable table = modGlobal_InitColumnTable(ColumnView::Event);
    model_->setColumns(table.titles);
    // Each stored width is in twips and is turned into pixels scaled by the header's font, so a
    // larger font gives wider columns.
    for (int i = 0; i < table.widths.size(); ++i) lvwEvent->header()->resizeSection(i, columnTwipsToPixels(table.widths[i], lvwEvent->header()));
}

void EventLogPage::OpenEventLog(const QString& path) { EventLogReader.open(path); }

bool EventLogPage::SaveEventColumnWidths() {
    QList<int> widths;
    // This is the inverse of the conversion in InitEventColumns, so widths go to and from the
    // settings as twips.
    for (int i = 0; i < model_->columnCount(); ++i) widths << columnPixelsToTwips(lvwEvent->header()->sectionSize(i), lvwEvent->header());
    return modGlobal_SaveColumnWidths(ColumnView::Event, widths);
}

void EventLogPage::modGlobal_AddEventListRow(const QString& line) { model_->appendLines({line}); }

void EventLogPage::RefreshEvents() {
    if (sliceQueued_) return;  // the slices already under way read on to the end
    readSlice();
}

void EventLogPage::readSlice() {
    // The flag is cleared first, so the check below decides afresh whether another slice is
    // needed.
    sliceQueued_ = false;
    const QStringList lines = EventLogReader.readNewLines(EventLogTail::kSliceBytes, kMaxEventRows);
    // When more remains, the next slice runs on a later turn of the event loop. It is queued
    // before these lines are handled, and the flag keeps RefreshEvents from starting a second
    // chain alongside it.
    if (!EventLogReader.caughtUp()) {
        sliceQueued_ = true;
        QTimer::singleShot(0, this, guarded(QStringLiteral("RefreshEvents"), [this] { readSlice(); }));
    }
    if (lines.isEmpty()) return;
    emit eventsRead(lines);
    QScrollBar* bar = lvwEvent->verticalScrollBar();
    // This is read before the append: only a list already scrolled to its end follows the new
    // rows, and a user reading earlier rows is left in place.
    const bool atEnd = bar->value() == bar->maximum();
    // It scrolls only when the append actually added rows.
    if (model_->appendLines(lines) > 0 && atEnd) lvwEvent->scrollToBottom();
}

}  // namespace tavrel
