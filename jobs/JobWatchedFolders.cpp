// One due tick of a "monitor" task: look for new items where they may be,
// record them as Files rows, and choose the next row whose item has kept its
// size for LockedOutDelay seconds.
#include "jobs/JobWatchedFolders.h"

#include "jobs/FolderWatchHub.h"
#include "jobs/JobFolderLook.h"

#include "common/RowTimes.h"
#include "common/NewKey.h"
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "common/UncName.h"
#include "jobs/JobClock.h"
#include "jobs/JobErrors.h"
#include "jobs/DataItems.h"
#include "jobs/JobFiles.h"
#include "jobs/JobSteps.h"
#include "platform/AdoErrors.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "common/Preferences.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

qint64 monitorDelaySeconds() { return std::max<qint64>(0, MonitorActionDelay); }

int columnIndex(const platform::AdoRecordset& rs, const QString& name) {
    for (int i = 0; i < rs.fieldCount(); ++i)
        if (rs.fieldName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    throw platform::Error(platform::adoerr::ItemNotFound, QStringLiteral("Item cannot be found in the collection: ") + name);
}


// How often a walking task notes the time of its walk in its row: the note
// says that it walked (what a restart needs) and roughly when.
constexpr qint64 kLastWalkNoteSeconds = 3600;
const QString kLastWalkColumn = QStringLiteral("last_walk_utc");

// First due tick: the task's rows are what was seen before, by this job or
// by an earlier run of the service. A task that walked before (its row says
// when, or its Files rows what it found) is past its first walk.
std::shared_ptr<JobFolderWatch> startWatch(const ImportStepTools& t, const WatchOptions& options) {
    auto watch = std::make_shared<JobFolderWatch>();
    JobFiles& files = t.files;
    watch->walkedBefore = files.count() > 0 || !t.job.taskRowValue(kLastWalkColumn).isNull();
    int name = -1;
    files.walk([&](JobFiles::Row& row) {
        if (name < 0) name = row.column(QStringLiteral("file_name"));
        const QString stored = row.value(name).toString();
        watch->RecordedNames.insert(stored);
        watch->KnownFiles.insert(common::modUncName_GetLocalPathFromUnc(stored));
        return Walk::Next;
    });
    if (options.changeNotifications) watch->hub = options.hub;
    watch->uID = t.settings.uID;
    watch->taskLabel = t.settings.task_label;
    watch->wake = t.job.waker();
    return watch;
}

// Stores the new row of an item. True when stored; false, with the row
// cancelled, when the database refused it. `fault`: the database itself
// failed (locked, full, lost, damaged: said once elsewhere), not the row.
bool storeNewRow(const ImportStepTools& t, JobFolderWatch& watch, const common::TaskFileRow& row, bool& fault) {
    const QString& unc = row.file_name;
    const common::NewKeyOutcome stored = t.files.addQuietly(row);
    fault = false;
    if (stored.key != 0) {
        noteTaskDatabaseWrote();
        watch.RefusedNames.remove(unc);
        return true;
    }
    if (stored.error && noteTaskDatabaseFault(*stored.error)) {
        fault = true;
        return false;
    }
    // This row alone: named once, with its task and the reason, and tried
    // again at the next walk; the items after it are recorded meanwhile.
    if (!watch.RefusedNames.contains(unc)) {
        watch.RefusedNames.insert(unc);
        const QString reason = stored.error ? stored.error->description()
                                            : QStringLiteral("every new key was taken by another writer");
        modGlobal_WriteEventLog(EventError, t.settings.uID, t.settings.task_label, QStringLiteral(" "),
                                QStringLiteral("The watched item ") + unc +
                                    QStringLiteral(" cannot be recorded in the task database (") + reason +
                                    QStringLiteral("); it is tried again at the next look, and the items after "
                                                   "it are recorded meanwhile"));
    }
    return false;
}

// New items become rows. False when the database took no row (locked,
// full, out of reach): that item and the ones after it stay new for the next
// walk. A row the database refuses for itself stays new alone.
bool recordNewItems(const ImportStepTools& t, JobFolderWatch& watch, bool searchNone, const QDateTime& now) {
    const QStringList items = watch.NewFiles.order;
    qsizetype done = 0;
    bool stored = true;
    OrderedItems rest;
    for (const QString& item : items) {
        const QString unc = common::modUncName_GetUncPath(item);
        if (!watch.RecordedNames.contains(unc)) {
            common::TaskFileRow found;
            found.task_UID = t.settings.uID;
            found.file_name = unc;
            if (searchNone) {
                found.next_action = jetZeroDate();
            } else {
                const QFileInfo info(item);
                found.file_size = info.isDir() || info.isFile() ? std::abs(t.job.GetItemSize(item)) : -1;
                found.next_action = now;  // with its UTC value: see common/RowTimes.h
                found.size_checked = now;
            }
            bool fault = false;
            if (!storeNewRow(t, watch, found, fault)) {
                if (fault) {
                    stored = false;
                    break;
                }
                rest.add(item);
                ++done;
                continue;
            }
            watch.RecordedNames.insert(unc);
        }
        watch.KnownFiles.insert(item);
        ++done;
    }
    for (qsizetype i = done; i < items.size(); ++i) rest.add(items[i]);
    watch.NewFiles = std::move(rest);
    return stored;
}

// Every item the walk found has its row: the task is past its first walk,
// and its row says so (now and then, with the time), for a restart and for
// another computer that takes the task up.
void noteWalk(const ImportStepTools& t, JobFolderWatch& watch, const QDateTime& now) {
    watch.walkedBefore = true;
    if (watch.walkNoted.isValid() && watch.walkNoted.secsTo(now) < kLastWalkNoteSeconds) return;
    watch.walkNoted = now;
    t.job.storeTaskRowValue(kLastWalkColumn, common::utcColumnValue(now));
}

// Says what "new files only" left unsearched, so that no item goes unnoticed.
void reportPresentItems(const ImportStepTools& t, qsizetype count) {
    if (count <= 0) return;
    const QString what = count == 1 ? QStringLiteral("1 item already in the watched folder when the watch started is")
                                    : QStringLiteral("%1 items already in the watched folder when the watch started are")
                                          .arg(count);
    modGlobal_WriteEventLog(EventInfo, t.settings.uID, t.settings.task_label, QStringLiteral(" "),
                            what + QStringLiteral(" recorded, not searched (new files only)"));
}

// A due row whose item may be taken now, in the order rows are taken: by
// due time, a new file before a repeat due at the same moment, then as listed.
struct Candidate {
    qint64 dueMs = 0;
    bool repeat = false;
    qint32 fileNumber = 0;
    qsizetype position = 0;
    bool operator<(const Candidate& o) const {
        if (dueMs != o.dueMs) return dueMs < o.dueMs;
        if (repeat != o.repeat) return !repeat;
        return position < o.position;
    }
};

// A time column of the rows and its UTC value, read as an instant. Reading a
// stored date-time costs a parse and a time-zone look-up, and the rows one
// walk recorded hold the same values: a pair equal to the last one read is
// taken as read.
class RowInstants {
public:
    RowInstants(const platform::AdoRecordset& rs, const QString& column)
        : local_(columnIndex(rs, column)),
          utc_(rs.hasField(column + QStringLiteral("_utc")) ? columnIndex(rs, column + QStringLiteral("_utc")) : -1) {}
    // Milliseconds since the epoch; nothing for Null.
    std::optional<qint64> of(const platform::AdoRecordset& rs) {
        const QVariant local = rs.value(local_);
        const QVariant utc = utc_ < 0 ? QVariant() : rs.value(utc_);
        if (!read_ || !same(local, lastLocal_) || !same(utc, lastUtc_)) {
            read_ = true;
            lastLocal_ = local;
            lastUtc_ = utc;
            const QDateTime at = common::storedInstant(local, utc);
            ms_ = at.isValid() ? std::optional<qint64>(at.toMSecsSinceEpoch()) : std::nullopt;
        }
        return ms_;
    }

private:
    static bool same(const QVariant& a, const QVariant& b) { return a.typeId() == b.typeId() && a == b; }
    int local_, utc_;
    bool read_ = false;
    QVariant lastLocal_, lastUtc_;
    std::optional<qint64> ms_;
};

// The due rows of the watch, in the order they are taken, and the soonest a
// row whose size was read lately is read again.
struct DueRows {
    QList<Candidate> candidates;
    std::optional<qint64> nextReading;
    void readAgainAt(qint64 ms) {
        if (!nextReading || ms < *nextReading) nextReading = ms;
    }
};

// Walks the rows for those that are due. `rowsWait` set when any is.
DueRows dueRows(JobFiles& files, qint64 nowMs, bool& rowsWait) {
    DueRows due;
    const QDateTime zero = jetZeroDate();
    const qint64 lockedOutMs = qint64(LockedOutDelay) * 1000;
    // Most rows of a large watch hold the same next_action (the zero date of
    // a row recorded and not searched, or searched already): a value equal to
    // the last row's is taken as read, as RowInstants does.
    QVariant lastStored;
    bool isDue = false;
    int nextAction = -1, fileNumber = -1, intermediate = -1;
    std::optional<RowInstants> dueAt, checkedAt;
    qsizetype position = 0;
    files.walk([&](JobFiles::Row& row) {
        const platform::AdoRecordset& rows = row.fields();
        if (nextAction < 0) {
            nextAction = row.column(QStringLiteral("next_action"));
            fileNumber = row.column(QStringLiteral("file_number"));
            intermediate = row.column(QStringLiteral("intermediate"));
            dueAt.emplace(rows, QStringLiteral("next_action"));
            checkedAt.emplace(rows, QStringLiteral("size_checked"));
        }
        const qsizetype at = position++;
        const QVariant stored = rows.value(nextAction);
        if (stored.isNull()) return Walk::Next;
        if (!lastStored.isValid() || stored.typeId() != lastStored.typeId() || stored != lastStored) {
            lastStored = stored;
            const QDateTime local = stored.toDateTime();
            isDue = local.isValid() && local > zero;
        }
        if (!isDue) return Walk::Next;
        rowsWait = true;
        // A reading stamped later than now (the clock was put back) is older
        // than its stamp: it is compared now.
        const std::optional<qint64> lastCheck = checkedAt->of(rows);
        if (lastCheck && *lastCheck <= nowMs && nowMs - *lastCheck <= lockedOutMs) {
            due.readAgainAt(*lastCheck + lockedOutMs + 1000);
            return Walk::Next;
        }
        // Its due time, stamped with it, goes back as far: no row waits for
        // the clock to catch up with the hour it was put back.
        qint64 dueMs = dueAt->of(rows).value_or(0);
        if (lastCheck && *lastCheck > nowMs) dueMs -= *lastCheck - nowMs;
        due.candidates.append({dueMs, !rows.value(intermediate).isNull(), rows.value(fileNumber).toInt(), at});
        return Walk::Next;
    });
    std::sort(due.candidates.begin(), due.candidates.end());
    return due;
}

// Picks the first due row, in due order, whose item has kept its size since
// the last reading, at least LockedOutDelay seconds ago, and sets the job's
// next due time: the picked row's, or sooner when a row waits for its next
// reading (a new file is never held back by a repeat that is not due).
// False when a checked size could not be stored.
bool chooseStableRow(const ImportStepTools& t, const QDateTime& now, bool& rowsWait) {
    JobFiles& files = t.files;
    rowsWait = false;
    t.job.setNextActionTime(now.addDays(1));
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 lockedOutMs = qint64(LockedOutDelay) * 1000;
    DueRows due = dueRows(files, nowMs, rowsWait);
    bool stored = true;
    for (const Candidate& candidate : std::as_const(due.candidates)) {
        const std::optional<Walk> said = files.visitFile(candidate.fileNumber, [&](JobFiles::Row& row) {
            const QString name = row.value(QStringLiteral("file_name")).toString();
            const QString item = common::modUncName_GetLocalPathFromUnc(name);
            if (isSymbolicLink(item)) {  // put in the item's place since it was recorded
                modGlobal_WriteEventLog(EventError, t.settings.uID, t.settings.task_label, QStringLiteral(" "),
                                        name + kSymbolicLinkMessage);
                row.setValue(QStringLiteral("next_action"), jetZeroDate());
                stored = row.store().ok();
                return stored ? Walk::Next : Walk::Stop;
            }
            const qint64 size = t.job.GetItemSize(item);
            if (size > 0 && row.value(QStringLiteral("file_size")).toLongLong() == size) return Walk::Pick;
            row.setTime(QStringLiteral("size_checked"), now);
            row.setValue(QStringLiteral("file_size"), std::abs(size));
            stored = row.store().ok();
            if (stored) due.readAgainAt(nowMs + lockedOutMs + 1000);
            return stored ? Walk::Next : Walk::Stop;
        });
        if (!said || *said == Walk::Next) continue;
        if (*said == Walk::Stop) return false;
        const qint64 dueMs = due.nextReading ? std::min(*due.nextReading, candidate.dueMs) : candidate.dueMs;
        t.job.setNextActionTime(dueMs <= nowMs ? now : now.addMSecs(dueMs - nowMs));
        return true;
    }
    // Nothing to take yet: no row picked.
    if (due.nextReading) t.job.setNextActionTime(now.addMSecs(*due.nextReading - nowMs));
    return true;
}

}  // namespace

bool clsJob_NextMonitoredFile(const ImportStepTools& t, const WatchOptions& options) {
    const QDateTime now = clsJob_Now();
    try {
        std::shared_ptr<JobFolderWatch> watch = t.watch.FolderWatch;  // kept through the event loop below
        if (t.job.firstRun() || !watch) {
            watch = startWatch(t, options);
            t.watch.FolderWatch = watch;
        }
        const bool everything = !watch->hub || watch->lost || !watch->lastFullWalk.isValid() ||
                                watch->lastFullWalk.secsTo(now) >= options.fullWalkSeconds;
        if (!lookForNewItems(t, *watch, everything, now)) return true;  // paused, cancelled or shutting down
        if (!watch->NewFiles.isEmpty()) {
            // With new files only, what the folders hold at the task's first
            // walk is recorded and never searched. A job made again after a
            // restart is past it: what arrived while the service was down is
            // new. Rows recorded before stay as they were.
            const bool searchNone = !watch->walkedBefore && t.settings.new_files_only != 0;
            const qsizetype found = watch->NewFiles.size();
            const bool stored = recordNewItems(t, *watch, searchNone, now);
            if (searchNone) reportPresentItems(t, found - watch->NewFiles.size());
            if (!stored) {
                t.job.setNextActionTime(now.addSecs(monitorDelaySeconds()));
                return true;
            }
        }
        noteWalk(t, *watch, now);
        bool rowsWait = false;
        if (!chooseStableRow(t, now, rowsWait)) {
            t.job.setNextActionTime(now.addSecs(monitorDelaySeconds()));
            return true;
        }
        // With no row waiting, a look before the next whole walk would find
        // only what a notification names, and a notification wakes the job.
        QDateTime latest = now.addSecs(monitorDelaySeconds());
        if (!rowsWait && watch->toldOfEveryChange())
            latest = std::max(latest, watch->lastFullWalk.addSecs(options.fullWalkSeconds));
        if (!watch->unreadable.isEmpty()) latest = std::min(latest, now.addSecs(kUnreadableLookSeconds));
        if (t.job.nextActionTime() > latest) t.job.setNextActionTime(latest);
        // What was notified while this tick ran is looked at on the next one
        // (not on this one: the row chosen above may not be due yet).
        if (watch->hasNews() && watch->wake) QTimer::singleShot(0, watch->wake);
        return true;
    } catch (const std::exception& e) {
        t.job.stepFault(e, QStringLiteral("(TVS1029) "), StepFaultLog::Task);
        t.job.setNextActionTime(now.addSecs(monitorDelaySeconds()));
        return true;
    }
}

void clsJob_CloseWatch(const ImportStepTools& t) {
    std::shared_ptr<JobFolderWatch>& watch = t.watch.FolderWatch;
    if (!watch) return;
    watch->closed = true;
    if (watch->hub) watch->hub->removeAll(*watch);
    watch.reset();
}

}  // namespace tavrelsvc
