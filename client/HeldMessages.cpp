/*
 * Collects OK-only messages while installed as the message box handler; take hands their texts
 * over, and release, run by the destructor too, uninstalls and shows those left.
 */
#include "client/HeldMessages.h"

#include <utility>

namespace tavrel {

HeldMessages::HeldMessages() : installed_(std::in_place, static_cast<platform::MessageBoxHandler*>(this)) {}

HeldMessages::~HeldMessages() { release(); }

QStringList HeldMessages::take() {
    QStringList texts;
    for (const Held& h : std::exchange(held_, {})) texts << h.text;
    return texts;
}

void HeldMessages::release() {
    if (!installed_) return;
    // Reset first, so these MsgBox calls reach the previous handler instead of refilling held_.
    installed_.reset();
    for (const Held& h : std::exchange(held_, {})) platform::MsgBox(h.text, h.style, h.title);
}

int HeldMessages::show(const QString& text, int style, const QString& title) {
    if ((style & 7) == platform::vbOKOnly) {
        held_.append({text, title, style});
        return platform::vbOK;
    }
    // A question waits for its answer: shown as it would be without this guard.
    platform::MessageBoxHandlerGuard asked(installed_->previous());
    return platform::MsgBox(text, style, title);
}

}  // namespace tavrel
