/*
 * Turns a platform::Error from the task database into words for a person, and sorts such errors
 * into kinds. Error numbers are checked first; then the engine's description is searched, without
 * case, for known phrases. isServer reads the connection string's provider to decide whether the
 * server-only wording and checks apply. taskDatabaseCommandError builds the whole message: a fault
 * of the database found by faultOf takes its own path, and any other failure goes through
 * taskDatabaseProblemAdvice. Both paths end with a blank line and the numbered detail, and every
 * message's lines are joined with CR LF.
 */
#include "common/TaskDbProblem.h"

#include "common/Secrets.h"
#include "common/TaskDbConnection.h"
#include "platform/AdoErrors.h"
#include "platform/Error.h"
#include "platform/OleDbConnectionString.h"

#include <QStringList>

#include <optional>

namespace common {

namespace {

// One entry of kReasons: a phrase looked for as a case-insensitive substring of the error's
// description, and the Latin-1 sentence shown when it is found.
struct Reason {
    const char* engineText;  // a part of the engine's own text, any case
    const char* inWords;
};

// The engines' texts for the failures a lab meets, in the order they are
// looked for.
const Reason kReasons[] = {
    {"Connection refused", "Nothing answers at that address: is the database server running, and is the port right?"},
    {"could not translate host name", "The server's name is not known on this computer: is it spelt right?"},
    {"Name or service not known", "The server's name is not known on this computer: is it spelt right?"},
    {"No route to host", "This computer cannot reach the server's network."},
    {"Network is unreachable", "This computer cannot reach the server's network."},
    {"too many clients", "Every connection the server allows is taken (its max_connections): it lets this computer in "
                         "once another program disconnects."},
    {"remaining connection slots are reserved",
     "Every connection the server allows is taken (its max_connections): it lets this computer in once another "
     "program disconnects."},
    {"too many connections for", "The server's connection limit for this user or database is reached: it lets this "
                                 "computer in once another program disconnects."},
    {"password authentication failed", "The server refused the user name or the password."},
    {"no pg_hba.conf entry", "The server does not let this computer or this user in (its pg_hba.conf)."},
    {"does not exist", "The server has no database or user of that name."},
    {"SSL", "The TLS settings of the connection string do not match the server's."},
    {"certificate", "The TLS settings of the connection string do not match the server's."},
    {"Could not find file", "The database file is not there."},
};

// Gives the sentence of the first matching entry, so an earlier entry of kReasons wins when a text
// holds two phrases. For example, "FATAL: password authentication failed for user x" gives the
// password sentence. The cancelled and timeout numbers are tested before any text.
QString reasonInWords(const platform::Error& failure) {
    if (failure.number() == platform::adoerr::OperationCancelled) return QStringLiteral("The wait was cancelled.");
    if (failure.number() == platform::adoerr::Timeout)
        return QStringLiteral("The server did not answer in time: is it running, and does this computer reach it?");
    for (const Reason& r : kReasons)
        if (failure.description().contains(QLatin1String(r.engineText), Qt::CaseInsensitive))
            return QString::fromLatin1(r.inWords);
    // Empty when neither number nor any phrase matches; taskDatabaseProblemAdvice then leaves the
    // reason line out.
    return {};
}

// True only when the parsed provider is PostgreSQL, compared without case.
bool isServer(const QString& connectionString) {
    try {
        return platform::OleDbConnectionString::parse(connectionString)
                   .provider()
                   .compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) == 0;
    } catch (const platform::Error&) {
        return false;
    }
}

}  // namespace

// Gives two or three lines: the database as describeTaskDatabase names it, the reason when
// reasonInWords finds one, and the preferences line, which is lengthened for a server.
QString taskDatabaseProblemAdvice(const platform::Error& failure, const QString& connectionString) {
    QStringList lines;
    lines << QStringLiteral("The task database is ") + describeTaskDatabase(connectionString) + QLatin1Char('.');
    const QString reason = reasonInWords(failure);
    if (!reason.isEmpty()) lines << reason;
    QString mend = QStringLiteral("Check the connection settings on the page \"") + AdoConnectionPageTitle +
                   QStringLiteral("\" of the Preferences (Edit > Preferences).");
    if (isServer(connectionString))
        mend += QStringLiteral(" The README's section \"A shared task database on PostgreSQL\" says how the server "
                               "and the connection string are set up.");
    lines << mend;
    return lines.join(QStringLiteral("\r\n"));
}

bool isTaskDatabaseError(const platform::Error& failure) {
    using namespace platform::adoerr;
    const long n = failure.number();
    // The engines' and providers' errors are HRESULTs; the rest are ADO's own.
    if (n == ConnectFailed || (n >= -2147217920 && n <= -2147217665)) return true;  // 0x80004005, 0x80040E00-FF
    return n == ObjectClosed || n == OperationCancelled || n == NoCurrentRecord || n == InvalidArgument ||
           n == ProviderNotFound || n == ReadOnly || isDatabaseFault(n);
}

bool isTaskDatabaseOutage(const platform::Error& failure) {
    using namespace platform::adoerr;
    const long n = failure.number();
    // Numbers decide first. Otherwise any of the phrases below, anywhere in the description and in
    // any case, marks an outage, so a text that merely holds the word "connection" counts too.
    if (n == ObjectClosed || n == Timeout || n == OperationCancelled || n == ConnectFailed) return true;
    const QString& text = failure.description();
    for (const char* lost : {"is lost", "connection", "Connection refused", "terminating", "server closed"})
        if (text.contains(QLatin1String(lost), Qt::CaseInsensitive)) return true;
    return false;
}

bool isTaskDatabaseServerDown(const platform::Error& failure, const QString& connectionString) {
    // A file database is never reported as a down server, whatever the error.
    if (!isServer(connectionString)) return false;
    // On a server, any timeout counts as down before the text is looked at.
    if (failure.number() == platform::adoerr::Timeout) return true;
    // libpq's words: the connection was never made, the server is between
    // a stop and a start, or every connection it allows is taken (they come
    // free as other programs disconnect).
    for (const char* down : {"Connection refused", "No route to host", "Network is unreachable", "Connection timed out",
                             "the database system is starting up", "the database system is shutting down",
                             "the database system is in recovery mode", "too many clients",
                             "remaining connection slots are reserved", "too many connections for"})
        if (failure.description().contains(QLatin1String(down), Qt::CaseInsensitive)) return true;
    return false;
}

namespace {

struct Fault {
    QString what;  // what is wrong with the database
    QString todo;  // what a person does about it
};

// The database's own faults in words; none for other failures.
std::optional<Fault> faultOf(const platform::Error& failure, const QString& connectionString) {
    using namespace platform::adoerr;
    const QString database = describeTaskDatabase(connectionString);
    // The person the message sends the reader to, chosen by whether the string names a server.
    const QString admin = isServer(connectionString) ? QStringLiteral("the database server's administrator")
                                                     : QStringLiteral("whoever looks after this computer");
    switch (failure.number()) {
        case DiskFull:
            return Fault{QStringLiteral("The task database is full, or the disk that holds it is."),
                         QStringLiteral("Free space on the disk that holds %1 (or ask %2 to), then give the command "
                                        "again.")
                             .arg(database, admin)};
        case DiskIoError:
            return Fault{QStringLiteral("The task database cannot be written: it, or its folder, is read-only for "
                                        "this account, or its disk fails."),
                         QStringLiteral("Make %1 writable for this account and check its disk (or ask %2 to), then "
                                        "give the command again.")
                             .arg(database, admin)};
        // Here %1 is the administrator and %2 the database, the reverse of the two cases above,
        // hence the swapped arguments.
        case DatabaseDamaged:
            return Fault{QStringLiteral("The task database is damaged."),
                         QStringLiteral("Ask %1 to restore %2 from its last copy; nothing more is written to it "
                                        "meanwhile.")
                             .arg(admin, database)};
        case Timeout:
            // On a server a timeout is not a fault of the database and is left to the general path
            // of taskDatabaseCommandError; on a file it is taken as another program's lock.
            if (isServer(connectionString)) return std::nullopt;
            return Fault{QStringLiteral("The task database is locked by another program, which did not let go in "
                                        "time."),
                         QStringLiteral("Give the command again in a moment; if it stays locked, end the program "
                                        "that holds %1 open (a database tool, say).")
                             .arg(database)};
        // Any other number gives no fault, so the caller takes the general path.
        default: return std::nullopt;
    }
}

}  // namespace

QString taskDatabaseCommandError(const QString& where, const platform::Error& failure,
                                 const QString& connectionString, const QString& fate) {
    // The bracketed last line: where it happened, the number (in hex when negative) and the
    // description after maskSecrets.
    const QString detail = QLatin1Char('(') +
                           platform::numberedReport(where + QStringLiteral(": error "), failure.number(),
                                                    maskSecrets(failure.description()),
                                                    platform::NumberShown::HexWhenNegative) +
                           QLatin1Char(')');
    QStringList lines;
    if (const std::optional<Fault> fault = faultOf(failure, connectionString)) {
        lines << fault->what;
        if (!fate.isEmpty()) lines << fate;
        lines << QStringLiteral("The task database is ") + describeTaskDatabase(connectionString) + QLatin1Char('.');
        // The empty QString becomes a blank line between the words and the detail once the lines
        // are joined.
        lines << fault->todo << QString() << detail;
        return lines.join(QStringLiteral("\r\n"));
    }
    const bool outage = isTaskDatabaseOutage(failure);
    lines << (outage ? QStringLiteral("The task database could not be reached, so this could not be done.")
                     : QStringLiteral("The task database refused this."));
    if (!fate.isEmpty()) lines << fate;
    // The advice is itself several CR LF-joined lines, so this adds the database line, the reason
    // and the preferences line.
    lines << taskDatabaseProblemAdvice(failure, connectionString);
    // Only an outage gets the note that the connection comes back by itself.
    if (outage)
        lines << QStringLiteral("Sorvex Tavrel connects again by itself: try again once the Status tab no longer "
                                "shows the task database off-line.");
    lines << QString() << detail;
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace common
