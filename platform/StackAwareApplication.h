#pragma once
// The application class of a program whose jobs' requests wait on stacks of
// their own: it counts the events delivered on each stack, so that a request
// sets its stack aside only where no event of the loop is half delivered on
// it (the event loop's own bookkeeping must unwind in the order it was made).
#include "platform/StackLocals.h"

#include <QCoreApplication>

namespace platform {

// What a request asks of the running application.
class EventDeliveryCounter {
public:
    virtual ~EventDeliveryCounter() = default;
};

// True when the running application counts its deliveries.
inline bool eventDeliveriesCounted() {
    return dynamic_cast<const EventDeliveryCounter*>(QCoreApplication::instance()) != nullptr;
}

template <class Application>
class StackAwareApplication : public Application, public EventDeliveryCounter {
public:
    using Application::Application;
    bool notify(QObject* receiver, QEvent* event) override {
        const EventDeliveryMark mark;
        return Application::notify(receiver, event);
    }
};

}  // namespace platform
