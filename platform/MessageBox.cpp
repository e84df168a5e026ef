/*
 * Routes every MsgBox through one replaceable handler; with none, the text goes to standard error
 * and the default button's answer comes back. HeldMessageBoxes installs itself as the handler
 * while it lives. It queues OK-only boxes and replays them through the handler it displaced.
 */
#include "platform/MessageBox.h"

#include <initializer_list>

#include <QtGlobal>

#include <cstdio>

namespace platform {

namespace {
MessageBoxHandler* currentHandler = nullptr;
}

MessageBoxHandler* setMessageBoxHandler(MessageBoxHandler* handler) {
    MessageBoxHandler* previous = currentHandler;
    currentHandler = handler;
    return previous;
}

int MsgBox(const QString& text, int style, const QString& title) {
    if (currentHandler) return currentHandler->show(text, style, title);
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    // The default button's answer, as Enter would give it.
    const int which = (style >> 8) & 3;
    const auto pick = [which](std::initializer_list<int> answers) {
        return which < int(answers.size()) ? answers.begin()[which] : *answers.begin();
    };
    switch (style & 7) {
        case vbYesNo: return pick({vbYes, vbNo});
        case vbYesNoCancel: return pick({vbYes, vbNo, vbCancel});
        case vbRetryCancel: return pick({vbRetry, vbCancel});
        case vbAbortRetryIgnore: return pick({vbAbort, vbRetry, vbIgnore});
        case vbOKCancel: return pick({vbOK, vbCancel});
        default: return vbOK;
    }
}

HeldMessageBoxes::HeldMessageBoxes() : installed_(std::in_place, static_cast<MessageBoxHandler*>(this)) {}

HeldMessageBoxes::~HeldMessageBoxes() {
    try {
        release();
    } catch (...) {
        // A box that failed to show must not end the program from a destructor.
    }
}

void HeldMessageBoxes::release() {
    if (!installed_) return;
    // Dropping the guard first restores the previous handler, so the replayed boxes go there and
    // are not held again.
    installed_.reset();
    const QList<Held> held = std::move(held_);
    held_.clear();
    for (const Held& box : held) MsgBox(box.text, box.style, box.title);
}

int HeldMessageBoxes::show(const QString& text, int style, const QString& title) {
    if ((style & 7) == vbOKOnly) {
        held_.append({text, style, title});
        return vbOK;
    }
    qWarning("A question was asked while a transaction or a lock was held: %s", qPrintable(text));
    // The previous handler answers this one call, so MsgBox does not come back into this show.
    MessageBoxHandlerGuard asked(installed_->previous());
    return MsgBox(text, style, title);
}

}  // namespace platform
