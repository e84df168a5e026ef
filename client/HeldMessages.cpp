#include "client/HeldMessages.h"

#include <utility>

namespace tavrel {

HeldMessages::HeldMessages() : previous_(platform::setMessageBoxHandler(this)) {}

HeldMessages::~HeldMessages() { release(); }

QStringList HeldMessages::take() {
    QStringList texts;
    for (const Held& h : std::exchange(held_, {})) texts << h.text;
    return texts;
}

void HeldMessages::release() {
    if (!holding_) return;
    holding_ = false;
    platform::setMessageBoxHandler(previous_);
    for (const Held& h : std::exchange(held_, {})) platform::MsgBox(h.text, h.style, h.title);
}

int HeldMessages::show(const QString& text, int style, const QString& title) {
    if ((style & 7) == platform::vbOKOnly) {
        held_.append({text, title, style});
        return platform::vbOK;
    }
    // A question waits for its answer: shown as it would be without this guard.
    platform::MessageBoxHandler* self = platform::setMessageBoxHandler(previous_);
    const int answer = platform::MsgBox(text, style, title);
    platform::setMessageBoxHandler(self);
    return answer;
}

}  // namespace tavrel
