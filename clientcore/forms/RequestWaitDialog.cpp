/*
 * Tracks nested waits as a stack of texts, and the window always names the innermost one. The
 * first begin resets the cancel flag and starts the clock. serve is called again and again during
 * a wait. It creates the window once the outermost wait has lasted showAfterMs_, then pumps
 * events, holding back user input until the window exists. Rejecting the window sets cancelled_,
 * which also stops serve from showing it again until the outermost end. hide undoes the cursor and
 * defers the window's deletion, and the destructor calls hide.
 */
#include "clientcore/forms/RequestWaitDialog.h"

#include "clientcore/HandlerGuard.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

RequestWaitDialog::RequestWaitDialog(int showAfterMs) : showAfterMs_(showAfterMs) {}

RequestWaitDialog::~RequestWaitDialog() { hide(); }

void RequestWaitDialog::begin(const QString& what) {
    // Only the outermost begin restarts the clock: with the default 400 ms, a nested begin at 300
    // ms still lets the window show at 400 ms.
    if (texts_.isEmpty()) {
        cancelled_ = false;
        clock_.start();
    }
    texts_.append(what);
    if (label_) label_->setText(text());
}

void RequestWaitDialog::end() {
    // An end without a matching begin leaves the stack empty and still hides.
    if (!texts_.isEmpty()) texts_.removeLast();
    if (texts_.isEmpty()) {
        hide();
        // The flag is cleared only when the outermost wait ends, so every inner wait still sees
        // the cancellation.
        cancelled_ = false;
    } else if (label_) {
        label_->setText(text());
    }
}

void RequestWaitDialog::serve() {
    // clock_.isValid() keeps serve from showing before any begin has started the timer.
    if (!dialog_ && !cancelled_ && !texts_.isEmpty() && clock_.isValid() && clock_.elapsed() >= showAfterMs_)
        show();
    QCoreApplication::processEvents(dialog_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

QString RequestWaitDialog::text() const { return texts_.isEmpty() ? QString() : texts_.last(); }

void RequestWaitDialog::show() {
    auto* dialog = new QDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("frmRequestWait"));
    dialog->setWindowTitle(QStringLiteral("Sorvex Tavrel"));
    // hide() deletes the window with deleteLater, so closing it must not delete it as well.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(text(), dialog);
    label->setObjectName(QStringLiteral("lblAddress"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(360);
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(buttons);
    // The Cancel button only rejects; the rejected connection below then records the cancellation.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog,
                     guarded(QStringLiteral("cmdCancel_Click"), [dialog] { dialog->reject(); }));
    // Cancel, Escape and the window's close button all end the wait.
    QObject::connect(dialog, &QDialog::rejected, dialog,
                     guarded(QStringLiteral("frmRequestWait_Unload"), [this] { cancelled_ = true; }));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog_ = dialog;
    label_ = label;
    // The hourglass of the request would hide that the window takes a click.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    // The flag pairs this override with exactly one restore in hide().
    arrowPushed_ = true;
    dialog->show();
}

void RequestWaitDialog::hide() {
    if (arrowPushed_) {
        QGuiApplication::restoreOverrideCursor();
        arrowPushed_ = false;
    }
    if (dialog_) {
        QDialog* dialog = dialog_.data();
        // The pointers are cleared first, so window() answers null from here on and a later show()
        // builds a fresh window.
        dialog_.clear();
        label_.clear();
        dialog->hide();
        // Not deleted here: a click being delivered may still be inside it.
        dialog->deleteLater();
    }
}

}  // namespace tavrel
