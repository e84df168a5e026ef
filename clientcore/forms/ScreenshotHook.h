#pragma once
// Pictures of a program's window for the README and for review
// (scripts/screenshot.sh). Nothing happens unless TAVREL_SCREENSHOT is set.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

namespace tavrel {

// What to show before the picture is taken; answers the window to picture
// (null: the program's window).
using ScreenshotView = std::function<QWidget*(const QString& what)>;

// When TAVREL_SCREENSHOT names a file: once the window has been shown and has
// settled, TAVREL_SCREENSHOT_TAB (when set) is handed to show, the window it
// answers is saved as a PNG in that file, and the program ends with exit code
// 0, or 1 when the picture could not be taken or written. On an X display the
// picture comes from the screen, as the user sees it.
void installScreenshotHook(QWidget* window, ScreenshotView show = {});

// Under the screenshot script nobody answers a message or a dialog the
// program shows before its window is up (a new program folder opens the
// Preferences, a server that does not answer shows a box): while
// TAVREL_SCREENSHOT is set and until stop(), one that stays up for a few
// seconds ends the program at once with exit code 3, its title and text on
// standard error, instead of leaving the script to wait for its time-out.
class ScreenshotStartWatch {
public:
    ScreenshotStartWatch();
    ScreenshotStartWatch(const ScreenshotStartWatch&) = delete;
    ScreenshotStartWatch& operator=(const ScreenshotStartWatch&) = delete;
    void stop() { timer_.stop(); }

private:
    void look();

    QTimer timer_;
    QPointer<QWidget> shown_;
    QElapsedTimer since_;
};

}  // namespace tavrel
