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

// Where the check box of a flag stands on the page: the part of the page it
// belongs to (shown and hidden with that part) and its cell in the part's
// frame. The keyboard reaches it right after the control before it there.
enum class FlagPart {
    FileList,  // frame "Data file list", with the data file list
    Monitor,   // frame "Data file list", with the monitored folder
    FollowUp,  // frame "Follow-up"
    Actions,   // frame "Actions", a single row: column 0 is "External processes ..."
};
struct FlagPlace {
    FlagPart part;
    int row;
    int column;
    int columnSpan = 1;
};

// How the editor keeps a flag's check box. Run stores every one as 0 or 1
// (a follower task merges nothing: its merge flag is 0).
enum class FlagKeeping {
    // A reset unticks it and a stored task ticks it by its flag.
    Plain,
    // The editor's rules set it, in the order they need (TaskEditor.cpp,
    // TaskEditorReset.cpp, TaskEditorLoad.cpp).
    ByRules,
};

// A check box of the page that holds a flag of the task's settings.
struct TaskFlagCheck {
    CheckControl TaskEditorState::*control;
    qint16 common::TaskSettings::*column;
    const char* name;  // the check box's object name, that of its control
    const char* caption;
    FlagPlace place;
    FlagKeeping keeping = FlagKeeping::Plain;
};

// Every check box of the page, in the order the page makes them. A new flag
// is its control above and its line here.
inline constexpr TaskFlagCheck kTaskFlagChecks[] = {
    {&TaskEditorState::chkTaskMergeFiles, &common::TaskSettings::merge_data_files, "chkTaskMergeFiles",
     "Merge MS/MS files into single search", {FlagPart::FileList, 5, 0, 2}},
    {&TaskEditorState::chkTaskSubDir, &common::TaskSettings::sub_directories, "chkTaskSubDir", "Include sub-folders",
     {FlagPart::Monitor, 10, 0, 2}},
    {&TaskEditorState::chkTaskNewOnly, &common::TaskSettings::new_files_only, "chkTaskNewOnly", "New files only",
     {FlagPart::Monitor, 11, 0, 2}, FlagKeeping::ByRules},
    {&TaskEditorState::chkTaskFUDiscard, &common::TaskSettings::fu_discard, "chkTaskFUDiscard", "Discard results",
     {FlagPart::FollowUp, 1, 0, 3}},
    {&TaskEditorState::chkTaskFURepeat, &common::TaskSettings::fu_repeat, "chkTaskFURepeat", "Repeat at intervals of",
     {FlagPart::FollowUp, 2, 0}, FlagKeeping::ByRules},
    {&TaskEditorState::chkTaskFUMove, &common::TaskSettings::fu_move, "chkTaskFUMove", "Pass data to",
     {FlagPart::FollowUp, 3, 0}, FlagKeeping::ByRules},
    {&TaskEditorState::chkTaskAutoPrint, &common::TaskSettings::auto_print, "chkTaskAutoPrint", "Auto-print results",
     {FlagPart::Actions, 0, 1}},
};

}  // namespace tavrel
