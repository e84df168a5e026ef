/*
 * Builds the five-page preferences dialog, fills every field with its default, then overwrites
 * each field with the value stored in the Preferences settings section. It also answers the page
 * buttons: restoring the default connection string, editing it in the connection prompt, and
 * browsing for the extractor program and the peak-list folder. DialogConnectionString holds the
 * full connection string while txtADOConnect shows it through shownConnectionString, so the two
 * are always set together. The rows read at load stay in SavedPreferences.
 */
#include "client/frmPreferences.h"

#include "client/ClientProgramGlobals.h"
#include "client/ConnectionStringBox.h"
#include "client/DataLinkDialog.h"
#include "client/PreferencesControls.h"
#include "client/CentreOnScreen.h"
#include "client/HelpContext.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/HandlerGuard.h"
#include "common/Password.h"
#include "common/PeakListFolders.h"
#include "common/Preferences.h"
#include "common/Settings.h"
#include "common/TaskDbConnection.h"
#include "common/TaskDbProblem.h"
#include "clientcore/FileDialogSeam.h"
#include "clientcore/forms/FolderBrowser.h"
#include "platform/Error.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace tavrel {

namespace {

// The default peak-list folder under ProgramFolder. It serves both as the default value and as the
// place browsing starts when the box is empty.
QString programFolderPeakListRoot() { return common::defaultPeakListRoot(ProgramFolder); }

}  // namespace

frmPreferences::frmPreferences(QWidget* owner, QTimer* refreshTimer) : QDialog(owner), refreshTimer_(refreshTimer) {
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("Sorvex Tavrel: Preferences"));
    setModal(true);

    tabPreferences = new QTabWidget(this);
    tabPreferences->setObjectName(QStringLiteral("tabPreferences"));
    // The page builders run before the handler table below, which reads cmdRestore, cmdADODialog,
    // cmdLCQPath and cmdPeakListRoot; this constructor sets none of those itself.
    tabPreferences->addTab(buildIntranetPage(), QStringLiteral("Intranet"));
    tabPreferences->addTab(buildImportFiltersPage(), QStringLiteral("&Data import filters"));
    tabPreferences->addTab(buildConnectionPage(), common::AdoConnectionPageTitle);
    tabPreferences->addTab(buildTimerPage(), QStringLiteral("Timer settings"));
    tabPreferences->addTab(buildAuthenticationPage(), QStringLiteral("Authentication"));

    cmdSave = namedButton(this, "cmdSave", QStringLiteral("Save"));
    cmdSave->setDefault(true);
    cmdCancel = namedButton(this, "cmdCancel", QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabPreferences, 1);
    layout->addLayout(buttons);

    const std::pair<QPushButton*, std::function<void()>> handlers[] = {
        {cmdSave, [this] { frmPreferences_cmdSave_Click(); }},
        {cmdCancel, [this] { frmPreferences_cmdCancel_Click(); }},
        {cmdRestore, [this] { frmPreferences_cmdRestore_Click(); }},
        {cmdADODialog, [this] { frmPreferences_cmdADODialog_Click(); }},
        {cmdLCQPath, [this] { frmPreferences_cmdLCQPath_Click(); }},
        {cmdPeakListRoot, [this] { frmPreferences_cmdPeakListRoot_Click(); }}};
    // Each handler is guarded under the button's object name plus _Click, e.g. cmdSave gives
    // cmdSave_Click, so every button needs its object name before this loop.
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, guarded(button->objectName() + QStringLiteral("_Click"), handler));

    setMinimumWidth(640);  // the five page captions side by side
    // Runs last, once every field it fills exists.
    frmPreferences_Form_Load();
}

void frmPreferences::showPage(int page) {
    // An index outside the tabs leaves the current page shown.
    if (page >= 0 && page < tabPreferences->count()) tabPreferences->setCurrentIndex(page);
}

// Every field gets a value here, so a name missing from the store shows its default. The
// access-type list is cleared before it is filled, so a second call does not repeat its entries.
void frmPreferences::putDefaults() {
    txtUrl->clear();
    txtTimeout->setText(QStringLiteral("3600"));
    cboAccessType->clear();
    cboAccessType->addItems(
        {QStringLiteral("Registry default"), QStringLiteral("Direct connection"), QStringLiteral("Proxy server")});
    cboAccessType->setCurrentIndex(0);
    txtProxy->clear();
    optProtocol[1]->setChecked(true);
    txtLcq->clear();
    txtPeakListRoot->setText(QDir::toNativeSeparators(programFolderPeakListRoot()));
    DialogConnectionString = DefaultConnectionString;
    txtADOConnect->setText(shownConnectionString(DialogConnectionString));
    txtTimerTick->setText(QStringLiteral("10"));
    txtNoDataDelay->setText(QStringLiteral("10"));
    txtLockedOutDelay->setText(QStringLiteral("60"));
    txtMonitorActionDelay->setText(QStringLiteral("60"));
    txtFollowerActionDelay->setText(QStringLiteral("60"));
    txtTaskCheckInterval->setText(QStringLiteral("15"));
    for (QLineEdit* e : {txtSorvexUserName, txtSorvexPassword, txtProxyUserName, txtProxyPassword, txtWebUserName,
                         txtWebPassword})
        e->clear();
}

QLineEdit* frmPreferences::textFieldOf(const QString& name) const {
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"BaseUrl", txtUrl},
        {"TimeOut", txtTimeout},
        {"Proxy", txtProxy},
        {"LcqPath", txtLcq},
        {"PeakListRoot", txtPeakListRoot},
        {"ADOConnect", txtADOConnect},
        {"TimerTick", txtTimerTick},
        {"NoDataDelay", txtNoDataDelay},
        {"LockedOutDelay", txtLockedOutDelay},
        {"MonitorActionDelay", txtMonitorActionDelay},
        {"FollowerActionDelay", txtFollowerActionDelay},
        {"TaskCheckInterval", txtTaskCheckInterval},
        {"SorvexUserName", txtSorvexUserName},
        {"SorvexPassword", txtSorvexPassword},
        {"ProxyUserName", txtProxyUserName},
        {"ProxyPassword", txtProxyPassword},
        {"WebUserName", txtWebUserName},
        {"WebPassword", txtWebPassword},
    };
    // A linear search of eighteen names. Matching is case-sensitive, so "baseurl" finds nothing.
    for (const auto& [value, edit] : fields)
        if (name == QLatin1String(value)) return edit;
    return nullptr;
}

void frmPreferences::putStoredValue(const QString& name, const QVariant& value) {
    // A platform::Error from this conversion leaves the method; frmPreferences_Form_Load catches
    // it for each row.
    const QString text = common::regValueToText(value);
    const auto password = [&](QLineEdit* edit) {
        try {
            edit->setText(common::modGlobal_DecodePassword(text));
        } catch (const platform::Error&) {
            edit->clear();  // a damaged password is typed again rather than shown scrambled
        }
    };
    if (name == QLatin1String("AccessType")) {
        bool ok = false;
        // For example, "2" selects Proxy server, while "7", "-1" or "x" leave Registry default
        // selected.
        const int index = text.trimmed().toInt(&ok);
        // An index out of range keeps the default entry; Save then stores a valid one.
        if (ok && index >= 0 && index < cboAccessType->count()) cboAccessType->setCurrentIndex(index);
    } else if (name == QLatin1String("Protocol")) optProtocol[text.trimmed() == QLatin1String("0") ? 0 : 1]->setChecked(true);
    else if (name == QLatin1String("ADOConnect")) {
        // The box gets only the shown form, while the full stored text goes to
        // DialogConnectionString. ADOConnect is matched here before textFieldOf could put the raw
        // text in the box.
        txtADOConnect->setText(shownConnectionString(text));
        DialogConnectionString = text;
    } else if (QLineEdit* edit = textFieldOf(name)) {
        // Names ending in Password, such as SorvexPassword or ProxyPassword, are decoded before
        // they are shown. A name textFieldOf does not know is ignored.
        if (name.endsWith(QLatin1String("Password"))) password(edit);
        else edit->setText(text);
    }
}

void frmPreferences::frmPreferences_Form_Load() {
    centreOnScreen(this);
    setHelpContextIds(this);
    // Marked cancelled from the start. Cancel, Esc and the close box leave it so, since none of
    // them touches it.
    PreferencesCancelled = true;
    putDefaults();
    // Defaults go in first, then the stored rows in the order read: a stored value overwrites its
    // default, and a row that fails keeps the default.
    SavedPreferences = common::modGlobal_GetAllSettings(common::SettingsApplication, common::PreferencesSection);
    for (const common::RegValueRow& row : SavedPreferences) {
        try {
            putStoredValue(row.name, row.value);
        } catch (const platform::Error&) {
            // A value that is no text (an array) keeps its field's default.
        }
    }
    // Long texts show from their beginning.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setCursorPosition(0);
}

// Calls the base reject directly; calling this class's reject would loop back here.
void frmPreferences::frmPreferences_cmdCancel_Click() { QDialog::reject(); }

// Esc and the close box go through the Cancel handler, like the Cancel button.
void frmPreferences::reject() { frmPreferences_cmdCancel_Click(); }

// Only the connection string returns to its default; every other field keeps what was typed.
void frmPreferences::frmPreferences_cmdRestore_Click() {
    DialogConnectionString = DefaultConnectionString;
    txtADOConnect->setText(shownConnectionString(DialogConnectionString));
}

void frmPreferences::frmPreferences_cmdADODialog_Click() {
    // What the box shows, typed keys included, with the stored password behind its mask.
    const QString shown = editedConnectionString(txtADOConnect->text(), DialogConnectionString);
    const QString chosen = promptForConnection(this, shown);
    // An empty answer leaves both the string and the box as they were.
    if (chosen.isEmpty()) return;
    DialogConnectionString = chosen;
    txtADOConnect->setText(shownConnectionString(chosen));
}

void frmPreferences::frmPreferences_cmdLCQPath_Click() {
    // The process's current folder is put back after the file dialog, whatever the dialog did to
    // it.
    const QString keepFolder = QDir::currentPath();
    FileDialogRequest request;
    request.owner = this;
    request.title = QStringLiteral("Full path to extract_msn");
    request.startFolder = ProgramFolder;
    // The bare * also lists programs without the .exe extension.
    request.filter = QStringLiteral("Programs (*.exe *)");
    const QString chosen = showOpenFileDialog(request);
    QDir::setCurrent(keepFolder);
    if (!chosen.isEmpty()) txtLcq->setText(QDir::toNativeSeparators(chosen));
}

void frmPreferences::frmPreferences_cmdPeakListRoot_Click() {
    // Starts from the folder in the box, or from the default folder when the box is empty.
    const QString start = txtPeakListRoot->text().isEmpty() ? programFolderPeakListRoot() : txtPeakListRoot->text();
    const QString chosen = modGetDirectory_BrowseForFolder(
        this, QStringLiteral("Directory for storing peak list files created by data import filters"), start);
    // An empty choice leaves the box as it was.
    if (!chosen.isEmpty()) txtPeakListRoot->setText(chosen);
}

}  // namespace tavrel
