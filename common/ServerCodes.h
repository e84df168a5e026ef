#pragma once
// The numbers in the Sorvex Server's replies that the programs act on, each
// named once. Any other number is passed on or shown as the server gives it.
#include <QtGlobal>

namespace common {

// The completion code of a finished search: 0 for a status reply "complete",
// the number after "error=" otherwise.
namespace searchcode {
inline constexpr qint16 Complete = 0;
// The server already runs as many searches as it may: the same search is
// submitted again after a wait.
inline constexpr qint16 TooManySearches = 51;
// Below 0 the search never ended on its own: killed, or else crashed.
inline constexpr qint16 Killed = -2;
inline constexpr bool endedUnfinished(qint16 code) { return code < Complete; }
// Above 0 it is one of the server's error numbers, whose text the server tells.
inline constexpr bool isServerError(qint16 code) { return code > Complete; }
}  // namespace searchcode

// The "error=" of a login reply.
namespace loginerror {
inline constexpr qint64 None = 0;
inline constexpr qint64 NameAndPasswordRequired = -4;
inline constexpr qint64 OstraneLogin = 4381;  // a login of the server's other program
}  // namespace loginerror

}  // namespace common
