// Loading a stored task into a freshly reset editor: the reverse of the
// mapping by which Run writes the task row and its file rows.
#include "taskeditor/TaskEditor.h"

#include "clientcore/ComponentProbes.h"
#include "common/ImportFilters.h"
#include "clientcore/ClientLoadPreferences.h"
#include "common/TaskSettings.h"
#include "common/TaskVocabulary.h"
#include "common/UncName.h"
#include "filteropts/OptionString.h"
#include "platform/Error.h"

#include <algorithm>

namespace tavrel {

using S = TaskEditorState;

namespace {

int indexOf(const ListControl& list, const QString& text) {
    return static_cast<int>(list.items.indexOf(text));  // exact, the first from index 0
}

bool isFlag(qint16 v) { return v == 0 || v == 1; }

QString localPath(const QString& stored) { return common::modUncName_GetLocalPathFromUnc(stored); }

bool listed(const common::TaskFileRow& file, const QString& filter, bool merged) {
    const QString name = file.file_name.toLower();
    // The rows the service adds for the samples of a sample list, its merged
    // peak list and the further samples of an expanded raw file are its own.
    if (filter == common::filtername::MassLynx && !name.endsWith(QLatin1String(".spl"))) return false;
    if (merged && name.endsWith(QLatin1String("sorvex_tavrel_merge.qpl"))) return false;
    return file.sample_number.value_or(0) <= 1;
}

void check(const common::TaskRow& r) {
    const qint16 followUp = r.follow_up;
    if (followUp < FollowUpNone || followUp > FollowUpProbability)
        throw platform::Error(platform::errnum::InvalidPropertyValue,
                              QStringLiteral("Task %1 holds the follow-up condition %2, which this "
                                             "editor does not know")
                                  .arg(r.uID)
                                  .arg(followUp));
    if (!isFlag(r.auto_print))
        throw platform::Error(platform::errnum::InvalidPropertyValue,
                              QStringLiteral("Task %1 holds the auto-print value %2, which is neither "
                                             "0 nor 1")
                                  .arg(r.uID)
                                  .arg(r.auto_print));
}

int scheduleOption(const QString& type) {
    switch (common::scheduleTypeOf(type).value_or(common::ScheduleType::Now)) {
        case common::ScheduleType::Monitor: return SchedMonitor;
        case common::ScheduleType::Timed: return SchedTimed;
        case common::ScheduleType::Follower: return SchedFollower;
        case common::ScheduleType::Now: break;
    }
    return SchedNow;
}

}  // namespace

void TaskEditor::LoadTaskIntoEditor(const StoredTask& task, const QList<qint32>& ownerIds) {
    const common::TaskRow& r = task.row;
    check(r);
    loadOwner(r, ownerIds);
    const bool filterMissing = !loadImportFilter(r);
    loadFilterOptions(r);
    chooseOrWarn(&S::cboTaskFUInterval, r.fu_interval, QStringLiteral("follow up interval"), 0);
    chooseOrWarn(&S::cboTaskFUNumber, QString::number(r.fu_number), QStringLiteral("follow up number"), 0);
    loadFollower(r);
    loadFollowUpChecks(r);
    chooseOrWarn(&S::cboTaskSearchPriority, QString::number(r.search_priority), QStringLiteral("search priority"), 20);
    loadFolderAndStart(r);
    loadDataFiles(task, filterMissing);
    // The schedule, last of the controls it enables: it shows its own.
    setSchedule(scheduleOption(r.schedule_type));
    loadTextsAndActions(r);
}

// The owner, when the server still lists its user id.
void TaskEditor::loadOwner(const common::TaskRow& r, const QList<qint32>& ownerIds) {
    ListControl& owner = state_.cboTaskOwner;
    if (!owner.enabled || !r.sorvex_user_id) return;
    for (int i = 0; i < owner.items.size() && i < ownerIds.size(); ++i)
        if (ownerIds[i] == *r.sorvex_user_id) {
            owner.current = i;
            return;
        }
    say(QStringLiteral("Warning: not authorised to submit a task using the previous Sorvex user ID: ") +
        QString::number(*r.sorvex_user_id));
}

// The import filter, or the first one when this computer lacks it (false).
bool TaskEditor::loadImportFilter(const common::TaskRow& r) {
    const int filterItem = indexOf(state_.cboTaskFilter, r.import_filter);
    if (filterItem < 0)
        say(QStringLiteral("Warning: specified raw data filter (") + r.import_filter +
            QStringLiteral(") not available"));
    setFilterIndex(std::max(filterItem, 0));
    return filterItem >= 0;
}

// The task's filter options go to the filter now selected.
void TaskEditor::loadFilterOptions(const common::TaskRow& r) {
    const int k = common::importFilterIndex(state_.filterText());
    if (k < 0) return;
    ImportFilterOptions[static_cast<std::size_t>(k)] = r.filter_options;
    if (k != common::FilterAnalyst || !SciexLibraryOwnOptions) return;
    const auto library = filteropts::splitLibraryOptions(r.filter_options);
    if (!library || library->version != SciexLibraryVersion) {
        say(QStringLiteral("Warning: Data import filter options in selected task are for a different "
                           "version of sorvex.dll, keeping current settings"));
        return;
    }
    AnalystOptionValues = library->values;
    AnalystOptionKeys = r.filter_fields;
}

// The list's item of that text, or `fallback` with a warning naming `what`.
void TaskEditor::chooseOrWarn(ListControl S::*control, const QString& text, const QString& what, int fallback) {
    ListControl& list = state_.*control;
    list.current = indexOf(list, text);
    if (list.current >= 0) return;
    say(QStringLiteral("Warning: invalid value (") + text + QStringLiteral(") for ") + what);
    list.current = fallback;
}

// The follower task, when it is still an active one.
void TaskEditor::loadFollower(const common::TaskRow& r) {
    const QString follower = common::parseFollowUpTaskText(r.fu_task) ? r.fu_task : common::NoneChosen;
    const int followerItem = indexOf(state_.cboTaskFUTask, follower);
    if (followerItem < 0 && r.follow_up > 0)
        say(QStringLiteral("Warning: Task ") + r.fu_task + QStringLiteral(" is not an active task"));
    state_.cboTaskFUTask.current = std::max(followerItem, 0);
}

// The follow-up condition and the check boxes that rules tie to it, in this
// order: move and repeat set each other, so the later one decides.
void TaskEditor::loadFollowUpChecks(const common::TaskRow& r) {
    setFollowUpIndex(r.follow_up);
    setMove(r.fu_move != 0);
    setRepeat(r.fu_repeat != 0);
    setNewOnly(r.new_files_only != 0);
}

// The monitored folder and the start.
void TaskEditor::loadFolderAndStart(const common::TaskRow& r) {
    if (!r.monitor_directory.isEmpty()) state_.txtTaskPath.text = localPath(r.monitor_directory);
    state_.dtpTaskDate.value = r.start_time;
    state_.dtpTaskTime.value = r.start_time;
}

// The data files of a task that has a list of them.
void TaskEditor::loadDataFiles(const StoredTask& task, bool filterMissing) {
    const common::TaskRow& r = task.row;
    S& s = state_;
    s.lstTaskFiles.clear();
    const std::optional<common::ScheduleType> schedule = common::scheduleTypeOf(r.schedule_type);
    if (schedule != common::ScheduleType::Now && schedule != common::ScheduleType::Timed) return;
    const bool merged = r.merge_data_files == 1;
    // Raw files of a filter this computer lacks would be sent as peak lists
    // under "--- None ---": the copy gets none of them.
    const bool hasListedFiles = std::any_of(task.files.begin(), task.files.end(), [&](const common::TaskFileRow& file) {
        return listed(file, r.import_filter, merged);
    });
    if (filterMissing && hasListedFiles) {
        say(QStringLiteral("Warning: the task's data files are left out, they need the raw data filter (") +
            r.import_filter + QStringLiteral(")"));
        return;
    }
    const QString selected = s.filterText();
    for (const common::TaskFileRow& file : task.files) {
        if (!listed(file, selected, merged)) continue;
        s.lstTaskFiles << (selected == common::filtername::TS2Sorvex ? file.file_name : localPath(file.file_name));
    }
}

// The texts, the plain check boxes and the external processes.
void TaskEditor::loadTextsAndActions(const common::TaskRow& r) {
    S& s = state_;
    s.txtTaskFUScore.text = QString::number(r.fu_score);
    s.txtTaskLabel.text = QStringLiteral("Copy of ") +
                          (r.task_label > QStringLiteral(" ") ? r.task_label : QStringLiteral("Untitled"));
    s.txtTaskParam.text = localPath(r.parameter_set);
    s.txtTaskWild.text = r.monitor_filename;
    for (const TaskFlagCheck& flag : kTaskFlagChecks)
        if (flag.keeping == FlagKeeping::Plain) (s.*flag.control).checked = r.*flag.column != 0;
    for (const common::TaskStageId id : common::kTaskStages) {
        const common::TaskStage& stage = r.stage(id);
        // The flags become check boxes, which know only 0 and 1.
        s.externalProcesses.stage[static_cast<std::size_t>(id)] =
            ExternalProcess{stage.command, qint16(stage.wait != 0 ? 1 : 0), qint16(stage.halt != 0 ? 1 : 0)};
    }
}

}  // namespace tavrel
