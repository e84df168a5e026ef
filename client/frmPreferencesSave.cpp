// Save of the preferences dialog, step by step. Each failed check shows its
// message and stops with the dialog open and the user's (trimmed) text kept;
// nothing is written before every check has passed.
#include "client/ConnectionStringBox.h"
#include "client/MessagesOverPage.h"
#include "client/NewTaskDatabase.h"
#include "client/PreferencesChecks.h"
#include "client/frmPreferences.h"
#include "clientcore/BusyCursor.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/ClientHttpGet.h"
#include "clientcore/RequestWait.h"
#include "common/Preferences.h"
#include "common/Secrets.h"
#include "clientcore/ServerDocuments.h"
#include "clientcore/ServerLogin.h"
#include "common/UncName.h"
#include "platform/Inet.h"
#include "platform/MessageBox.h"
#include "platform/SharedFolder.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

using namespace common::preferencevalues;

namespace tavrel {

namespace {

const QString kTitle = QStringLiteral("Sorvex Tavrel");

void say(const QString& text) { platform::MsgBox(common::maskSecrets(text), platform::vbOKOnly, kTitle); }

bool stop(const QString& text) {
    say(text);
    return false;
}

// The refused field takes the focus once the message is read, its text
// selected, so that the next keys mend it.
bool focusOn(QWidget* field) {
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    return false;
}

bool stopAt(QWidget* field, const QString& text) {
    say(text);
    return focusOn(field);
}

QString trimmedIn(QLineEdit* edit) {
    edit->setText(edit->text().trimmed());
    return edit->text();
}

int protocolOf(const std::array<QRadioButton*, 2>& options) { return options[0]->isChecked() ? 0 : 1; }

QString versionMessage() {
    return QStringLiteral("Sorvex server must be version 2.1, (or version 2.0 with new client.pl script). The chosen "
                          "server appears to be an earlier version.");
}

}  // namespace

bool frmPreferences::frmPreferences_cmdSave_Click() {
    const auto onPage = [this](common::PreferencesPage page, bool (frmPreferences::*step)()) {
        const MessagesOverPage over(tabPreferences, page);
        return (this->*step)();
    };
    if (!onPage(common::PageIntranet, &frmPreferences::checkConnectionFields) || !testServer() ||
        !onPage(common::PageDataImportFilters, &frmPreferences::checkPeakListRoot) ||
        !onPage(common::PageDataImportFilters, &frmPreferences::checkExtractor) ||
        !onPage(common::PageAdoConnection, &frmPreferences::checkTaskDatabase) ||
        !onPage(common::PageTimerSettings, &frmPreferences::checkTimerFields) || !writeValues())
        return false;
    askForRestart();
    accept();
    return true;
}

bool frmPreferences::checkConnectionFields() {
    // The URL and proxy are trimmed before any refusal, so a refused Save leaves them trimmed too.
    trimmedIn(txtUrl);
    // A timeout that parses as a 32-bit whole number is written back in QString::number form, so
    // the field shows exactly the value that is range-checked and later stored.
    const std::optional<qint32> timeout = wholeNumber32(txtTimeout->text());
    if (timeout) txtTimeout->setText(QString::number(*timeout));
    trimmedIn(txtProxy);
    // The bounds are inclusive: 19 or unreadable text is refused, while 20 and 86400 pass.
    if (!timeout || *timeout > 86400 || *timeout < 20)
        return stopAt(txtTimeout, QStringLiteral("Valid range for HTTP timeout is between 20 and 86400 seconds"));
    // Only access type index 2 needs a proxy server; for any other index an empty proxy is
    // accepted.
    if (cboAccessType->currentIndex() == 2 && txtProxy->text().isEmpty())
        return stopAt(txtProxy, QStringLiteral("No proxy server specified"));
    if (!isFullUrl(txtUrl->text())) return stopAt(txtUrl, QStringLiteral("You must enter a full URL"));
    // The trailing slash is added only to an accepted URL; testServer appends "client.pl?version"
    // straight onto this text.
    txtUrl->setText(withTrailingSlash(txtUrl->text()));
    // The credential fields are trimmed only once every earlier check has passed.
    for (QLineEdit* e : {txtSorvexUserName, txtSorvexPassword, txtProxyUserName, txtProxyPassword, txtWebUserName,
                         txtWebPassword})
        trimmedIn(e);
    return true;
}

bool frmPreferences::testServer() {
    const QString url = txtUrl->text();
    const int access = cboAccessType->currentIndex();
    const int protocol = protocolOf(optProtocol);
    // Any difference between these dialog values and the running globals counts as a new
    // connection.
    const bool connectionChanged = txtProxyUserName->text() != ProxyUserName ||
                                   txtProxyPassword->text() != ProxyPassword ||
                                   txtWebUserName->text() != WebUserName || txtWebPassword->text() != WebPassword ||
                                   access != AccessType || txtProxy->text() != Proxy || protocol != Protocol ||
                                   url != BaseUrl;
    // A new connection is tested on its own, a new login only when the connection stays.
    const MessagesOverPage over(tabPreferences, connectionChanged ? common::PageIntranet : common::PageAuthentication);
    // The busy cursor is held until the function returns, through every request below.
    BusyCursor hourglass;
    // The user waits for this check: a server that says nothing is reported soon.
    ShortHttpTimeouts shortWaits(kInteractiveRequestTimeoutSeconds);
    if (connectionChanged) {
        // Cached proxy and web credentials of the running session must not answer for the new ones.
        platform::InternetSetOption(platform::HInternet(), platform::inet::INTERNET_OPTION_END_BROWSER_SESSION);
        // A fresh session handle is used for the version fetch, and the reply body is not looked
        // at.
        platform::HInternet session;
        QByteArray reply;
        // The address refused: its field takes the focus.
        return modGlobal_HttpGetDocument(session, txtProxyUserName->text(), txtProxyPassword->text(),
                                         txtWebUserName->text(), txtWebPassword->text(), access, txtProxy->text(),
                                         protocol, url + QStringLiteral("client.pl?version"), false, reply) ||
               focusOn(txtUrl);
    }
    // An unchanged login (user name and password both equal to the stored ones) needs no request.
    // When the connection changed, the branch above returned after its single fetch, so the login
    // fields are not sent there.
    if (txtSorvexUserName->text() == SorvexUserName && txtSorvexPassword->text() == SorvexPassword) return true;
    // A new login takes several requests: one Cancel in their waits ends the
    // whole check, the requests after it fail at once, and nothing says more.
    ServerGiveUp giveUp;
    // The connection is unchanged here, so BaseUrl equals url. The old session is logged out, its
    // result is ignored and its id is cleared either way.
    if (!ServerSessionID.isEmpty()) {
        QByteArray ignored;
        modGlobal_HttpGet(BaseUrl + QStringLiteral("login.pl?display=nothing&onerrdisplay=nothing&action=logout&"
                                                   "sessionID=") +
                              ServerSessionID,
                          true, ignored);
        ServerSessionID.clear();
    }
    bool securityEnabled = false;
    // A login that succeeded still fails the check if Cancel was pressed during it.
    // ServerSecurityEnabled is only updated after a login that counts.
    if (!modGlobal_SorvexLogin(url, txtSorvexUserName->text(), txtSorvexPassword->text(), securityEnabled) ||
        giveUp.givenUp())
        return false;
    ServerSecurityEnabled = securityEnabled;
    if (!modGlobal_CheckSessionPermitted(url, false)) return false;
    if (!modGlobal_ProbeGetErrorScript(url))
        return !giveUp.givenUp() && stop(QStringLiteral("Cannot connect to Sorvex server at ") + url);
    if (!modGlobal_GetServerVersion(url)) return !giveUp.givenUp() && stop(versionMessage());
    // The parameters fetch is the last request, and its result decides the check.
    return modGlobal_GetServerParameters(url);
}

bool frmPreferences::checkPeakListRoot() {
    // The path is mapped from UNC form, then its trailing separators are removed down to one
    // character. For example "D:\data\\" becomes "D:\data", "C:\" becomes "C:", and "\" stays as
    // it is.
    QString path = common::modUncName_GetLocalPathFromUnc(txtPeakListRoot->text().trimmed());
    while (path.size() > 1 && (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))) path.chop(1);
    txtPeakListRoot->setText(path);
    if (QFileInfo(path).isDir()) return true;
    // Declining to create the folder ends Save with no further message and no change of focus.
    if (platform::MsgBox(path + QStringLiteral(" doesn't exist, OK to create it?"), platform::vbOKCancel, kTitle) !=
        platform::vbOK)
        return false;
    // The result of makeSharedPath is not used; success is judged by looking for the folder again.
    platform::makeSharedPath(path);
    if (!QFileInfo(path).isDir()) return stopAt(txtPeakListRoot, QStringLiteral("Unable to create ") + path);
    return true;
}

bool frmPreferences::checkExtractor() {
    const QString path = common::modUncName_GetLocalPathFromUnc(txtLcq->text().trimmed());
    txtLcq->setText(path);
    if (!isExtractorPath(path))
        return stopAt(txtLcq, extractorNameRefusal());
    // A path no longer than kExtractorPathUntested passes on the name check alone, without testing
    // that the file exists.
    if (path.size() > kExtractorPathUntested && !QFileInfo(path).isFile())
        return stopAt(txtLcq, QStringLiteral("LCQ_DTA.EXE or EXTRACT_MSN.EXE or EXTRACT_MSN_COM.EXE or "
                                             "EXTRACTMSN.EXE not found on specified path"));
    return true;
}

bool frmPreferences::checkTaskDatabase() {
    // The edited connection string is kept in DialogConnectionString before the database check, so
    // it stays there even when the check fails.
    DialogConnectionString = editedConnectionString(txtADOConnect->text(), DialogConnectionString);
    BusyCursor hourglass;
    return ensureTaskDatabase(DialogConnectionString);
}

bool frmPreferences::checkTimerFields() {
    struct Field {
        QLineEdit* edit;
        int lowest, highest;
        const char* what;
    };
    // Rows are checked in table order, and the first value that is out of range stops the loop.
    // Bounds are inclusive, e.g. 65 is accepted for the task check interval and 66 is refused.
    const Field fields[] = {
        {txtTimerTick, 1, 60, "Valid range for timer tick interval is between 1 and 60 seconds"},
        {txtNoDataDelay, 0, 3600, "Valid range for delay after opening empty dataset is between 0 and 3600 seconds"},
        {txtLockedOutDelay, 0, 3600,
         "Valid range for delay after failing to open read locked file is between 0 and 3600 seconds"},
        {txtMonitorActionDelay, 0, 3600,
         "Valid range for minimum delay between monitor searches is between 0 and 3600 seconds"},
        {txtFollowerActionDelay, 0, 3600,
         "Valid range for Minimum delay between follower searches is between 0 and 3600 seconds"},
        {txtTaskCheckInterval, 1, 65,
         "Valid range for interval between checks for new tasks is between 1 and 65 seconds"},
    };
    for (const Field& f : fields) {
        // Values are parsed as 16-bit whole numbers, and a parsed value is written back in
        // canonical form before its range is tested.
        const std::optional<qint32> value = wholeNumber16(f.edit->text());
        if (value) f.edit->setText(QString::number(*value));
        if (!value || *value < f.lowest || *value > f.highest) {
            // Unlike stopAt, the field is focused before the message and its text is not selected.
            f.edit->setFocus();
            return stop(QString::fromLatin1(f.what));
        }
    }
    return true;
}

}  // namespace tavrel
