// The main window's menus: File (parameter-set commands, Print, Exit, recent
// files), Edit (clipboard, preferences, connection information, refresh) and
// Help. Each item's enabling is worked out when its menu opens and whenever
// the tab or the parameter set's state changes, so that shortcuts follow it.
#include "client/ClientProgramGlobals.h"
#include "client/ConnectionInfo.h"
#include "client/HelpContext.h"
#include "client/Reports.h"
#include "client/frmMain.h"
#include "client/frmODBC.h"
#include "client/frmPreferences.h"
#include "client/frmSplash.h"
#include "clientcore/TaskDatabase.h"
#include "params/forms/ParameterEditorPage.h"
#include "status/StatusNodes.h"
#include "status/forms/StatusPage.h"
#include "platform/Error.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>

namespace tavrel {

namespace {

// Adds a captioned action under an object name; the shortcut is set only when one is given, so the
// default empty sequence leaves the action without one.
QAction* item(QMenu* menu, const char* name, const QString& caption, QKeySequence shortcut = {}) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    return a;
}

}  // namespace

// The menus join the bar in the order they are built: File, Edit, Help. A tab change recomputes
// both File and Edit, while a change in the parameter set's changed flag recomputes only File,
// whose Save follows it.
void frmMain::buildMenus() {
    buildFileMenu();
    buildEditMenu();
    buildHelpMenu();
    connect(tabMain, &QTabWidget::currentChanged, this, guarded(QStringLiteral("tabMain_Click"), [this] {
                frmMain_mnuFile_Click();
                frmMain_mnuEdit_Click();
            }));
    connect(pageParameterEditor, &ParameterEditorPage::parameterSetChangedChanged, this,
            guarded(QStringLiteral("mnuFile_Click"), [this] { frmMain_mnuFile_Click(); }));
}

// New and Open go straight to the parameter editor page. Save goes through
// frmMain_mnuFileSave_Click, which checks the tab first. Exit calls close(), as the window's close
// box would.
void frmMain::buildFileMenu() {
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileNew = item(mnuFile, "mnuFileNew", QStringLiteral("&New ..."), QKeySequence::New);
    mnuFileOpen = item(mnuFile, "mnuFileOpen", QStringLiteral("&Open ..."), QKeySequence::Open);
    mnuFileSave = item(mnuFile, "mnuFileSave", QStringLiteral("&Save"), QKeySequence::Save);
    mnuFileSaveAs = item(mnuFile, "mnuFileSaveAs", QStringLiteral("Save &As ..."));
    mnuFile->addSeparator();
    mnuFilePrint = item(mnuFile, "mnuFilePrint", QStringLiteral("&Print"), QKeySequence::Print);
    mnuFile->addSeparator();
    mnuFileExit = item(mnuFile, "mnuFileExit", QStringLiteral("E&xit"));
    // Slot 0 is the separator above the recent paths, hidden until showRecentFiles has at least
    // one path; keeping it in the array makes the path slots start at 1.
    mnuRecentFile[0] = mnuFile->addSeparator();
    mnuRecentFile[0]->setObjectName(QStringLiteral("mnuRecentFile(0)"));
    mnuRecentFile[0]->setVisible(false);
    // Placeholder actions, hidden until showRecentFiles gives them a caption and a path; each
    // lambda captures its own index i, which is how a click finds its path again.
    for (int i = 1; i < int(mnuRecentFile.size()); ++i) {
        mnuRecentFile[i] = mnuFile->addAction(QStringLiteral("RecentFile%1").arg(i));
        mnuRecentFile[i]->setObjectName(QStringLiteral("mnuRecentFile(%1)").arg(i));
        mnuRecentFile[i]->setVisible(false);
        connect(mnuRecentFile[i], &QAction::triggered, this,
                guarded(QStringLiteral("mnuRecentFile_Click"), [this, i] { frmMain_mnuRecentFile_Click(i); }));
    }
    connect(mnuFile, &QMenu::aboutToShow, this, guarded(QStringLiteral("mnuFile_Click"), [this] { frmMain_mnuFile_Click(); }));
    connect(mnuFileNew, &QAction::triggered, this, guarded(QStringLiteral("mnuFileNew_Click"), [this] {
                pageParameterEditor->mnuFileNew_Click();
            }));
    connect(mnuFileOpen, &QAction::triggered, this, guarded(QStringLiteral("mnuFileOpen_Click"), [this] {
                pageParameterEditor->mnuFileOpen_Click();
            }));
    connect(mnuFileSave, &QAction::triggered, this,
            guarded(QStringLiteral("mnuFileSave_Click"), [this] { frmMain_mnuFileSave_Click(); }));
    connect(mnuFileSaveAs, &QAction::triggered, this,
            guarded(QStringLiteral("mnuFileSaveAs_Click"), [this] { frmMain_mnuFileSaveAs_Click(); }));
    connect(mnuFilePrint, &QAction::triggered, this,
            guarded(QStringLiteral("mnuFilePrint_Click"), [this] { frmMain_mnuFilePrint_Click(); }));
    connect(mnuFileExit, &QAction::triggered, this, guarded(QStringLiteral("mnuFileExit_Click"), [this] { close(); }));
}

// Preferences and ODBC Information each open a modal dialog, and Refresh runs
// frmMain_RefreshStatus.
void frmMain::buildEditMenu() {
    mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEditCut = item(mnuEdit, "mnuEditCut", QStringLiteral("Cu&t"), QKeySequence::Cut);
    mnuEditCopy = item(mnuEdit, "mnuEditCopy", QStringLiteral("&Copy"), QKeySequence::Copy);
    mnuEditPaste = item(mnuEdit, "mnuEditPaste", QStringLiteral("&Paste"), QKeySequence::Paste);
    mnuEditClear = item(mnuEdit, "mnuEditClear", QStringLiteral("Cle&ar"));
    mnuEdit->addSeparator();
    mnuEditPreferences = item(mnuEdit, "mnuEditPreferences", QStringLiteral("Pre&ferences"));
    mnuEditADO = item(mnuEdit, "mnuEditADO", QStringLiteral("&ODBC Information ..."));
    mnuEdit->addSeparator();
    // No shortcut: F5 belongs to the status page's Refresh button.
    mnuEditRefresh = item(mnuEdit, "mnuEditRefresh", QStringLiteral("&Refresh"));
    // The clipboard items have the text fields' own shortcuts; these act only from the menu.
    for (QAction* a : {mnuEditCut, mnuEditCopy, mnuEditPaste}) a->setShortcutContext(Qt::WidgetShortcut);
    connect(mnuEdit, &QMenu::aboutToShow, this, guarded(QStringLiteral("mnuEdit_Click"), [this] { frmMain_mnuEdit_Click(); }));
    connect(mnuEditCut, &QAction::triggered, this, guarded(QStringLiteral("mnuEditCut_Click"), [this] { frmMain_mnuEditCut_Click(); }));
    connect(mnuEditCopy, &QAction::triggered, this, guarded(QStringLiteral("mnuEditCopy_Click"), [this] { frmMain_mnuEditCopy_Click(); }));
    connect(mnuEditPaste, &QAction::triggered, this, guarded(QStringLiteral("mnuEditPaste_Click"), [this] { frmMain_mnuEditPaste_Click(); }));
    connect(mnuEditClear, &QAction::triggered, this, guarded(QStringLiteral("mnuEditClear_Click"), [this] { frmMain_mnuEditClear_Click(); }));
    connect(mnuEditPreferences, &QAction::triggered, this,
            guarded(QStringLiteral("mnuEditPreferences_Click"), [this] { frmMain_mnuEditPreferences_Click(); }));
    connect(mnuEditADO, &QAction::triggered, this, guarded(QStringLiteral("mnuEditADO_Click"), [this] { frmMain_mnuEditADO_Click(); }));
    connect(mnuEditRefresh, &QAction::triggered, this,
            guarded(QStringLiteral("mnuEditRefresh_Click"), [this] { frmMain_RefreshStatus(); }));
}

void frmMain::buildHelpMenu() {
    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpHelp = item(mnuHelp, "mnuHelpHelp", QStringLiteral("Sorvex Tavrel &Help ..."));
    mnuHelp->addSeparator();
    mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", QStringLiteral("&About ..."));
    connect(mnuHelpHelp, &QAction::triggered, this, guarded(QStringLiteral("mnuHelpHelp_Click"), [this] { frmMain_mnuHelpHelp_Click(); }));
    connect(mnuHelpAbout, &QAction::triggered, this, guarded(QStringLiteral("mnuHelpAbout_Click"), [this] { frmMain_mnuHelpAbout_Click(); }));
}

// Fills the slots from 1 in order: with two paths, slots 1 and 2 show paths[0] and paths[1], the
// later slots are hidden and the separator shows; with none, the separator hides too. Paths beyond
// the last slot are not shown, and hidden slots keep their old text and data.
void frmMain::showRecentFiles(const QStringList& paths) {
    for (int i = 1; i < int(mnuRecentFile.size()); ++i) {
        const bool used = i <= paths.size();
        if (used) {
            // The path itself opens; its "&" are shown, not taken as shortcut marks.
            mnuRecentFile[i]->setData(paths[i - 1]);
            // A path such as C:\R&D\a.par is captioned C:\R&&D\a.par, which the menu draws as
            // C:\R&D\a.par; the data keeps the path unchanged for the click.
            mnuRecentFile[i]->setText(QString(paths[i - 1]).replace(QLatin1Char('&'), QStringLiteral("&&")));
        }
        mnuRecentFile[i]->setVisible(used);
    }
    mnuRecentFile[0]->setVisible(!paths.isEmpty());
    // Newly shown slots take the current tab's enabling at once, not only at the next opening of
    // the menu.
    frmMain_mnuFile_Click();
}

// p is true only on the parameter editor tab. New, Open, Save As and the recent paths follow p,
// while Print and Exit are left as they are.
void frmMain::frmMain_mnuFile_Click() {
    const bool p = tabMain->currentIndex() == TabParameterEditor;
    for (QAction* a : {mnuFileNew, mnuFileOpen, mnuFileSave, mnuFileSaveAs}) a->setEnabled(p);
    for (int i = 1; i < int(mnuRecentFile.size()); ++i) mnuRecentFile[i]->setEnabled(p);
    // Save also needs unsaved changes. This line must come after the loop above, which would
    // otherwise leave Save enabled whenever p holds.
    mnuFileSave->setEnabled(p && pageParameterEditor->ParameterSetChanged());
    // Print is the status page's to enable (printEnabledChanged).
}

// Checks the tab itself, so a call made off the parameter editor tab does nothing, whatever Save's
// enabling.
void frmMain::frmMain_mnuFileSave_Click() {
    if (tabMain->currentIndex() != TabParameterEditor) return;
    pageParameterEditor->mnuFileSave_Click();
}

// No tab check of its own: it relies on Save As being disabled off the editor tab.
void frmMain::frmMain_mnuFileSaveAs_Click() { pageParameterEditor->mnuFileSaveAs_Click(); }

// Slot 0 is the separator, and indices past the array are ignored. The path comes from the
// action's data, not from its caption, whose & marks are doubled.
void frmMain::frmMain_mnuRecentFile_Click(int index) {
    if (index < 1 || index >= int(mnuRecentFile.size())) return;
    pageParameterEditor->mnuRecentFile_Click(mnuRecentFile[index]->data().toString());
}

void frmMain::frmMain_mnuFilePrint_Click() {
    // The report of what the status view shows: the tasks at the root, one task's results.
    const QString kind = pageStatus->statusViewKind();
    // Any view kind other than the root or a task prints nothing. Only a platform::Error is turned
    // into a message here; other exceptions leave this method.
    try {
        if (kind == RootNodeKey) {
            showReportPreview(buildTasksReport(TaskDbConnection), this);
        } else if (kind == QLatin1String("task")) {
            const NodeKeyParts node = splitNodeKey(pageStatus->selectedNodeKey());
            // A selection whose key does not split to kind task prints nothing, even in the task
            // view.
            if (node.kind != kind) return;
            showReportPreview(buildResultsReport(TaskDbConnection, nodeNumber(pageStatus->selectedNodeKey())), this);
        }
    } catch (const platform::Error& e) {
        // The message carries the error's number and description, and the window stays as it was.
        platform::MsgBox(QStringLiteral("The report cannot be made: ") + QString::number(e.number()) +
                         QStringLiteral(": ") + e.description());
    }
}

// Opens on page 0, Intranet, the first tab the dialog adds. When the dialog has set ExitRequested,
// the main window is closed after exec returns, as Exit would close it.
void frmMain::frmMain_mnuEditPreferences_Click() {
    frmPreferences dialog(this, &tmrRefresh);
    dialog.showPage(0);
    dialog.exec();
    if (ExitRequested) close();
}

// Only the lines marked listed go into the list, in the order connectionInfoLines gives them. The
// list is filled before exec, which blocks until the dialog closes.
void frmMain::frmMain_mnuEditADO_Click() {
    frmODBC dialog(this);
    for (const ConnectionInfoLine& line : connectionInfoLines(TaskDbConnection))
        if (line.listed) dialog.lstODBC->addItem(line.text);
    dialog.exec();
}

void frmMain::frmMain_mnuHelpHelp_Click() { showHelpTopic(helpIndexUrl()); }

// The splash form serves as the About box, shown modally.
void frmMain::frmMain_mnuHelpAbout_Click() {
    frmSplash about(this);
    about.exec();
}

}  // namespace tavrel
