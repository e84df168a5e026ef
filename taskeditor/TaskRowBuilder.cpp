/*
 * Turns the editor's control values and a snapshot of client globals into a task row and its
 * data-file names, or into a refusal that carries a message and the object name of the control at
 * fault. `buildTaskRows` runs fixed steps that each fill part of the row; the first refusal stops
 * the build. The order matters: file names need the schedule, start time and import filter set by
 * earlier steps, and length checks run only once every text is in place. The file also offers
 * column capacities and peak-list folder name checks.
 */
#include "taskeditor/TaskRowBuilder.h"

#include "clientcore/ComponentProbes.h"
#include "clientcore/ClientGlobals.h"
#include "common/ImportFilters.h"
#include "common/PeakListFolders.h"
#include "common/TaskDbTables.h"
#include "common/TaskSettings.h"
#include "common/TaskVocabulary.h"
#include "common/UncName.h"
#include "filteropts/NumberText.h"
#include "filteropts/OptionString.h"
#include "clientcore/ClientClock.h"
#include "taskeditor/TaskChecks.h"
#include "taskeditor/TaskEditorState.h"

#include <cmath>
#include <limits>

namespace tavrel {

namespace {

// Lengths are counted in `QString` units. For example, a 70-unit label against a capacity of 64
// reads "… is 70 characters long; a task can hold at most 64".
QString lengthRefusal(const QString& what, const QString& value, int capacity) {
    return QStringLiteral("%1 is %2 characters long; a task can hold at most %3")
        .arg(what)
        .arg(value.size())
        .arg(capacity);
}

qint16 flag(const CheckControl& c) { return c.checked ? 1 : 0; }

// A stage without a command keeps no flags (its three columns stay Null).
common::TaskStage stageOf(const ExternalProcess& p) {
    // With a command, wait and halt are squeezed to 0 or 1; a stored wait of 2 becomes 1.
    if (p.command.isEmpty()) return {};
    return {p.command, qint16(p.wait != 0 ? 1 : 0), qint16(p.halt != 0 ? 1 : 0)};
}

// Any value other than the first three options, including one out of range, is stored as a
// follower task.
QString scheduleType(int option) {
    switch (option) {
        case SchedNow: return common::word(common::ScheduleType::Now);
        case SchedMonitor: return common::word(common::ScheduleType::Monitor);
        case SchedTimed: return common::word(common::ScheduleType::Timed);
        default: return common::word(common::ScheduleType::Follower);
    }
}

// Whole numbers as the database rounds them: half away from zero.
std::optional<qint64> whole(double d) {
    // NaN and infinities give no number. `std::round` maps 2.5 to 3 and −2.5 to −3. The ±9.2e18
    // bound keeps the cast inside the range of qint64.
    if (!std::isfinite(d)) return std::nullopt;
    const double r = std::round(d);
    if (r < -9.2e18 || r > 9.2e18) return std::nullopt;
    return static_cast<qint64>(r);
}

template <class Int>
std::optional<Int> fitted(std::optional<qint64> n, qint64 low, qint64 high) {
    // An empty input stays empty, and both bounds are inclusive. `whole(0.4)` gives 0, which fails
    // a lower bound of 1.
    if (!n || *n < low || *n > high) return std::nullopt;
    return static_cast<Int>(*n);
}

QString withoutTrailingSeparator(const QString& path) {
    // A root folder keeps its separator: "/" alone is the whole path.
    if (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        return path.chopped(1);
    return path;
}

}  // namespace

int taskColumnLength(const QString& column) { return common::columnLength(common::kTasksTable, column); }

int fileColumnLength(const QString& column) { return common::columnLength(common::kFilesTable, column); }

// The clock is read once here, so every file row due "now" gets this same moment.
RowSources rowSourcesFromClient() {
    return {LocalUserName,   LocalComputerName,   ServerUser,        ImportFilterOptions, SciexLibraryOwnOptions,
            SciexLibraryVersion, AnalystOptionValues, AnalystOptionKeys, clientNow()};
}

QString peakListFolderRefusal(qint32 taskUid, const QString& label, common::PeakListFolderRefusal refusal) {
    switch (refusal) {
        case common::PeakListFolderRefusal::TooLong:
            // The too-long message shows only the first 40 characters of the folder name, followed
            // by "...".
            return QStringLiteral("The task label is too long for the name of the task's peak-list folder \"%1\": a "
                                  "folder name can have at most %2 bytes")
                .arg(common::peakListFolderName(taskUid, label).left(40) + QStringLiteral("..."))
                .arg(common::kFileNameBytes);
        case common::PeakListFolderRefusal::LeavesRoot:
        // Both cases fall through to the general message below.
        case common::PeakListFolderRefusal::NoLabel: break;
    }
    return QStringLiteral("The task label \"%1\" cannot name a peak-list folder: the service would refuse the task")
        .arg(label);
}

QString checkFolderName(qint32 taskUid, const QString& label) {
    // An empty base folder is passed, so only the name built from uid and label is judged; an
    // empty result means the label is acceptable.
    const common::PeakListFolder folder = common::peakListFolder(QString(), taskUid, label);
    return folder.ok() ? QString() : peakListFolderRefusal(taskUid, label, *folder.refusal);
}

namespace {

// A refusal of Run: the message and the object name of the control at fault.
struct Refusal {
    QString text;
    // Left empty when no control is at fault, as for the user and computer names.
    const char* field = "";
};
using Step = std::optional<Refusal>;

// Who made the task, where, and the server user it runs as: the entry chosen,
// not the first one of the same name.
void takeOwnerAndOrigin(const TaskEditorState& s, const RowSources& src, common::TaskRow& r) {
    r.user_name = src.localUserName;
    r.computer_name = src.localComputerName;
    const int owner = s.cboTaskOwner.current;
    // The id is taken only when the list is enabled, the index lies within `serverUsers`, and the
    // name at that index matches the shown text. Otherwise `sorvex_user_id` stays unset.
    if (s.cboTaskOwner.enabled && owner >= 0 && owner < src.serverUsers.size() &&
        src.serverUsers[owner].user_name == s.cboTaskOwner.currentText())
        r.sorvex_user_id = src.serverUsers[owner].user_id;
}

Step takeFollowUpChoice(const TaskEditorState& s, common::TaskRow& r) {
    // An index of −1, meaning nothing is chosen, is stored as 0.
    r.follow_up = static_cast<qint16>(std::max(s.cboTaskFU.current, 0));
    r.fu_interval = s.cboTaskFUInterval.currentText();
    const auto repeats = fitted<qint32>(whole(s.cboTaskFUNumber.currentText().toDouble()), 1,
                                        std::numeric_limits<qint32>::max());
    if (!repeats)
        return Refusal{QStringLiteral("Invalid follow-up repeat count: ") + s.cboTaskFUNumber.currentText(),
                       "cboTaskFUNumber"};
    r.fu_number = *repeats;
    r.fu_task = s.cboTaskFUTask.currentText();
    return std::nullopt;
}

Step takeImportFilter(const TaskEditorState& s, const RowSources& src, common::TaskRow& r) {
    // An empty filter choice is stored as `NoneChosen`.
    r.import_filter = s.filterText().isEmpty() ? common::NoneChosen : s.filterText();
    const int k = common::importFilterIndex(r.import_filter);
    const QString options = k >= 0 ? src.options[static_cast<std::size_t>(k)] : QString();
    // Quellmark picks peaks by the settings of its processing-options file:
    // a task without one could only fail at its first file.
    if (k == common::FilterQuellmark && options.section(QLatin1Char(','), 0, 0).trimmed().isEmpty())
        return Refusal{QStringLiteral("No Sorvex Quellmark processing options file (.opt) is chosen for this task: "
                                      "choose one on the tab \"Sorvex Quellmark\" of Options ..."),
                       "cmdTaskOptions"};
    // Without options for this filter, `filter_options` is left unset.
    if (options.isEmpty()) return std::nullopt;
    // The library's own options are written as its version plus values, with the keys in
    // `filter_fields`; `loadFilterOptions` splits them back and keeps them only when the version
    // matches.
    if (k == common::FilterAnalyst && src.sciexOwnOptions) {
        r.filter_options = filteropts::composeLibraryOptions({src.sciexVersion, src.sciexValues});
        r.filter_fields = src.sciexKeys;
    } else {
        r.filter_options = options;
    }
    // An empty result from `checkOptionsLength` means the options fit.
    if (const QString tooLong = filteropts::checkOptionsLength(k, r.filter_options); !tooLong.isEmpty())
        return Refusal{tooLong, "cmdTaskOptions"};
    return std::nullopt;
}

Step takeFlagsAndPriority(const TaskEditorState& s, common::TaskRow& r) {
    // Every flag, those set by rules included, is stored as 0 or 1 from its check box.
    for (const TaskFlagCheck& check : kTaskFlagChecks) r.*check.column = flag(s.*check.control);
    // A follower task has no list of data files to merge.
    if (s.optTaskSched == SchedFollower) r.merge_data_files = 0;
    const auto priority = fitted<qint16>(whole(s.cboTaskSearchPriority.currentText().toDouble()), -20, 0);
    if (!priority || s.cboTaskSearchPriority.currentText().isEmpty())
        return Refusal{QStringLiteral("Invalid search priority: ") + s.cboTaskSearchPriority.currentText(),
                       "cboTaskSearchPriority"};
    r.search_priority = *priority;
    return std::nullopt;
}

void takeFolderAndSchedule(const TaskEditorState& s, BuiltTask& task) {
    common::TaskRow& r = task.row;
    // Both the built task and the row get the path without its trailing separator. An empty path
    // leaves `monitor_directory` unset.
    task.txtTaskPath = withoutTrailingSeparator(s.txtTaskPath.text);
    if (!task.txtTaskPath.isEmpty()) r.monitor_directory = common::modUncName_GetUncPath(task.txtTaskPath);
    // The date part of one control is joined with the time part of the other.
    r.start_time = QDateTime(s.dtpTaskDate.value.date(), s.dtpTaskTime.value.time());
    r.schedule_type = scheduleType(s.optTaskSched);
}

// A threshold the follow-up condition uses must be a number: text without
// one would be stored as 0 and the follow-up would never fire.
Step takeFollowUpScore(const TaskEditorState& s, common::TaskRow& r) {
    // The number test applies only when a follow-up condition is chosen (index above 0). The range
    // check below runs either way.
    if (s.cboTaskFU.current > 0 && !filteropts::startsWithNumber(s.txtTaskFUScore.text))
        return Refusal{QStringLiteral("The follow-up threshold \"%1\" is not a number").arg(s.txtTaskFUScore.text),
                       "txtTaskFUScore"};
    // The threshold is rounded half away from zero, so "12.5" is stored as 13.
    const auto score = fitted<qint32>(whole(filteropts::readNumber(s.txtTaskFUScore.text)),
                                      std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    if (!score)
        return Refusal{QStringLiteral("The follow-up score %1 is out of range: it must lie between %2 and %3")
                           .arg(s.txtTaskFUScore.text)
                           .arg(std::numeric_limits<qint32>::min())
                           .arg(std::numeric_limits<qint32>::max()),
                       "txtTaskFUScore"};
    r.fu_score = *score;
    return std::nullopt;
}

// The label, the parameter file, the wild card and the external processes; a
// new task's status.
void takeTextsAndActions(const TaskEditorState& s, BuiltTask& task) {
    common::TaskRow& r = task.row;
    // An empty label or a single space is stored as "Untitled"; the load side uses the same rule
    // when it prefixes "Copy of ".
    r.task_label = s.txtTaskLabel.text > QStringLiteral(" ") ? s.txtTaskLabel.text : QStringLiteral("Untitled");
    r.parameter_set = common::modUncName_GetUncPath(s.txtTaskParam.text);
    QString wild = trimBlanks(s.txtTaskWild.text);
    // One leading separator is dropped, so "\*.raw" becomes "*.raw". The built task keeps an empty
    // wild card, while the row gets "*.*" in its place.
    if (wild.startsWith(QLatin1Char('\\')) || wild.startsWith(QLatin1Char('/'))) wild.remove(0, 1);
    task.txtTaskWild = wild;
    r.monitor_filename = wild.isEmpty() ? QStringLiteral("*.*") : wild;
    r.task_status = common::word(common::TaskStatus::New);
    for (const common::TaskStageId id : common::kTaskStages)
        r.stage(id) = stageOf(s.externalProcesses.stage[static_cast<std::size_t>(id)]);
}

// Every text against its column: PostgreSQL refuses what is too long.
Step checkTextLengths(const common::TaskRow& r) {
    const struct {
        const char* what;
        const char* column;
        QString value;
        const char* field;
    } texts[] = {
        {"The task label", "task_label", r.task_label, "txtTaskLabel"},
        {"The parameter file path", "parameter_set", r.parameter_set, "txtTaskParam"},
        {"The import filter name", "import_filter", r.import_filter, "cboTaskFilter"},
        {"The folder to monitor", "monitor_directory", r.monitor_directory, "txtTaskPath"},
        {"The wild card", "monitor_filename", r.monitor_filename, "txtTaskWild"},
        {"The follow-up task", "fu_task", r.fu_task, "cboTaskFUTask"},
        {"The follow-up interval", "fu_interval", r.fu_interval, "cboTaskFUInterval"},
        {"The user name", "user_name", r.user_name.value_or(QString()), ""},
        {"The computer name", "computer_name", r.computer_name.value_or(QString()), ""}};
    // Texts are checked in table order and the first one that overflows is refused.
    for (const auto& text : texts) {
        const int capacity = taskColumnLength(QString::fromLatin1(text.column));
        if (text.value.size() > capacity)
            return Refusal{lengthRefusal(QString::fromLatin1(text.what), text.value, capacity), text.field};
    }
    return std::nullopt;
}

// The file rows of a "now" or "timed" task, due at once or at its start.
Step takeFileNames(const TaskEditorState& s, const RowSources& src, BuiltTask& task) {
    const int schedule = s.optTaskSched;
    // Only "now" and "timed" tasks carry file rows; others return without names.
    if (schedule != SchedNow && schedule != SchedTimed) return std::nullopt;
    // Relies on `takeFolderAndSchedule` having set `start_time` already.
    task.fileNextAction = schedule == SchedNow ? src.now : task.row.start_time;
    const int capacity = fileColumnLength(QStringLiteral("file_name"));
    for (const QString& item : s.lstTaskFiles) {
        // The 4000 Series descriptors are the library's own, not paths.
        const QString name =
            task.row.import_filter == common::filtername::TS2Sorvex ? item : common::modUncName_GetUncPath(item);
        if (name.size() > capacity)
            return Refusal{lengthRefusal(QStringLiteral("The data file name ") + item, name, capacity), "lstTaskFiles"};
        task.fileNames << name;
    }
    return std::nullopt;
}

// The partly built task stays in the outcome next to the refusal.
BuildOutcome refused(BuildOutcome out, const Refusal& refusal) {
    out.refusal = refusal.text;
    out.field = QString::fromLatin1(refusal.field);
    return out;
}

}  // namespace

BuildOutcome buildTaskRows(const TaskEditorState& s, const RowSources& src) {
    BuildOutcome out;
    BuiltTask& task = out.task;
    takeOwnerAndOrigin(s, src, task.row);
    // Each step may read fields set by an earlier one, so the order is fixed; the first refusal
    // ends the build.
    if (const Step no = takeFollowUpChoice(s, task.row)) return refused(out, *no);
    if (const Step no = takeImportFilter(s, src, task.row)) return refused(out, *no);
    if (const Step no = takeFlagsAndPriority(s, task.row)) return refused(out, *no);
    takeFolderAndSchedule(s, task);
    if (const Step no = takeFollowUpScore(s, task.row)) return refused(out, *no);
    takeTextsAndActions(s, task);
    if (const Step no = checkTextLengths(task.row)) return refused(out, *no);
    if (const Step no = takeFileNames(s, src, task)) return refused(out, *no);
    return out;
}

}  // namespace tavrel
