#include "servicecore/ServiceLoadPreferences.h"

#include "common/Password.h"
#include "common/Preferences.h"
#include "common/Secrets.h"
#include "common/Settings.h"
#include "common/UncName.h"
#include "platform/AdoErrors.h"
#include "common/TaskDbConnection.h"
#include "common/TaskDbProblem.h"
#include "common/TaskDbScript.h"
#include "platform/OleDbConnectionString.h"
#include "platform/Error.h"
#include "platform/RegistryHive.h"
#include "platform/SharedFolder.h"
#include "platform/SysLog.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/ServiceHttpGet.h"
#include "servicecore/TaskDb.h"

#include <QByteArray>
#include <QFileInfo>

#include <exception>
#include <utility>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

const QString kNone = QStringLiteral(" ");
const QString kApplication = QStringLiteral("Sorvex Tavrel");
constexpr long kSettingsEventId = 109;
constexpr int kSystemEventError = 1;

SystemEventWriter& systemEventWriter() {
    static SystemEventWriter writer = platform::writeSystemEvent;
    return writer;
}

// Thrown inside the loader to stop it; the message is what both logs receive.
struct LoadFailure {
    QString message;
};
// The task database's server could not be reached: the start waits for it.
struct ServerDown {
    QString message;
};

// What the start tells the operator when the default server does not answer
// and the service goes on without it.
const QString kServerWait = QStringLiteral("; the service starts all the same: its tasks wait for the server, each with "
                                           "the reason beside its status, and go on by themselves once it answers");

// Where the settings are read from, for the messages that say what is missing.
QString sectionInFile() {
    return QStringLiteral("HKEY_LOCAL_MACHINE\\") + common::SettingsKey + common::PreferencesSection +
           QStringLiteral(" in ") + platform::RegistryHive::defaultPath();
}

const QString kNoFile = QStringLiteral("the file does not exist");
const QString kNoValues = QStringLiteral("the section holds no values");

// Why the section gave no values: the file is missing, unreadable, damaged, or holds none.
QString whySectionIsEmpty() {
    const platform::RegistryHive hive(platform::RegistryHive::defaultPath());
    if (!QFileInfo::exists(platform::RegistryHive::defaultPath())) return kNoFile;
    platform::HiveKey top;
    if (hive.read(top) != platform::ERROR_SUCCESS) return hive.lastProblem();
    return kNoValues;
}

// How the server's address is set where no client runs: the hive is a text
// file, and a key's line may come again further down.
QString howToSetBaseUrl() {
    return QStringLiteral(". The service needs at least the Sorvex Server's address, the value BaseUrl: save it in "
                          "the client's Preferences, or, while no Tavrel program runs, add to %1 the two lines "
                          "[HKEY_LOCAL_MACHINE\\%2%3] and \"BaseUrl\"=sz:\"http://HOST/PATH/\" (see \"The first "
                          "start on one computer\" in the README)")
        .arg(platform::RegistryHive::defaultPath(), common::SettingsKey, common::PreferencesSection);
}

void reportFailure(const QString& message);

// Folders the service opens: stored in UNC form, used in local form.
QString localPath(const QString& path) {
    return LocalComputerName.isEmpty() ? common::modUncName_GetLocalPathFromUnc(path)
                                       : common::modUncName_GetLocalPathFromUnc(path, LocalComputerName);
}

// Timer intervals that cannot be used fall back to their defaults with a
// warning: a service that does not start over a timer value helps nobody.
bool isInterval(const QString& name) {
    return name == QLatin1String("TimerTick") || name == QLatin1String("TaskCheckInterval");
}

// The peak-list root is the program folder owner's to make, and the service
// runs as that owner: the root it makes is one every member's Delete
// trusts. A member's client never makes it in a folder not its own.
void makePeakListRoot() {
    if (PeakListRoot.isEmpty() || QFileInfo(PeakListRoot).isDir()) return;
    if (const QString why = platform::makeSharedPath(PeakListRoot); !why.isEmpty())
        modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone,
                                QStringLiteral("The peak-list folder cannot be made (") + why +
                                    QStringLiteral("): no task's peak lists can be written until it is there"));
}

// The default server's test. A server out of reach, with a certificate that
// is not trusted, or turning the service away is a fault of the world
// (ServerAnswerVerdict.h): said once, here with the line the service has always
// written, and the start goes on so that its tasks wait for the server and
// go on by themselves. Only a failure that is no answer of the server (an
// address that cannot be used, conflicting credentials) ends the start.
void probeDefaultServer(StartLoadState& state) {
    QByteArray reply;  // only that the server answers matters, not what it says
    if (modGlobal_HttpGetDocument(InternetHandle, ProxyUserName, ProxyPassword, WebUserName, WebPassword, AccessType,
                                  Proxy, Protocol, BaseUrl + QStringLiteral("client.pl?version"), false, reply))
        return;
    const QString failed =
        QStringLiteral("Failed to connect to the default Sorvex server at ") + BaseUrl + QStringLiteral(": ") +
        lastHttpGetFailure();
    const HttpGetAnswer& answer = lastHttpGetAnswer();
    if (answer.fault == ServerFault::None && !answer.slow) throw LoadFailure{failed};
    state.serverWaits = true;
    reportFailure(failed + kServerWait);
}

// A SQLite task database that is not there: the line that makes one.
QString missingFileAdvice(const platform::Error& e) {
    if (!e.description().contains(QLatin1String("Could not find file"))) return QString();
    QString file;
    try {
        file = platform::OleDbConnectionString::parse(ADOConnect).dataSource();
    } catch (const platform::Error&) {
        return QString();
    }
    return QStringLiteral(". Make it with every table, as the program folder's owner: ") +
           common::makeSqliteTaskDbLine(file) +
           QStringLiteral(" (see \"The first start on one computer\" in the README)");
}

void load(StartLoadState& state) {
    const common::RegValueTable section = common::modGlobal_GetAllSettings(kApplication, common::PreferencesSection);
    if (section.isEmpty()) {
        const QString why = whySectionIsEmpty();
        // A damaged file is mended first; a missing or empty one lacks the address.
        const bool unset = why == kNoFile || why == kNoValues;
        throw LoadFailure{QStringLiteral("Unable to retrieve preferences from registry (") + sectionInFile() +
                          QStringLiteral(": ") + why + QLatin1Char(')') + (unset ? howToSetBaseUrl() : QString())};
    }

    const QString url = BaseUrl;  // not reset: an empty stored value is no address
    common::ProgramPreferences = common::Preferences::defaults(ProgramFolder, DefaultConnectionString);
    BaseUrl = url;
    const common::PreferencesReading reading = common::readPreferences(section, common::ProgramPreferences);
    PeakListRoot = localPath(PeakListRoot);
    makePeakListRoot();
    LcqPath = localPath(LcqPath);
    // Written only by the client's WIFF probe: nothing stored keeps what the service holds.
    if (const auto merge = common::ProgramPreferences.TaskOptionsAnalystMerge) TaskOptionsAnalystMerge = *merge;

    for (const common::PreferenceProblem& problem : reading.problems) {
        if (problem.badUrl())
            throw LoadFailure{problem.error.description() + QStringLiteral(" (value BaseUrl of ") + sectionInFile() +
                              QLatin1Char(')')};
        if (isInterval(problem.name)) {
            // The value was left at its default.
            const qint16 fallback = problem.name == QLatin1String("TimerTick") ? TimerTick : TaskCheckInterval;
            modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone,
                                    QStringLiteral("Setting %1 is not a positive number of seconds, using %2")
                                        .arg(problem.which())
                                        .arg(fallback));
            continue;
        }
        // Name the setting so the user knows what to mend; a password's text is never shown.
        throw LoadFailure{problem.error.report(QStringLiteral("(TVS1042) ")) + QStringLiteral(" (setting ") +
                          problem.which() + QLatin1Char(')')};
    }
    if (BaseUrl.isEmpty())
        throw LoadFailure{QStringLiteral("No default Sorvex URL in registry (the value BaseUrl is missing from ") +
                          sectionInFile() + QLatin1Char(')') + howToSetBaseUrl()};

    modGlobal_SetWinInetOptions(Protocol);
    // Asked once a start: a start that waits for its database does not ask
    // again a server already found out.
    if (!state.serverWaits) probeDefaultServer(state);

    // The lock of this computer's service on a SQLite task database is the
    // service account's alone: no member can hold it.
    TaskDbConnection.setPrivateSessionLocks(true);
    try {
        TaskDbConnection.open(ADOConnect);
    } catch (const platform::Error& e) {
        const QString message = QStringLiteral("Problem connecting to task database. Error number ") +
                                platform::adoerr::hexNumber(e.number()) + QLatin1Char(' ') + e.description() +
                                QStringLiteral(" (") + common::describeTaskDatabase(ADOConnect) + QLatin1Char(')');
        if (common::isTaskDatabaseServerDown(e, ADOConnect)) throw ServerDown{message};
        throw LoadFailure{message + missingFileAdvice(e)};
    }

    // The address used is said at every start; a stored address without its
    // trailing slash is taken with it (the scripts' names are appended to
    // it), and then the one stored is said beside it.
    const QString stored =
        common::modGlobal_GetSetting(kApplication, common::PreferencesSection, QStringLiteral("BaseUrl")).toString();
    modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone,
                            common::maskSecrets(QStringLiteral("The Sorvex server's address is ") + BaseUrl +
                                                (stored == BaseUrl
                                                     ? QString()
                                                     : QStringLiteral(" (BaseUrl is stored as ") + stored +
                                                           QStringLiteral(", without its trailing slash: the slash is "
                                                                          "added)"))));
}

void reportFailure(const QString& message) {
    const QString masked = common::maskSecrets(message);
    try {
        if (const SystemEventWriter& writer = systemEventWriter()) writer(kSystemEventError, kSettingsEventId, masked);
    } catch (...) {
        // The event log file below still gets the message.
    }
    modGlobal_WriteEventLog(EventError, 0, kNone, kNone, masked);
}

}  // namespace

bool modGlobal_LoadPreferences() {
    StartLoadState state;
    return loadPreferencesAtStart(state) == StartLoad::Loaded;
}

StartLoad loadPreferencesAtStart(StartLoadState& state) {
    try {
        load(state);
        return StartLoad::Loaded;
    } catch (const ServerDown& f) {
        if (!state.databaseWaitSaid) reportFailure(f.message);
        return StartLoad::DatabaseServerDown;
    } catch (const LoadFailure& f) {
        reportFailure(f.message);
    } catch (const platform::Error& e) {
        reportFailure(e.report(QStringLiteral("(TVS1042) ")));
    } catch (const std::exception& e) {
        reportFailure(platform::internalErrorReport(QStringLiteral("(TVS1042) "), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        reportFailure(platform::internalErrorReport(QStringLiteral("(TVS1042) ")));
    }
    return StartLoad::Failed;
}

QString modGlobal_DecodePassword(const QString& stored) {
    try {
        return common::modGlobal_DecodePassword(stored);
    } catch (const platform::Error& e) {
        modGlobal_WriteEventLog(EventError, 0, kNone, kNone, e.report(QStringLiteral("(TVS1054) ")));
    } catch (const std::exception& e) {
        modGlobal_WriteEventLog(EventError, 0, kNone, kNone,
                                platform::internalErrorReport(QStringLiteral("(TVS1054) "), QString::fromLocal8Bit(e.what())));
    }
    return QString();
}

SystemEventWriter setSystemEventWriter(SystemEventWriter writer) {
    return std::exchange(systemEventWriter(), std::move(writer));
}

}  // namespace tavrelsvc
