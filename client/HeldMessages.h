#pragma once
// While one step runs, the notes it would show one box at a time (OK only)
// are held instead, so that its caller can say them once, in its own words
// first; questions still go to the user at once. What the caller does not
// take is shown when the guard ends, so nothing is lost.
#include "platform/MessageBox.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrel {

class HeldMessages : private platform::MessageBoxHandler {
public:
    HeldMessages();
    ~HeldMessages() override;
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    // The held texts, no longer to be shown by the guard.
    QStringList take();
    // Ends the holding at once: what was held is shown now, in order.
    void release();

private:
    struct Held {
        QString text, title;
        int style = 0;
    };
    int show(const QString& text, int style, const QString& title) override;

    QList<Held> held_;
    std::optional<platform::MessageBoxHandlerGuard> installed_;  // empty once released
};

}  // namespace tavrel
