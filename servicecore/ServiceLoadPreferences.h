#pragma once
// The service's settings loader: fills the values of Preferences.h from the
// settings section "Preferences", proves that the default server answers and
// opens TaskDbConnection. Start-up calls it once, after the event log is open
// and ProgramFolder, DefaultConnectionString and LocalComputerName are set.
#include <QString>

#include <functional>

namespace tavrelsvc {

// True when every setting was taken and the task database is open. The
// default server's test ("client.pl?version") that meets a fault of the
// server (out of reach, a certificate not trusted, turning the service away:
// ServerAnswerVerdict.h) is said, "Failed to connect to the default Sorvex server"
// with the address and the reason, and the load goes on: the tasks wait for
// the server as a running service's do. On False the reason has been written
// to the system event log (event id 109) and to the event log.
bool modGlobal_LoadPreferences();

// The same load, at the service's start, which tells a task database whose
// server is down (common::isTaskDatabaseServerDown) from every other
// failure: the start waits for that one as a running service waits for a
// lost connection, and loads again. The state carries what one load said to
// the next.
struct StartLoadState {
    // The start said that it waits for the database: its failure is left
    // unsaid from then on.
    bool databaseWaitSaid = false;
    // The default server did not answer (said): the service starts without
    // it, and the next load does not ask it again.
    bool serverWaits = false;
};
enum class StartLoad { Loaded, Failed, DatabaseServerDown };
StartLoad loadPreferencesAtStart(StartLoadState& state);

// A scrambled password in clear; "" for an empty text. A damaged text is
// logged as "(TVS1054) ..." and gives "".
QString modGlobal_DecodePassword(const QString& stored);

// Where the loader's failures go besides the event log file: the system's
// event log unless a test listens instead. Returns the previous writer.
using SystemEventWriter = std::function<bool(int eventType, long eventId, const QString& message)>;
SystemEventWriter setSystemEventWriter(SystemEventWriter writer);

}  // namespace tavrelsvc
