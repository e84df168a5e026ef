/*
 * Shows the wait cursor from construction to destruction, but only when the application instance
 * is a QGuiApplication; otherwise both steps do nothing.
 */
#include "clientcore/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace tavrel {

BusyCursor::BusyCursor() : active_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (active_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    if (active_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace tavrel
