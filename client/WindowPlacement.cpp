/*
 * Reads and writes the main window's placement and shown tab in the preferences section of the
 * settings store, converting between pixels and twips kept as decimal text. storedPlacement turns
 * the four stored numbers into a pixel rectangle. placementToApply keeps that rectangle only when
 * one screen wholly contains it, and otherwise centres the window's size on the first screen
 * given. restorePlacement lists the screens with the primary first and applies the result;
 * savePlacement writes the four values back.
 */
#include "client/WindowPlacement.h"

#include "common/Preferences.h"
#include "common/Settings.h"
#include "clientcore/forms/FormLayout.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace tavrel {

namespace {

const QString kApp = QStringLiteral("Sorvex Tavrel");

std::optional<double> storedNumber(const char* name) {
    const QVariant v = common::modGlobal_GetSetting(kApp, common::PreferencesSection, QLatin1String(name));
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const QString text = v.toString().trimmed();
    // The C locale is tried first, then the system locale, so both "1234.5" and a comma-decimal
    // system's "1234,5" are read; infinities and NaN are rejected.
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok) value = QLocale::system().toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// std::lround rounds to the nearest pixel, halves away from zero.
int pixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

// The twips value passes through float, so the stored text carries only float precision.
QString twipsText(int px) { return QString::number(static_cast<double>(static_cast<float>(px * kTwipsPerPixel))); }

}  // namespace

std::optional<QRect> storedPlacement() {
    const auto top = storedNumber("FormTop");
    // A missing FormTop ends the lookup before the other three values are read.
    if (!top) return std::nullopt;
    const auto left = storedNumber("FormLeft");
    const auto width = storedNumber("FormWidth");
    const auto height = storedNumber("FormHeight");
    if (!left || !width || !height) return std::nullopt;
    return QRect(pixels(*left), pixels(*top), pixels(*width), pixels(*height));
}

QRect placementToApply(const std::optional<QRect>& stored, const QSize& windowSize, const QList<QRect>& screens) {
    // A stored rectangle with zero or negative width or height is never applied.
    if (stored && stored->width() > 0 && stored->height() > 0)
        for (const QRect& screen : screens)
            if (screen.contains(*stored)) return *stored;
    // With no screens, the window is centred on a 1024x768 area at the origin. A 980x740 window on
    // a 1920x1080 screen at 0,0 goes to 470,170.
    const QRect primary = screens.isEmpty() ? QRect(0, 0, 1024, 768) : screens.first();
    const QSize size = windowSize;
    return QRect(primary.x() + (primary.width() - size.width()) / 2, primary.y() + (primary.height() - size.height()) / 2,
                 size.width(), size.height());
}

void restorePlacement(QWidget* window) {
    QList<QRect> screens;
    // The primary screen goes first because placementToApply centres on screens.first().
    if (QScreen* primary = QGuiApplication::primaryScreen()) screens.append(primary->geometry());
    for (QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen()) screens.append(s->geometry());
    const std::optional<QRect> stored = storedPlacement();
    if (!stored && !screens.isEmpty()) {
        // A first start: room for the editors, within the screen.
        const QSize roomy = QSize(980, 740).boundedTo(screens.first().size() * 0.9).expandedTo(window->minimumSize());
        window->resize(roomy);
    }
    const QRect place = placementToApply(stored, window->size(), screens);
    window->resize(place.size());
    window->move(place.topLeft());
}

int storedTab(int tabs) {
    const std::optional<double> tab = storedNumber("FormTab");
    // A negative, fractional or out-of-range value such as 2.5 falls back to tab 0.
    if (!tab || *tab < 0 || *tab >= tabs || *tab != std::floor(*tab)) return 0;
    return static_cast<int>(*tab);
}

bool saveTab(int tab) {
    return common::modGlobal_SaveSetting(kApp, common::PreferencesSection, QStringLiteral("FormTab"), QString::number(tab));
}

bool savePlacement(const QWidget* window) {
    // Answers true without writing, so the placement from the last normal-state save stays stored.
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return true;
    const QPoint at = window->pos();
    const QSize size = window->size();
    const QPair<const char*, int> values[] = {
        {"FormTop", at.y()}, {"FormLeft", at.x()}, {"FormWidth", size.width()}, {"FormHeight", size.height()}};
    for (const auto& [name, px] : values)
        if (!common::modGlobal_SaveSetting(kApp, common::PreferencesSection, QLatin1String(name), twipsText(px)))
            return false;  // the others would meet the same store
    return true;
}

}  // namespace tavrel
