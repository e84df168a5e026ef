#pragma once
// The times the programs keep in a Files row for later: when the row is due
// (next_action) and when its item's size was read (size_checked). Each is
// stored as the local time every program reads, and beside it as UTC
// ("next_action_utc", "size_checked_utc"): a local time read after the
// computer's time zone or daylight-saving offset changed stands for another
// instant, hours away; the UTC one does not. A table without the UTC columns
// (not yet upgraded) keeps the local times alone.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace platform {
class AdoRecordset;
}

namespace common {

// The value a UTC column stores for an instant: its UTC date and time as text
// ("yyyy-MM-ddTHH:mm:ss.zzz"), Null for an invalid time or the zero date.
QVariant utcColumnValue(const QDateTime& when);
// The instant a UTC column holds; invalid for Null or a value it cannot read.
QDateTime fromUtcColumn(const QVariant& stored);
// The instant a local time stands for: its UTC value when the two were
// written together (they lie within a day of each other; a program that knows
// no UTC column may have changed the local time since), else the local time.
QDateTime storedInstant(const QVariant& local, const QVariant& utc);

// Sets a time column of the current row and its UTC column when the table has one.
void setRowTime(platform::AdoRecordset& rs, const QString& column, const QDateTime& when);
// The instant a time column of the current row stands for (invalid for Null).
QDateTime rowTime(const platform::AdoRecordset& rs, const QString& column);

// When a Files row is due; invalid when it is done (next_action not later
// than the zero date) or holds no due time (fileRowHasNoDueTime).
QDateTime fileRowDue(const platform::AdoRecordset& files);
// A next_action that is Null, or a value that is no date: no program of ours
// writes one (the column is required; the zero date means done), so such a
// row is neither due nor done, but a bad value the job names and leaves as
// it is. What is wrong with it ("is Null" ...), "" for a row with a due time.
QString fileRowDueProblem(const platform::AdoRecordset& files);

}  // namespace common
