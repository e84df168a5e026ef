#pragma once
// The task editor's controls as values: every control of the "&Task Editor"
// tab under its own name, with what it holds and whether it is enabled (and,
// for the groups the schedule swaps, shown). The model changes these; the
// page only mirrors them onto its widgets.
#include "common/TaskSettings.h"
#include "common/TaskVocabulary.h"
#include "params/EditorControls.h"
#include "taskeditor/ExternalProcesses.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace tavrel {

// The follower-task list: items are follow-up task texts
// (common::followUpTaskText), each with its task number as item data (-1 for
// "--- None ---").
struct FollowerListControl : ListControl {
    QList<qint32> itemData;
    bool operator==(const FollowerListControl&) const = default;
};

struct ButtonControl {
    bool enabled = true;
    bool operator==(const ButtonControl&) const = default;
};

struct DateControl {
    QDateTime value;
    bool enabled = false;
    bool operator==(const DateControl&) const = default;
};

// optTaskSched, by index.
enum ScheduleOption : int { SchedNow = 0, SchedMonitor = 1, SchedTimed = 2, SchedFollower = 3 };
// cboTaskFU, by index: the stored follow_up (common::FollowUpCondition).
inline constexpr int FollowUpNone = common::stored(common::FollowUpCondition::None);
inline constexpr int FollowUpScore = common::stored(common::FollowUpCondition::ScoreBelow);
inline constexpr int FollowUpProbability = common::stored(common::FollowUpCondition::Probability);

struct TaskEditorState {
    // Frame "Task".
    TextControl txtTaskLabel;
    ButtonControl cmdTaskRun;

    // Frame "Parameter set".
    TextControl txtTaskParam;

    // Frame "Data import filter".
    ListControl cboTaskFilter;
    ButtonControl cmdTaskOptions;

    // Frame "Data file list", the part of "Start now" and "Start at" tasks.
    bool fileListShown = true;
    QStringList lstTaskFiles;
    ButtonControl cmdTaskFolderAdd;
    CheckControl chkTaskMergeFiles;
    // The part of "Real-time monitor" tasks.
    bool monitorShown = false;
    TextControl txtTaskPath;
    TextControl txtTaskWild;
    CheckControl chkTaskSubDir;
    CheckControl chkTaskNewOnly;
    // The note of "Follow-up" tasks.
    bool followerNoteShown = false;

    // Frame "Schedule".
    int optTaskSched = SchedNow;
    DateControl dtpTaskDate;
    DateControl dtpTaskTime;
    ListControl cboTaskSearchPriority;

    // Frame "Follow-up".
    ListControl cboTaskFU;
    TextControl txtTaskFUScore;
    CheckControl chkTaskFUDiscard;
    CheckControl chkTaskFURepeat;
    ListControl cboTaskFUNumber;
    ListControl cboTaskFUInterval;
    CheckControl chkTaskFUMove;
    FollowerListControl cboTaskFUTask;

    // Frame(10) "Owner": enabled with its list.
    ListControl cboTaskOwner;

    // Frame "Actions".
    CheckControl chkTaskAutoPrint;
    ExternalProcessSettings externalProcesses;

    QString filterText() const { return cboTaskFilter.currentText(); }
    bool operator==(const TaskEditorState&) const = default;
};

// The check boxes that hold a flag of the task's settings as it is, with no
// rule of their own: a reset unticks them, a stored task ticks them by its
// flags, and Run stores them as 0 or 1.
inline constexpr std::pair<CheckControl TaskEditorState::*, qint16 common::TaskSettings::*> kTaskFlagChecks[] = {
    {&TaskEditorState::chkTaskSubDir, &common::TaskSettings::sub_directories},
    {&TaskEditorState::chkTaskAutoPrint, &common::TaskSettings::auto_print},
};

}  // namespace tavrel
