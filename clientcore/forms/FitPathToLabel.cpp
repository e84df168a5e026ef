/*
 * Shortens text to a pixel width by measuring candidate strings with the font metrics. fitToLabel
 * stores the full path on a label, fits it to 90% of the content width and sets the tool tip.
 * PathLabel remembers its path and flags and fits them again on every resize.
 */
#include "clientcore/forms/FitPathToLabel.h"

#include <QFontMetrics>
#include <QLabel>

namespace tavrel {

namespace {

const QString kEllipsis = QStringLiteral("...");

bool fits(const QFontMetrics& metrics, const QString& text, int width) {
    return metrics.horizontalAdvance(text) <= width;
}

// The longest start of text that fits with "..." after it.
QString cutEnd(const QString& text, const QFontMetrics& metrics, int width) {
    // Tries the longest start first, down to a single character. When none fits, "..." alone is
    // returned even if it is wider.
    for (qsizetype n = text.size() - 1; n > 0; --n) {
        const QString candidate = text.left(n) + kEllipsis;
        if (fits(metrics, candidate, width)) return candidate;
    }
    return kEllipsis;
}

QString fitToLabel(QLabel* label, const QString& path, unsigned flags) {
    label->setProperty("Tag", path);
    // The width is truncated to whole pixels: a content width of 105 gives 94.
    const int width = int(0.9 * label->contentsRect().width());
    const QString shown = shortenToWidth(path, label->fontMetrics(), width, flags);
    label->setToolTip(shown != path ? path : QString());
    return shown;
}

}  // namespace

QString shortenToWidth(const QString& text, const QFontMetrics& metrics, int width, unsigned flags) {
    if (fits(metrics, text, width)) return text;
    if (flags & DT_PATH_ELLIPSIS) {
        // The cut falls at the last separator of either kind. For "C:\data\run/out.txt" the tail
        // is "/out.txt", separator included.
        const qsizetype cut = std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')));
        const QString tail = cut >= 0 ? text.mid(cut) : text;
        const QString head = cut >= 0 ? text.left(cut) : QString();
        // Characters are dropped from the end of the head down to none, where the candidate is
        // "..." plus the tail. If even that is too wide, cutEnd keeps the start of "...\name".
        for (qsizetype n = head.size() - 1; n >= 0; --n) {
            const QString candidate = head.left(n) + kEllipsis + tail;
            if (fits(metrics, candidate, width)) return candidate;
        }
        return cutEnd(kEllipsis + tail, metrics, width);
    }
    if (flags & DT_END_ELLIPSIS) return cutEnd(text, metrics, width);
    return text;
}

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
    // An Ignored horizontal policy keeps a long path from widening the layout; the layout sets the
    // width and the text is fitted to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathLabel::setPath(const QString& path, unsigned flags) {
    // The check on empty text ensures the first call fits even when the path and flags equal their
    // starting values.
    if (path == path_ && flags == flags_ && !text().isEmpty()) return;
    path_ = path;
    flags_ = flags;
    refit();
}

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void PathLabel::refit() { setText(fitToLabel(this, path_, flags_)); }

QString modGlobal_FitPathToLabel(QLabel* label, const QString& path, unsigned flags) {
    if (!label) return path;
    // A PathLabel stores the path itself, so it keeps the path fitted on later resizes.
    if (auto* pathLabel = qobject_cast<PathLabel*>(label)) {
        pathLabel->setPath(path, flags);
        return pathLabel->text();
    }
    return fitToLabel(label, path, flags);
}

}  // namespace tavrel
