/*
 * Sets a window's minimum from twips and grows it only where it falls short: 3000 by 1500 twips is
 * 200 by 100 pixels, so a 150 by 300 window becomes 200 by 300.
 */
#include "clientcore/forms/FormLayout.h"

#include <QWidget>

namespace tavrel {

void setMinimumTwips(QWidget* window, int widthTwips, int heightTwips) {
    if (!window) return;
    const QSize minimum = twipsSize(widthTwips, heightTwips);
    window->setMinimumSize(minimum);
    if (window->width() < minimum.width() || window->height() < minimum.height())
        window->resize(window->size().expandedTo(minimum));
}

}  // namespace tavrel
