// Help context numbers and F1.
#include "client/HelpContext.h"
#include "client/frmMain.h"
#include "client/frmODBC.h"
#include "client/frmPreferences.h"
#include "clientcore/forms/DesktopLauncher.h"
#include "params/forms/ParameterEditorPage.h"
#include "platform/MessageBox.h"
#include "platform/testsupport/PrivateDesktop.h"
#include "platform/testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <optional>

using namespace tavrel;

namespace {

// Stands in for the desktop opener: records every URL it is asked to open and reports `answer` as
// the result, so tests can check the address and also make the opener fail.
struct RecordingLauncher : DesktopLauncher {
    QList<QUrl> opened;
    bool answer = true;
    bool openUrl(const QUrl& url) override {
        opened.append(url);
        return answer;
    }
};

// Every number the windows give themselves and their named children.
QList<QPair<QString, int>> assigned(QWidget* window) {
    // The window's own number comes first, then each descendant found by the recursive
    // findChildren that carries the property; children without it are left out.
    QList<QPair<QString, int>> ids;
    // Must come before the reads below, which only see numbers once this call has set
    // kHelpContextProperty on the window and its children.
    setHelpContextIds(window);
    ids.append({window->objectName(), window->property(kHelpContextProperty).toInt()});
    for (QObject* o : window->findChildren<QObject*>())
        if (o->property(kHelpContextProperty).isValid()) ids.append({o->objectName(), o->property(kHelpContextProperty).toInt()});
    return ids;
}

}  // namespace

// Controls of arrays are named with their index in parentheses, as "mnuRecentFile(3)"; a control
// without a number and a window outside the help set ("frmSplash") both give 0.
TEST(HelpContext, NumbersAreThoseOfTheHelpPages) {
    const struct {
        const char* window;
        const char* control;
        int id;
    } table[] = {
        {"frmMain", "cboParamCHARGE", 4097},     {"frmMain", "cboParamPFA", 4104},
        {"frmMain", "cmdStatusCancel", 4144},    {"frmMain", "mnuRecentFile(3)", 4216},
        {"frmMain", "optTaskSched(2)", 4227},    {"frmMain", "optParamMASS(1)", 4217},
        {"frmMain", "chkParamERRORTOLERANT", 4358}, {"frmPreferences", "optProtocol(0)", 24584},
        {"frmPreferences", "txtSorvexPassword", 24611}, {"frmPreferences", "txtWebPassword", 24612},
        {"frmODBC", "lstODBC", 16386},           {"frmMain", "lblNothing", 0},
        {"frmSplash", "lblMessage", 0},
    };
    for (const auto& row : table) EXPECT_EQ(helpContextId(row.window, row.control), row.id) << row.control;
}

// For each window the base comes from helpWindows by objectName, and every number must satisfy
// base <= id < base + 4096 with an offset that, written in hex, has only decimal digits: an offset
// of 25 is 0x19 and passes, 26 is 0x1a and fails.
TEST(HelpContext, EveryNumberStaysInItsBlockWithoutTheDigitsAToF) {
    frmMain main;
    frmPreferences prefs;
    frmODBC odbc;
    for (QWidget* w : std::initializer_list<QWidget*>{&main, &prefs, &odbc}) {
        int base = 0;
        for (const HelpWindow& hw : helpWindows())
            if (w->objectName() == QLatin1String(hw.window)) base = hw.base;
        // Still 0 only when no helpWindows entry matches the window's objectName.
        ASSERT_NE(base, 0);
        const auto ids = assigned(w);
        // Guards against setHelpContextIds numbering almost nothing: the ODBC dialog must give
        // more than 2 numbers, the other two windows more than 20.
        EXPECT_GT(ids.size(), w == &odbc ? 2 : 20) << w->objectName().toStdString();
        for (const auto& [name, id] : ids) {
            EXPECT_GE(id, base) << name.toStdString();
            EXPECT_LT(id, base + 4096) << name.toStdString();
            EXPECT_FALSE(QString::number(id - base, 16).contains(QRegularExpression("[a-f]"))) << name.toStdString();
        }
    }
    // F1 on either mass button opens the mass topic, not the window's.
    for (QRadioButton* mass : main.pageParameterEditor->optParamMASS)
        EXPECT_EQ(mass->property(kHelpContextProperty).toInt(), 4217) << mass->objectName().toStdString();
    // Both search-server password and user-name fields open one topic.
    EXPECT_EQ(prefs.txtSorvexPassword->property(kHelpContextProperty), prefs.txtSorvexUserName->property(kHelpContextProperty));
}

// Each window's page is client/help/<objectName>.html in the source tree, and each number must
// appear there as an element id.
TEST(HelpContext, EachNumberHasItsAnchorInThePages) {
    const QString folder = QStringLiteral(TAVREL_SOURCE_DIR) + "/client/help/";
    frmMain main;
    frmPreferences prefs;
    frmODBC odbc;
    for (QWidget* w : std::initializer_list<QWidget*>{&main, &prefs, &odbc}) {
        // readFile gives an empty page when the file is missing, which fails here before any
        // anchor is checked.
        const QString page = QString::fromUtf8(testsupport::readFile(folder + w->objectName() + ".html"));
        ASSERT_FALSE(page.isEmpty()) << w->objectName().toStdString();
        for (const auto& [name, id] : assigned(w))
            EXPECT_TRUE(page.contains(QStringLiteral("id=\"%1\"").arg(id))) << name.toStdString() << " " << id;
    }
    EXPECT_TRUE(QFileInfo::exists(folder + "index.html"));
}

TEST(HelpContext, F1OpensThePageOfTheFocusedControl) {
    RecordingLauncher launcher;
    DesktopLauncher* previous = setDesktopLauncher(&launcher);
    HelpKeyFilter filter;
    // The filter on the whole application is what turns F1 into a help request.
    qApp->installEventFilter(&filter);
    {
        frmPreferences dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Selects the tab holding the password field before focusing it.
        dialog.tabPreferences->setCurrentIndex(4);
        dialog.txtSorvexPassword->setFocus();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(dialog.txtSorvexPassword, &f1);
    }
    // Uninstalled before the asserts below, since a failing ASSERT returns and would otherwise
    // leave the filter and the recording launcher in place for later tests.
    qApp->removeEventFilter(&filter);
    setDesktopLauncher(previous);
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0].fileName(), "frmPreferences.html");
    // 24611 is the password field's own number from the table above, not the dialog's.
    EXPECT_EQ(launcher.opened[0].fragment(), "24611");
    EXPECT_TRUE(launcher.opened[0].isLocalFile());
}

// Help goes the way results go: the desktop's opener, else the user's own
// browser association, else the message that shows the address and what to install.
TEST(HelpContext, HelpOpensAsResultsDoAndWithoutABrowserSaysTheSame) {
    testsupport::TempHome home;
    testsupport::PrivateDesktop desktop;
    RecordingLauncher launcher;
    // The opener fails, so showHelpTopic has to try the user's browser association next.
    launcher.answer = false;
    DesktopLauncher* previous = setDesktopLauncher(&launcher);
    struct Boxes : platform::MessageBoxHandler {
        QStringList texts;
        int show(const QString& text, int, const QString&) override { return texts.append(text), platform::vbOK; }
    } boxes;
    // Optional so the handler can be uninstalled before the browser is waited on.
    std::optional<platform::MessageBoxHandlerGuard> installed{std::in_place, &boxes};
    const QUrl topic = helpTopicUrl(4164);
    // The private desktop has no browser yet, so both ways fail and the single box is shown.
    EXPECT_FALSE(showHelpTopic(topic));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("No program for web pages was found")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("\n" + topic.toString() + "\n")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("frmMain.html#4164"));
    EXPECT_TRUE(boxes.texts[0].contains("a web browser (for example firefox-esr)"));

    const QString opened = home.file("opened.txt");
    const QString browser = home.file("browser.sh");
    // Acts as a browser that writes the URL it was given into opened.txt.
    testsupport::writeFile(browser, ("#!/bin/sh\necho \"$1\" > '" + opened + "'\n").toUtf8());
    QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // "%u" in the entry is where the URL is passed to the script.
    desktop.entry("browser.desktop", browser.toUtf8() + " %u");
    desktop.browser("browser.desktop");
    // The launcher still fails; success here comes from the association set just above.
    EXPECT_TRUE(showHelpTopic(topic));
    installed.reset();
    setDesktopLauncher(previous);
    // The browser runs on its own, so the test polls up to 20 s for the newline that echo writes
    // last.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(opened).endsWith('\n'); }, 20000));
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(opened)).trimmed(), topic.toString());
    // Still one box: the successful open added none.
    EXPECT_EQ(boxes.texts.size(), 1);
}
