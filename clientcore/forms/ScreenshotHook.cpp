/*
 * Takes a picture for the screenshot script and guards its start. installScreenshotHook does
 * nothing unless TAVREL_SCREENSHOT is set. It waits kSettleMs, may ask the show callback for
 * another view, waits kAfterTabMs, then saves that view as a PNG and ends the event loop with 0 or
 * 1. ScreenshotStartWatch polls the active modal widget every kLookMs. A modal that stays the same
 * for kStuckMs ends the process at once with code 3, after its title and text are printed to
 * standard error.
 */
#include "clientcore/forms/ScreenshotHook.h"

#include "clientcore/HandlerGuard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace tavrel {

namespace {

// Long enough for the window to be mapped and painted under a bare X server.
constexpr int kSettleMs = 1500;
// The pause after show(tab), so the view it switched to is painted before the picture.
constexpr int kAfterTabMs = 500;
// A wait box of a moment comes and goes; one that stays this long waits for a user.
constexpr int kStuckMs = 2500;
// A modal that stays is reported between 2500 and 2750 ms after a poll first sees it.
constexpr int kLookMs = 250;

QPixmap takePicture(QWidget* window) {
    QPixmap picture;
    // Under xcb the picture is grabbed from the screen by window id; on other platforms, or when
    // that grab comes back empty, the widget renders itself.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->screen())
        picture = window->screen()->grabWindow(window->winId());
    if (picture.isNull()) picture = window->grab();
    return picture;
}

void save(QWidget* window, const QString& file) {
    const QPixmap picture = takePicture(window);
    // No save is tried for a null picture, which also counts as a failure.
    const bool ok = !picture.isNull() && picture.save(file, "PNG");
    std::fprintf(stderr, ok ? "screenshot: %s\n" : "screenshot: could not write %s\n", qPrintable(file));
    // exit() asks the event loop to return this code; the function itself returns normally.
    QCoreApplication::exit(ok ? 0 : 1);
}

}  // namespace

void installScreenshotHook(QWidget* window, ScreenshotView show) {
    const QString file = qEnvironmentVariable("TAVREL_SCREENSHOT");
    if (file.isEmpty() || !window) return;
    const QString tab = qEnvironmentVariable("TAVREL_SCREENSHOT_TAB");
    // Both timers take the window as context, so they are dropped if the window is destroyed
    // first.
    QTimer::singleShot(kSettleMs, window, guarded(QStringLiteral("ScreenshotHook"), [window, file, tab, show] {
        // A QPointer lets a view closed during the pause end the program with 1 instead of using a
        // dead widget.
        QPointer<QWidget> target(window);
        if (!tab.isEmpty() && show)
            if (QWidget* shown = show(tab)) target = shown;
        QTimer::singleShot(kAfterTabMs, window, guarded(QStringLiteral("ScreenshotHook"), [target, file] {
            if (target) save(target, file);
            else QCoreApplication::exit(1);
        }));
    }));
}

ScreenshotStartWatch::ScreenshotStartWatch() {
    // Without the variable the timer never starts, so the watch does nothing and stop() is
    // harmless.
    if (qEnvironmentVariableIsEmpty("TAVREL_SCREENSHOT")) return;
    QObject::connect(&timer_, &QTimer::timeout, &timer_, guarded(QStringLiteral("ScreenshotStartWatch"), [this] { look(); }));
    timer_.start(kLookMs);
}

void ScreenshotStartWatch::look() {
    QWidget* modal = QApplication::activeModalWidget();
    // Any change of modal, including to none, restarts the count, so a box replaced by another
    // starts its own kStuckMs.
    if (modal != shown_) {
        shown_ = modal;
        since_.start();
        return;
    }
    if (!modal || since_.elapsed() < kStuckMs) return;
    QString text = QStringLiteral("\"") + modal->windowTitle() + QStringLiteral("\"");
    if (const auto* box = qobject_cast<QMessageBox*>(modal)) {
        text += QStringLiteral(": ") + box->text();
        if (!box->informativeText().isEmpty()) text += QLatin1Char(' ') + box->informativeText();
    }
    std::fprintf(stderr, "screenshot: %s cannot start unattended: before its window it waits at %s\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(text.simplified()));
    std::fflush(stderr);
    // Nobody will answer it: the modal loops would only wait on.
    std::_Exit(3);
}

}  // namespace tavrel
