// The client's smaller pieces: Save's field checks, the window placement,
// the launchers, the About window and the connection information.
#include "ClientFixture.h"

#include "client/ConnectionInfo.h"
#include "client/Launchers.h"
#include "client/PreferencesChecks.h"
#include "client/WindowPlacement.h"
#include "client/frmSplash.h"
#include "clientcore/forms/DesktopLauncher.h"
#include "platform/RegistryApi.h"
#include "platform/ShellAssoc.h"
#include "platform/testsupport/PrivateDesktop.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QKeyEvent>
#include <QUrl>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tavrel;

// Each case gives the text and the value wanted from each width, with nullopt meaning the text is
// refused. Halves round to the even neighbour, so "20.5" gives 20 and "21.5" gives 22, and
// "86400.5" gives 86400. That is too big for the 16-bit check, whose limit is 32767, so "32768"
// passes only the 32-bit one. Surrounding spaces are ignored, so " 15 " gives 15. Letters, the
// empty text and "1e12" give no value at either width.
TEST(PreferencesChecks, NumbersRoundHalfToEvenAndMustFitTheirType) {
    const struct {
        const char* text;
        std::optional<qint32> as16, as32;
    } cases[] = {
        {"86400.5", std::nullopt, 86400}, {"20.5", 20, 20},     {"21.5", 22, 22},  {" 15 ", 15, 15},
        {"-3", -3, -3},                   {"32767", 32767, 32767}, {"32768", std::nullopt, 32768},
        {"abc", std::nullopt, std::nullopt}, {"", std::nullopt, std::nullopt}, {"1e12", std::nullopt, std::nullopt},
    };
    // Both widths are checked for every case, and the text is streamed so that a failure names its
    // input.
    for (const auto& c : cases) {
        EXPECT_EQ(wholeNumber16(c.text), c.as16) << c.text;
        EXPECT_EQ(wholeNumber32(c.text), c.as32) << c.text;
    }
}

TEST(PreferencesChecks, AddressesExtractorsAndRestart) {
    EXPECT_TRUE(isFullUrl("http://srv/cgi/x"));
    EXPECT_TRUE(isFullUrl("https://srv/cgi/"));
    EXPECT_FALSE(isFullUrl("HTTP://srv/cgi/x"));
    EXPECT_FALSE(isFullUrl("http://srv/cg"));  // 14 characters
    EXPECT_FALSE(isFullUrl("ftp://server/cgi/"));
    // A slash is added only when the address lacks one, so a second call leaves the result
    // unchanged.
    EXPECT_EQ(withTrailingSlash("http://srv/cgi"), "http://srv/cgi/");
    EXPECT_EQ(withTrailingSlash("http://srv/cgi/"), "http://srv/cgi/");
    // The empty text is accepted, as are a bare name, a run of digits, and paths ending in lcq_dta
    // or extract_msn. Case is ignored, and ".exe" or "_com" may follow the name, on either path
    // style.
    for (const char* ok : {"", "lcq_dta", "1234567890", "/opt/x/extract_msn", "C:\\Xcalibur\\EXTRACT_MSN.EXE",
                           "/opt/lcq/LCQ_DTA.exe", "/opt/x/extract_msn_com"})
        EXPECT_TRUE(isExtractorPath(ok)) << ok;
    // A path whose file name merely contains extract_msn, with a prefix or another suffix, is
    // refused, as is any other program name.
    for (const char* bad : {"/opt/x/converter", "/opt/x/not_extract_msn.sh"}) EXPECT_FALSE(isExtractorPath(bad)) << bad;

    // preferencesChanged compares the stored table with the new one. A differing value or an added
    // key (even with an empty value) means a restart, while an empty stored table never does.
    const common::RegValueTable a = {{"BaseUrl", "x"}, {"TimeOut", "20"}};
    EXPECT_FALSE(preferencesChanged({}, a));  // nothing stored before: no restart
    EXPECT_FALSE(preferencesChanged(a, a));
    EXPECT_TRUE(preferencesChanged(a, {{"BaseUrl", "x"}, {"TimeOut", "21"}}));
    EXPECT_TRUE(preferencesChanged(a, {{"BaseUrl", "x"}, {"TimeOut", "20"}, {"Proxy", ""}}));
}

// A stored rectangle is kept only when it lies wholly on one screen; otherwise the given size is
// centred on the first screen. For 800x600 on 1280x1024 that is (1280-800)/2 = 240 and
// (1024-600)/2 = 212.
TEST(WindowPlacement, APlacementOffEveryScreenIsCentred) {
    // The second screen starts where the first ends, so a rectangle crossing x = 1280 lies wholly
    // on neither.
    const QList<QRect> screens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    const QSize size(800, 600);
    const QRect centred(240, 212, 800, 600);
    const struct {
        std::optional<QRect> stored;
        QRect expected;
    } cases[] = {
        {QRect(10, 20, 700, 500), QRect(10, 20, 700, 500)},
        {QRect(1400, 100, 900, 700), QRect(1400, 100, 900, 700)},  // on the second screen
        {QRect(-5, 20, 700, 500), centred},
        {QRect(10, -1, 700, 500), centred},
        {QRect(700, 20, 700, 500), centred},  // across the edge of the first screen, on neither
        {QRect(10, 600, 700, 500), centred},
        {std::nullopt, centred},
    };
    for (const auto& c : cases) EXPECT_EQ(placementToApply(c.stored, size, screens), c.expected);
}

class Placement : public ClientFixture {};

// Sizes are stored in twips, at 15 per pixel, so a width of 700 is written as 10500.
// storedPlacement converts back to pixels, which is why size and position compare in pixels.
TEST_F(Placement, IsKeptInTwipsOnlyInTheNormalState) {
    QWidget window;
    window.resize(700, 500);
    window.move(40, 30);
    window.show();
    savePlacement(&window);
    EXPECT_EQ(common::modGlobal_GetSetting("", common::PreferencesSection, "FormWidth").toString(), "10500");
    const std::optional<QRect> stored = storedPlacement();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), QSize(700, 500));
    EXPECT_EQ(stored->topLeft(), window.pos());

    window.showMaximized();
    // The state is also set directly, so the check below does not hang on whether the window
    // system acts on showMaximized.
    window.setWindowState(Qt::WindowMaximized);
    // A preset width that a maximized save must leave alone: savePlacement writes nothing outside
    // the normal state.
    saveSetting("FormWidth", "9000");
    savePlacement(&window);
    EXPECT_EQ(common::modGlobal_GetSetting("", common::PreferencesSection, "FormWidth").toString(), "9000");

    // A left edge that is not a number makes the whole stored placement absent, and
    // placementToApply then centres the window.
    saveSetting("FormLeft", "far left");
    EXPECT_FALSE(storedPlacement());  // not a number: the window is centred
}

class Launchers : public ClientFixture {};

// The desktop refuses what it is asked to open; the fallbacks are what is left.
struct RefusingDesktop : DesktopLauncher {
    QList<QUrl> asked;
    // The comma operator records the address, then reports failure, so every launch moves on to
    // the fallbacks.
    bool openUrl(const QUrl& url) override { return asked.append(url), false; }
};

// Writes the extension's program under the file-association key in the HKLM tree. An empty program
// means nothing opens that extension. ASSERT here returns only from this helper, not from the
// test.
void associate(const QString& extension, const QString& program) {
    platform::RegKeyHandle key;
    ASSERT_EQ(platform::RegCreateKeyEx(platform::HKEY_LOCAL_MACHINE, platform::kFileAssociationsKey, 0,
                                       platform::KEY_ALL_ACCESS, key.out()),
              platform::ERROR_SUCCESS);
    // The UTF-8 text is given a terminating NUL, as REG_SZ data carries one.
    ASSERT_EQ(platform::RegSetValueEx(key.get(), extension, platform::REG_SZ, program.toUtf8().append('\0')),
              platform::ERROR_SUCCESS);
}

TEST_F(Launchers, WithoutAnyProgramTheWarningShowsTheAddressAndWhatToInstall) {
    RefusingDesktop desktop;
    DesktopLauncher* previous = setDesktopLauncher(&desktop);
    associate(".html", "");  // nothing opens web pages here
    associate(".rov", "");
    const QString url = "http://srv/cgi/master_results.pl?file=F1";
    const QString project = home.file("run.rov");
    testsupport::writeFile(project, "a project");
    // The three calls each leave one box. The browser case returns the no-association code, which
    // the text shows as 31.
    EXPECT_EQ(InvokeBrowser(url), platform::SE_ERR_NOASSOC);
    EXPECT_EQ(InvokeQuellmark(project), platform::SE_ERR_NOASSOC);
    // A missing project is reported as file-not-found, which the text shows as error code 2,
    // rather than as a missing association.
    EXPECT_EQ(InvokeQuellmark(home.file("missing.rov")), platform::SE_ERR_FNF);
    setDesktopLauncher(previous);
    ASSERT_EQ(boxes.texts.size(), 3);
    // Words first, naming what is missing; the number last.
    EXPECT_TRUE(boxes.texts[0].startsWith("No program for web pages was found to open this address"))
        << qPrintable(boxes.texts[0]);
    EXPECT_TRUE(boxes.texts[0].endsWith("(No association found between *.html and a web browser, error code 31)"))
        << qPrintable(boxes.texts[0]);
    EXPECT_TRUE(boxes.texts[0].contains("\n" + url + "\n")) << qPrintable(boxes.texts[0]);
    // xdg-utils is asked for only where it is missing.
    EXPECT_EQ(boxes.texts[0].contains("Install xdg-utils"), QStandardPaths::findExecutable("xdg-open").isEmpty())
        << qPrintable(boxes.texts[0]);
    EXPECT_TRUE(boxes.texts[1].startsWith("Cannot launch Sorvex Quellmark (error code 31): no program opens \".rov\""))
        << qPrintable(boxes.texts[1]);
    EXPECT_EQ(boxes.texts[2], "Cannot launch Sorvex Quellmark (error code 2): the project file " +
                                  home.file("missing.rov") + " is not there");
    // A project is never handed to the desktop's opener.
    ASSERT_EQ(desktop.asked.size(), 1);
    EXPECT_EQ(desktop.asked[0].toString(), url);
}

// Each associated program appends its first argument to a record file. Each launch is awaited
// before the next, so the two lines must appear in call order.
TEST_F(Launchers, TheAssociatedProgramsAreStartedWhenTheDesktopCannotOpen) {
    // One recording program stands for the browser and for Quellmark.
    const QString program = home.file("opener.sh");
    const QString record = home.file("opened.txt");
    testsupport::writeFile(program, ("#!/bin/sh\necho \"$1\" >> '" + record + "'\n").toUtf8());
    // Owner-only execute rights; the script must be runnable for the fallback to start it.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    associate(".html", program);
    associate(".rov", program);
    const QString project = home.file("run.rov");
    testsupport::writeFile(project, "a project");
    RefusingDesktop desktop;
    DesktopLauncher* previous = setDesktopLauncher(&desktop);
    const QString url = "http://srv/cgi/master_results.pl?file=F1";
    // A result above 32 is the success range of the ShellExecute-style codes these calls return.
    EXPECT_GT(InvokeBrowser(url), 32);
    // Programs start asynchronously, so the test polls the line count rather than reading at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(record).count('\n') == 1; }, 20000));
    EXPECT_GT(InvokeQuellmark(project), 32);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(record).count('\n') == 2; }, 20000));
    setDesktopLauncher(previous);
    EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.texts.join('\n'));
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(record)), url + "\n" + project + "\n");
}

// A lab's settings are written by every member: a program one of them named
// there never runs for another; the user's own desktop association does.
TEST_F(Launchers, AProgramInSettingsOthersMayWriteNeverRunsTheUsersDesktopDoes) {
    // PrivateDesktop gives the test its own desktop configuration, so the user's real settings
    // neither leak in nor change.
    testsupport::PrivateDesktop desktop;
    const auto recorder = [&](const QString& name) {
        const QString program = home.file(name + ".sh");
        testsupport::writeFile(program, ("#!/bin/sh\necho \"$1\" >> '" + home.file(name + ".txt") + "'\n").toUtf8());
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return program;
    };
    associate(".html", recorder("planted"));
    associate(".rov", recorder("planted"));
    const QString project = home.file("run.rov");
    testsupport::writeFile(project, "a project");
    // Makes the program folder writable by every account, which turns the associations stored
    // there into ones others may have written.
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    RefusingDesktop refusing;
    DesktopLauncher* previous = setDesktopLauncher(&refusing);
    const QString url = "http://srv/cgi/master_results.pl?file=F1";
    // Both launches refuse the planted program, even though it is associated and executable.
    EXPECT_EQ(InvokeBrowser(url), platform::SE_ERR_NOASSOC);
    EXPECT_EQ(InvokeQuellmark(project), platform::SE_ERR_NOASSOC);
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[0].contains("\n" + url + "\n")) << qPrintable(boxes.texts[0]);

    // The user's own desktop entry, with %u taking the address, is the one path still allowed to
    // open it.
    desktop.entry("browser.desktop", recorder("browser").toUtf8() + " %u");
    desktop.browser("browser.desktop");
    EXPECT_GT(InvokeBrowser(url), 32);
    setDesktopLauncher(previous);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(home.file("browser.txt")).endsWith('\n'); }, 20000));
    EXPECT_EQ(testsupport::readFile(home.file("browser.txt")), (url + "\n").toUtf8());
    // The planted program never ran for either call.
    EXPECT_FALSE(QFile::exists(home.file("planted.txt")));
    // Restores owner-only permissions on the folder.
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The desktop's own launcher on a desktop with xdg-utils (stand-ins that
// record what they were asked) but no browser: the opener would start and
// open nothing, so it is not asked; the address is shown with why. A
// Quellmark project never goes to the opener, which would open the text
// file in a terminal editor, only to the program ".rov" files open with.
TEST_F(Launchers, WithXdgUtilsButNoBrowserTheAddressIsShownWithWhyAndAProjectNeverGoesToAnEditor) {
    testsupport::PrivateDesktop desktop;
    // BROWSER is unset for the test, so only the desktop's own handlers can name a browser.
    testsupport::EnvGuard noBrowser{"BROWSER", std::nullopt};
    const QString bin = home.file("bin");
    QDir().mkpath(bin);
    const QString asked = home.file("xdg-open.txt");
    const auto script = [&](const QString& name, const QByteArray& body) {
        testsupport::writeFile(bin + "/" + name, "#!/bin/sh\n" + body);
        QFile::setPermissions(bin + "/" + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    script("xdg-open", "echo \"$1\" >> '" + asked.toUtf8() + "'\n");  // succeeds, as the real one starts
    // xdg-mime succeeds but prints nothing, so no handler is named through it.
    script("xdg-mime", "exit 0\n");                                    // names nothing
    testsupport::EnvGuard path{"PATH", QFile::encodeName(bin) + ":/usr/bin:/bin"};
    // Text files open in a terminal editor here.
    desktop.list("config/mimeapps.list", "[Default Applications]\ntext/plain=vim.desktop\ntext/html=vim.desktop\n");
    testsupport::writeFile(desktop.dir.filePath("data/applications/vim.desktop"),
                           "[Desktop Entry]\nType=Application\nExec=vim %F\nTerminal=true\n");
    associate(".html", "");
    const QString url = "http://srv/cgi/master_results.pl?file=F1";
    // A local help page with a fragment is checked too: it is also refused with a reason, and the
    // address is shown.
    const QString help = QUrl::fromLocalFile(home.file("help/frmMain.html")).toString() + "#4164";
    testsupport::writeFile(home.file("help/frmMain.html"), "<html></html>");
    const QString project = home.file("run.rov");
    testsupport::writeFile(project, "a project in text");

    EXPECT_EQ(InvokeBrowser(url), platform::SE_ERR_NOASSOC);
    EXPECT_EQ(InvokeBrowser(help), platform::SE_ERR_NOASSOC);
    EXPECT_EQ(InvokeQuellmark(project), platform::SE_ERR_NOASSOC);
    // One box per refused call; the opener is asked for none of them.
    ASSERT_EQ(boxes.texts.size(), 3) << qPrintable(boxes.all());
    EXPECT_TRUE(boxes.texts[0].contains("no program is set up on this desktop to open http addresses"))
        << qPrintable(boxes.texts[0]);
    EXPECT_TRUE(boxes.texts[0].contains("\n" + url + "\n")) << qPrintable(boxes.texts[0]);
    EXPECT_TRUE(boxes.texts[0].startsWith("No program for web pages")) << qPrintable(boxes.texts[0]);
    EXPECT_FALSE(boxes.texts[0].contains("Install xdg-utils")) << "it is there: " << qPrintable(boxes.texts[0]);
    EXPECT_TRUE(boxes.texts[1].contains("(vim.desktop) runs in a terminal")) << qPrintable(boxes.texts[1]);
    EXPECT_TRUE(boxes.texts[1].contains("\n" + help + "\n")) << qPrintable(boxes.texts[1]);
    // The project's box names the program to install instead of sending the file to the opener.
    EXPECT_TRUE(boxes.texts[2].contains("SorvexQuellmark.exe")) << qPrintable(boxes.texts[2]);
    EXPECT_FALSE(QFile::exists(asked)) << testsupport::readFile(asked).toStdString();

    // A browser set up for web addresses: the opener is asked, and says nothing.
    const QString quellmark = home.file("quellmark.sh");
    testsupport::writeFile(quellmark, ("#!/bin/sh\necho \"$1\" >> '" + home.file("quellmark.txt") + "'\n").toUtf8());
    QFile::setPermissions(quellmark, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    desktop.entry("browser.desktop", quellmark.toUtf8() + " %u");
    desktop.list("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=browser.desktop\n"
                                         "text/plain=vim.desktop\n");
    // The project goes to the program associated with ".rov", the same recorder script, never to
    // xdg-open.
    associate(".rov", quellmark);
    boxes.texts.clear();
    EXPECT_GT(InvokeBrowser(url), 32);
    EXPECT_GT(InvokeQuellmark(project), 32);
    EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.all());
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(asked).endsWith('\n'); }, 20000));
    // Exactly one line: the address, and no project path.
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(asked)), url + "\n") << "the project never went to the opener";
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(home.file("quellmark.txt")).endsWith('\n'); },
                                       20000));
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(home.file("quellmark.txt"))), project + "\n");
}

TEST(Splash, ShowsTheVersionAndAnyKeyClosesIt) {
    // versionText joins the three numbers with dots after "Version ".
    EXPECT_EQ(frmSplash::versionText(2, 4, 0), "Version 2.4.0");
    frmSplash about;
    EXPECT_EQ(about.lblMessage->text(), " ");
    EXPECT_TRUE(about.lblVersion->text().startsWith("Version "));
    EXPECT_FALSE(about.lblMaker->text().isEmpty());
    // The window is shown again before each key, since every key press hides it.
    for (int key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Escape}) {
        about.show();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&about, &press);
        EXPECT_FALSE(about.isVisible()) << key;
    }
    about.show();
    // A left press on the version label hides the window as well.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(about.lblVersion, &click);
    EXPECT_FALSE(about.isVisible());
}

TEST(ConnectionInfo, NeverListsAUserOrAPassword) {
    // A closed connection still gives lines; the first holds the ADO version.
    platform::AdoConnection none;  // closed: the lines come from nothing but the version
    const auto closed = connectionInfoLines(none);
    ASSERT_FALSE(closed.isEmpty());
    EXPECT_TRUE(closed[0].text.startsWith("ADO Version: "));

    testsupport::TempHome home;
    const QString file = home.file("t.mdb");
    platform::AdoConnection::createDatabase("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file);
    platform::AdoConnection c;
    // The connection string carries a user and a password, so the checks below can see whether
    // either text leaks into the listed lines.
    c.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";User ID=admin;Password=hunter2;Mode=Read|Write");
    QStringList listed, counted;
    for (const ConnectionInfoLine& line : connectionInfoLines(c)) {
        counted.append(line.text);
        // Lines not marked as listed are kept out of the visible list, but they are still
        // returned.
        if (line.listed) listed.append(line.text);
    }
    EXPECT_TRUE(listed.contains("Data Source: " + file));
    EXPECT_TRUE(listed.contains("Mode: Read|Write"));
    EXPECT_FALSE(listed.join('\n').contains("hunter2"));
    EXPECT_FALSE(listed.join('\n').contains("admin"));
    EXPECT_GT(counted.size(), listed.size());  // the hidden lines still count for the width
}
