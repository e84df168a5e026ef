/*
 * Reports start-up messages without ever throwing: startFailure sends one message to stderr, the
 * system log, then the event log, and swallows each failure.
 */
#include "servicehost/StartUpEvents.h"

#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "platform/SysLog.h"

#include <cstdio>

namespace tavrelsvc::startup {

void systemEvent(int type, long id, const QString& message) {
    try {
        platform::writeSystemEvent(type, id, message);
    } catch (...) {
    }
}

void startFailure(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    systemEvent(1, kErrorEventId, message);
    try {
        // Start-up may fail before it opened the event log.
        const bool open = EventLogStream::isOpen();
        if (open || EventLogStream::open(ProgramFolder + QLatin1Char('/') + kEventLogFileName)) {
            modGlobal_WriteEventLog(EventError, 0, kNone, kNone, message);
            // An event log opened only for this line is closed again, so its open state stays as
            // the caller had it.
            if (!open) EventLogStream::close();
        }
    } catch (...) {
    }
}

}  // namespace tavrelsvc::startup
