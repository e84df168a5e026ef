/*
 * Tests two form helpers: a guard that disables tab navigation while it lives and puts back what
 * it found, and the conversion of twips to whole pixels used to size windows.
 */
#include "clientcore/forms/FormLayout.h"
#include "clientcore/forms/TabStripDisabled.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

// Built from a widget inside a tab page, the guard disables only the bar of that page's tab
// widget. It enables the bar again when it goes out of scope.
TEST(TabStripDisabled, DisablesTheStripOfThePagesTabWidget) {
    QTabWidget tabs;
    auto* page = new QWidget;
    auto* button = new QWidget(page);
    tabs.addTab(page, "&Task Editor");
    {
        tavrel::TabStripDisabled guard(button);
        EXPECT_FALSE(tabs.tabBar()->isEnabled());
        EXPECT_TRUE(page->isEnabled());  // the page's own controls stay usable
    }
    EXPECT_TRUE(tabs.tabBar()->isEnabled());

    // A strip that was disabled already stays so; a widget on no tab widget changes nothing.
    tabs.tabBar()->setEnabled(false);
    { tavrel::TabStripDisabled guard(page); }
    EXPECT_FALSE(tabs.tabBar()->isEnabled());
    QWidget loose;
    tavrel::TabStripDisabled guard(&loose);
}

TEST(TabStripDisabled, FromADialogLocksTheWholeTabWidgetAndGivesBackItsTab) {
    QTabWidget tabs;
    tabs.addTab(new QWidget, "&Status");
    tabs.addTab(new QWidget, "&Task Editor");
    tabs.setCurrentIndex(1);
    {
        // Built from the tab widget itself, the guard disables the whole widget and notes the
        // current tab. The inner guard puts tab 1 back when it ends, and the widget stays disabled
        // until the outer guard ends too.
        tavrel::TabStripDisabled outer(&tabs);
        EXPECT_FALSE(tabs.isEnabled());
        {
            tavrel::TabStripDisabled inner(&tabs);
            tabs.setCurrentIndex(0);  // moved under the dialog
        }
        EXPECT_FALSE(tabs.isEnabled());  // the outer guard still holds
        EXPECT_EQ(tabs.currentIndex(), 1);
    }
    EXPECT_TRUE(tabs.isEnabled());
    EXPECT_EQ(tabs.currentIndex(), 1);
    // A null tab widget is accepted and changes nothing.
    tavrel::TabStripDisabled none(static_cast<QTabWidget*>(nullptr));
}

TEST(FormLayout, TwipsBecomeWholePixelsNeverBelowTheTwips) {
    // Twips are divided by 15 and rounded up: 15 gives 1, 16 gives 2, 5000 gives 333.3 and so 334,
    // and 6135 gives exactly 409.
    struct Case {
        int twips, pixels;
    } cases[] = {{0, 0}, {15, 1}, {16, 2}, {5000, 334}, {6135, 409}, {7800, 520}, {8790, 586}, {10000, 667}};
    for (const Case& c : cases) EXPECT_EQ(tavrel::twipsToPixels(c.twips), c.pixels) << c.twips;

    QWidget window;
    window.resize(100, 100);
    // The window grows from 100 by 100 to its new minimum, 8790 and 6135 twips, which is 586 by
    // 409 pixels.
    tavrel::setMinimumTwips(&window, 8790, 6135);
    EXPECT_EQ(window.minimumSize(), QSize(586, 409));
    EXPECT_EQ(window.size(), QSize(586, 409));
}
