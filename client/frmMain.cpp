#include "client/frmMain.h"

#include "client/HelpContext.h"
#include "client/ResultAutoPrint.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/ClientHttpGet.h"
#include "clientcore/HandlerGuard.h"
#include "clientcore/ServiceWakeUp.h"
#include "common/CommandLineArgs.h"
#include "common/ServiceCommands.h"
#include "platform/InetWait.h"
#include "platform/RegistryHive.h"
#include "status/AutoPrintQueue.h"
#include "status/ServiceAdvice.h"
#include "clientcore/TaskDatabase.h"
#include "clientcore/forms/FormLayout.h"
#include "clientcore/forms/WindowIcons.h"
#include "params/forms/ParameterEditorPage.h"
#include "status/forms/EventLogPage.h"
#include "status/forms/StatusPage.h"
#include "taskeditor/forms/TaskEditorPage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace common::preferencevalues;

namespace tavrel {

namespace {

constexpr int kMinWidthTwips = 10000;
constexpr int kMinHeightTwips = 7800;
constexpr int kUnloadByUser = 0;  // the close box, the system menu, File Exit

}  // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Sorvex Tavrel"));
    common::modGlobal_SetWindowIcons(this, QStringLiteral("AAA"), false);

    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    pageStatus = new StatusPage(tabMain);
    pageEventLog = new EventLogPage(tabMain);
    pageTaskEditor = new TaskEditorPage(tabMain);
    pageParameterEditor = new ParameterEditorPage(tabMain);
    tabMain->addTab(pageStatus, QStringLiteral("&Status"));
    tabMain->addTab(pageEventLog, QStringLiteral("E&vent Log"));
    tabMain->addTab(pageTaskEditor, QStringLiteral("&Task Editor"));
    tabMain->addTab(pageParameterEditor, QStringLiteral("&Parameter Editor"));
    // Below the tabs, the width of the window: what became of a command given
    // while the task database was out of reach, said whole whichever tab is up.
    auto* centre = new QWidget(this);
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(tabMain, 1);
    lblCommandFate = new QLabel(centre);
    lblCommandFate->setObjectName(QStringLiteral("lblCommandFate"));
    lblCommandFate->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblCommandFate->setWordWrap(true);
    lblCommandFate->setContentsMargins(6, 2, 6, 2);
    centreLayout->addWidget(lblCommandFate);
    setCentralWidget(centre);
    WebBrowser = new ResultAutoPrinter(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // The service's line names the command that starts it (or the one to pass
    // on to an administrator): shown whole, wrapped under the tabs, and
    // selectable, so it can be copied as it stands.
    lblServiceState = new QLabel(centre);
    lblServiceState->setObjectName(QStringLiteral("lblServiceState"));
    lblServiceState->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblServiceState->setWordWrap(true);
    lblServiceState->setContentsMargins(6, 2, 6, 2);
    lblServiceState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    centreLayout->insertWidget(centreLayout->indexOf(lblCommandFate), lblServiceState);
    lblTaskDbState = new QLabel(this);
    lblTaskDbState->setObjectName(QStringLiteral("lblTaskDbState"));
    lblTaskDbState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Short, and never cut: which database and why are in its tool tip.
    statusBar()->addWidget(lblTaskDbState);
    lblServerState = new QLabel(this);
    lblServerState->setObjectName(QStringLiteral("lblServerState"));
    lblServerState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long line is cut rather than widening the window; its tool tip has it whole.
    lblServerState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(lblServerState, 1);
    lblSettingsState = new QLabel(this);
    lblSettingsState->setObjectName(QStringLiteral("lblSettingsState"));
    lblSettingsState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblSettingsState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(lblSettingsState, 1);
    for (QLabel* line : {lblServiceState, lblServerState, lblTaskDbState, lblCommandFate, lblSettingsState})
        line->setVisible(false);
    settingsSaves_.onChange = [this](const QString& problem) { showSettingsState(problem); };

    // The pages lay themselves out and stretch with the window; below this the
    // parameter and task editors no longer have room for their controls.
    setMinimumTwips(this, kMinWidthTwips, kMinHeightTwips);

    tmrRefresh.setObjectName(QStringLiteral("tmrRefresh"));
    // tmrJob(0) ticks every 100 ms, but only while a dragged result rests in
    // a scroll band of the status tree.
    tmrJob[0].setInterval(100);
    connect(&tmrRefresh, &QTimer::timeout, this, [this] { refreshGuard_.run([this] { tmrRefresh_Timer(); }); });
    for (int i = 0; i < int(tmrJob.size()); ++i) {
        tmrJob[i].setObjectName(QStringLiteral("tmrJob(%1)").arg(i));
        connect(&tmrJob[i], &QTimer::timeout, this, [this, i] { jobGuard_.run([this, i] { tmrJob_Timer(i); }); });
    }

    buildMenus();
    connectPages();
    setTaskDbOutageView(this);
    // Off-line lasts until the server answers a request of the client's, or
    // the service says that it answers again.
    setServerAnswered(this, [this](const QString& url) {
        if (lblServerState->isVisible() && url.startsWith(BaseUrl)) setStatusLine(lblServerState, QString(), QString());
    });
    connect(pageEventLog, &EventLogPage::eventsRead, this,
            guarded(QStringLiteral("ServerAnswersAgain"), [this](const QStringList& lines) {
                if (!lblServerState->isVisible()) return;
                for (const QString& line : lines)
                    if (serviceSaysServerAnswers(line, BaseUrl)) {
                        setStatusLine(lblServerState, QString(), QString());
                        return;
                    }
            }));
    tabMain->setCurrentIndex(TabStatus);
    setHelpContextIds(this);
}

frmMain::~frmMain() {
    removeTaskDbOutageView(this);
    setServerAnswered(this, {});
    // A window destroyed without being closed still ends its timers before its pages go.
    tmrRefresh.stop();
    for (QTimer& t : tmrJob) t.stop();
}

void frmMain::connectPages() {
    // Clone: a fresh editor, the stored task loaded into it, its tab shown.
    connect(pageStatus, &StatusPage::cloneTaskRequested, this,
            guarded(QStringLiteral("cmdStatusClone_Click"), [this](long taskUid) {
                frmMain_ResetTaskEditor();
                frmMain_LoadTaskIntoEditor(taskUid);
                tabMain->setCurrentIndex(TabTaskEditor);
            }));
    // The refresh reads the event log's new lines after the tree.
    connect(pageStatus, &StatusPage::eventLogDue, pageEventLog,
            guarded(QStringLiteral("RefreshEvents"), [page = pageEventLog] { page->RefreshEvents(); }));
    connect(pageStatus, &StatusPage::autoScrollTimerWanted, this,
            guarded(QStringLiteral("autoScrollTimerWanted"), [this](bool on) {
                if (on) tmrJob[0].start();
                else tmrJob[0].stop();
            }));
    connect(tabMain, &QTabWidget::currentChanged, this,
            guarded(QStringLiteral("tabMain_Click"), [this](int tab) { pageStatus->tabMain_Click(tab == TabStatus); }));
    // File Print is offered on the Status tab with the root or a task selected; the page knows when.
    mnuFilePrint->setEnabled(pageStatus->printEnabled());
    connect(pageStatus, &StatusPage::printEnabledChanged, mnuFilePrint, &QAction::setEnabled);
    // A result page queued for printing is loaded into the auto-print browser, which prints it.
    // It is fetched beside the window; the refresh hands over another only when
    // the printer is free, and a page that could not be printed goes back to the queue.
    pageStatus->keepSettings = [this](const std::function<bool()>& save) { return settingsSaves_.save(save); };
    pageStatus->autoPrintReady = [this] { return WebBrowser->ready(); };
    pageStatus->autoPrintWanted = [this](qint32 resultNumber) { return WebBrowser->wants(resultNumber); };
    connect(pageStatus, &StatusPage::autoPrintRequested, this,
            guarded(QStringLiteral("WebBrowser_Navigate"),
                    [this](const QString& url, qint32 resultNumber) { WebBrowser->Navigate(url, resultNumber); }));
    connect(WebBrowser, &ResultAutoPrinter::notPrinted, this,
            guarded(QStringLiteral("WebBrowser_NavigateError"), [](qint32 resultNumber) {
                if (resultNumber > 0 && TaskDbConnection.isOpen()) requeueAutoPrint(TaskDbConnection, resultNumber);
            }));
    connect(pageStatus, &StatusPage::browserRequested, this,
            guarded(QStringLiteral("InvokeBrowser"), [this](const QString& url) { InvokeBrowser(url); }));
    connect(pageStatus, &StatusPage::quellmarkRequested, this,
            guarded(QStringLiteral("InvokeQuellmark"), [this](const QString& project) { InvokeQuellmark(project); }));
    // Run: the new task joins the status tree, whose tab comes forward.
    connect(pageTaskEditor, &TaskEditorPage::taskCreated, this,
            guarded(QStringLiteral("cmdTaskRun_Click"), [this](long taskUid) {
                pageStatus->ShowNewTask(taskUid);
                tabMain->setCurrentIndex(TabStatus);
            }));
    connect(pageTaskEditor, &TaskEditorPage::importOptionsRequested, this,
            guarded(QStringLiteral("cmdTaskOptions_Click"), [this](int filter) { frmMain_ShowImportOptions(filter); }));
    connect(pageParameterEditor, &ParameterEditorPage::recentFilesChanged, this,
            guarded(QStringLiteral("showRecentFiles"), [this](const QStringList& paths) { showRecentFiles(paths); }));
    connect(pageStatus, &StatusPage::taskDbStateChanged, this,
            guarded(QStringLiteral("showTaskDbState"), [this](const QString& state) { showTaskDbState(state); }));
    connect(pageStatus, &StatusPage::serviceStateChanged, this,
            guarded(QStringLiteral("showServiceState"),
                    [this](const ServiceStateVerdict& verdict) { showServiceState(verdict); }));
}

void frmMain::showServiceState(const ServiceStateVerdict& verdict) {
    serviceVerdict_ = verdict;
    if (verdict.working()) {
        // Nothing wrong with the service itself: what start-up had to say of
        // reaching it, if anything, or that the foreground service beside a
        // "-debug" client does not run (said once, until it runs).
        if (serviceNote_.isEmpty() && pageStatus->foregroundServiceMissing()) {
            const ServiceLine line =
                serviceLine(ServiceStateVerdict{ServiceCondition::NotRunning, QDateTime(), 0, false, QString()},
                            QDateTime::currentDateTime(), pageStatus->watchdog().trayProgram);
            setStatusLine(lblServiceState, line.text, line.toolTip);
            return;
        }
        setStatusLine(lblServiceState, serviceNote_, serviceNote_);
        return;
    }
    const ServiceLine line = serviceLine(verdict, QDateTime::currentDateTime(), pageStatus->watchdog().trayProgram);
    setStatusLine(lblServiceState, line.text, line.toolTip);
}

void frmMain::setServerOffline(const QString& text) { setStatusLine(lblServerState, text, text); }

void frmMain::setServiceNote(const QString& note) {
    serviceNote_ = note;
    showServiceState(serviceVerdict_);
}

void frmMain::showSettingsState(const QString& problem) {
    if (problem.isEmpty()) {
        setStatusLine(lblSettingsState, QString(), QString());
        return;
    }
    // What is lost and what to do come first: a long folder name is cut at
    // the window's edge, and the tool tip has it all.
    const QString folder = QFileInfo(platform::RegistryHive::defaultPath()).absolutePath();
    const QString text =
        problem.contains(QStringLiteral("No space left on device"))
            ? QStringLiteral("Disk full: window placement and column widths are not saved until space is freed on %1")
                  .arg(folder)
            : QStringLiteral("Window placement and column widths cannot be saved: %1").arg(problem);
    setStatusLine(lblSettingsState, text,
                  problem + QStringLiteral(".\nThey are saved as soon as the file can be written again."));
}

void frmMain::setStatusLine(QLabel* line, const QString& text, const QString& toolTip) {
    line->setText(text);
    line->setToolTip(toolTip);
    line->setVisible(!text.isEmpty());
}

bool frmMain::showTab(const QString& indexOrCaption) {
    bool isNumber = false;
    const int index = indexOrCaption.toInt(&isNumber);
    if (isNumber) {
        if (index < 0 || index >= tabMain->count()) return false;
        tabMain->setCurrentIndex(index);
        return true;
    }
    const QString wanted = QString(indexOrCaption).remove(QLatin1Char('&')).trimmed();
    for (int i = 0; i < tabMain->count(); ++i) {
        if (tabMain->tabText(i).remove(QLatin1Char('&')).compare(wanted, Qt::CaseInsensitive) == 0) {
            tabMain->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void frmMain::bringForward() {
    if (!startupCompleted_) {
        // The main window is shown only at the end of start-up; until then its dialog comes forward.
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->raise();
            w->activateWindow();
        }
        return;
    }
    // Clearing only the minimised state keeps a maximised window maximised.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    // Unless the close question answers, the window stays open: an error in it
    // must not throw away unsaved changes.
    bool cancel = true;
    guardHandler(QStringLiteral("Form_QueryUnload"), [&] { frmMain_Form_QueryUnload(cancel, kUnloadByUser); });
    if (cancel) {
        event->ignore();
        return;
    }
    frmMain_Form_Unload();
    event->accept();
}

void frmMain::tmrRefresh_Timer() {
    // A tick inside a request's wait (the window keeps serving its timers then)
    // is left for the next one: the refresh would otherwise start inside what
    // the user is waiting for, and its boxes would stop that wait.
    if (platform::requestWaiting()) return;
    frmMain_RefreshStatus();
}

void frmMain::tmrJob_Timer(int index) {
    if (index == 0) pageStatus->AutoScrollTick();
}

}  // namespace tavrel
