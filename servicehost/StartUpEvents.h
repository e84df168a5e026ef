#pragma once
// What the service's start-up, locks and database checks say, and where: the
// system log (with the event ids the service has always used) beside the
// event log the client shows. Shared by frmMain's files only.
#include <QString>

namespace tavrelsvc::startup {

inline const QString kNone = QStringLiteral(" ");
inline const QString kDashes = QString(53, QLatin1Char('-'));
inline constexpr long kErrorEventId = 109;
inline constexpr long kNoticeEventId = 110;

// A line of the system log; a log that cannot be written never stops the service.
void systemEvent(int type, long id, const QString& message);

// A start that fails says why wherever someone may look: the console (or the
// unit's journal), the system log and the event log the client shows.
void startFailure(const QString& message);

}  // namespace tavrelsvc::startup
