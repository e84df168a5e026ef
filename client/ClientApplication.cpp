/*
 * Every event passes through notify, where an exception escaping a handler becomes a shown error.
 */
#include "client/ClientApplication.h"

#include "clientcore/HandlerGuard.h"

namespace tavrel {

ClientApplication::ClientApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ClientApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        errors_.show(unexpectedErrorText(QStringLiteral("Tavrel"), std::current_exception()));
        // False: the event counts as not handled.
        return false;
    }
}

}  // namespace tavrel
