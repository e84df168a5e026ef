/*
 * Tests path fitting on labels. modGlobal_FitPathToLabel keeps the full path in the "Tag" property
 * and sets the tooltip only when it shortens the text. shortenToWidth keeps the path's start and
 * "..." plus the file name within a pixel width, and changes nothing without an ellipsis flag.
 * PathLabel is expected to refit its text whenever it is resized.
 */
#include "clientcore/forms/FitPathToLabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

using tavrel::DT_PATH_ELLIPSIS;

namespace {

// The bound the tests expect: 90 percent of the label's content width, so content 240 pixels wide
// allows 216.
int allowedWidth(const QLabel& label) { return int(0.9 * label.contentsRect().width()); }

}  // namespace

TEST(FitPathToLabel, APathThatFitsIsKeptWithoutToolTip) {
    QLabel label;
    label.resize(400, 20);
    // A stale tooltip checks that a path that fits clears it.
    label.setToolTip("left over");
    const QString path = "/data/a.par";
    EXPECT_EQ(tavrel::modGlobal_FitPathToLabel(&label, path, DT_PATH_ELLIPSIS), path);
    EXPECT_EQ(label.property("Tag").toString(), path);
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(FitPathToLabel, ALongPathKeepsItsStartAndItsFileName) {
    QLabel label;
    label.resize(240, 20);
    const QFontMetrics metrics = label.fontMetrics();
    struct Case {
        QString path, start, end;
    } cases[] = {
        {"/home/ann/projects/proteomics/runs/2024/march/week-two/sample-batch-7/search.par", "/home", "/search.par"},
        {"C:\\Program Files\\Sorvex\\Tavrel\\parameter sets\\laboratory\\default search.par", "C:",
         "\\default search.par"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString shown = tavrel::modGlobal_FitPathToLabel(&label, c.path, DT_PATH_ELLIPSIS);
        EXPECT_NE(shown, c.path);
        EXPECT_TRUE(shown.startsWith(c.start)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("..." + c.end)) << shown.toStdString();
        // The shortened text has to fit the same bound that allowedWidth computes, measured with
        // the label's own font.
        EXPECT_LE(metrics.horizontalAdvance(shown), allowedWidth(label));
        EXPECT_EQ(label.toolTip(), c.path);
        EXPECT_EQ(label.property("Tag").toString(), c.path);
    }
}

// The file name alone is wider than 120 pixels, so the result starts with ".../" and the name's
// start and ends in "..." instead of in ".par".
TEST(FitPathToLabel, AFileNameTooLongByItselfKeepsItsStart) {
    QFontMetrics metrics{QFont()};
    const QString name = "/" + QString(200, QChar('x')) + ".par";
    const QString shown = tavrel::shortenToWidth("/data" + name, metrics, 120, DT_PATH_ELLIPSIS);
    EXPECT_TRUE(shown.startsWith(".../xxx")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("...")) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), 120);
    // Without an ellipsis flag nothing is shortened.
    EXPECT_EQ(tavrel::shortenToWidth("/data" + name, metrics, 120, 0), "/data" + name);
}

TEST(PathLabel, ALongPathKeepsItsBeginningAndFileNameAroundAnEllipsis) {
    tavrel::PathLabel label;
    const QFontMetrics metrics(label.font());
    const QString path = "/home/ann/projects/liver/2024/parameter sets/Liver digest, 10 ppm.par";
    const int full = metrics.horizontalAdvance(path);
    // Exactly the full width counts as fitting, so the path comes back unchanged.
    EXPECT_EQ(tavrel::shortenToWidth(path, metrics, full, DT_PATH_ELLIPSIS), path);

    const QString fitted = tavrel::shortenToWidth(path, metrics, full / 2, DT_PATH_ELLIPSIS);
    EXPECT_TRUE(fitted.startsWith("/home")) << fitted.toStdString();
    EXPECT_TRUE(fitted.endsWith(".../Liver digest, 10 ppm.par")) << fitted.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(fitted), full / 2);

    label.show();
    label.resize(full * 2, 20);
    label.setPath(path);
    EXPECT_EQ(label.text(), path);
    EXPECT_TRUE(label.toolTip().isEmpty());
    // Shrinking to half the full width must shorten the text and move the full path into the
    // tooltip.
    label.resize(full / 2, 20);  // fitted again when the window shrinks
    EXPECT_NE(label.text(), path);
    EXPECT_EQ(label.toolTip(), path);

    // The module procedure on such a label keeps it fitted too.
    label.resize(full * 2, 20);
    const QString other = "/srv/sets/other/much/longer/folder/names/for/the/second/set/Plasma.par";
    // The returned text is what the label shows, while "Tag" keeps the full path.
    const QString shown = tavrel::modGlobal_FitPathToLabel(&label, other, DT_PATH_ELLIPSIS);
    EXPECT_EQ(shown, label.text());
    EXPECT_EQ(label.property("Tag").toString(), other);
    // Even at a third of the full width, the file name survives after the ellipsis.
    label.resize(full / 3, 20);
    EXPECT_TRUE(label.text().endsWith(".../Plasma.par")) << label.text().toStdString();
    EXPECT_EQ(label.toolTip(), other);
}
