// The rules that tie the editor's controls together, and what the user does.
#include "taskeditor/TaskEditor.h"

#include "common/ImportFilters.h"
#include "common/TaskVocabulary.h"

#include <algorithm>

namespace tavrel {

using S = TaskEditorState;

namespace {

// What choosing one import filter sets on the options button, the wildcard, the new-only box and
// the folder-add button.
struct FilterRule {
    const QString* filter;
    bool options;
    const char* wildcard;
    bool newOnly;  // enabled and ticked, else disabled and unticked
    bool folderAdd;
};

// Rows are matched by comparing the filter's text with *filter; a filter with no row changes
// nothing except disabling folder-add.
const FilterRule kFilterRules[] = {
    {&common::filtername::None, false, "*.*", true, false},
    {&common::filtername::Lcq, true, "*.RAW", true, false},
    {&common::filtername::MassLynx, true, "*.SPL", false, false},
    {&common::filtername::Analyst, true, "*.WIFF", true, false},
    {&common::filtername::Voyager, true, "*.dat", true, false},
    {&common::filtername::Quellmark, true, "*.*", true, true},
    {&common::filtername::TS2Sorvex, true, "*", false, false},
};

}  // namespace

TaskEditor::TaskEditor() {
    // Until the first reset the editor offers nothing to run.
    state_.cmdTaskRun.enabled = false;
}

// Hands over the collected messages and leaves the list empty.
EditorMessages TaskEditor::takeMessages() { return std::exchange(messages_, {}); }

void TaskEditor::say(const QString& text) { messages_.append({text, platform::vbOKOnly}); }

// ---- The rules ----

void TaskEditor::cboTaskFilter_Click() {
    // Disabled before the search, so a filter with no matching rule ends with folder-add off.
    state_.cmdTaskFolderAdd.enabled = false;
    const QString filter = state_.filterText();
    for (const FilterRule& rule : kFilterRules) {
        if (filter != *rule.filter) continue;
        state_.cmdTaskOptions.enabled = rule.options;
        state_.txtTaskWild.text = QString::fromLatin1(rule.wildcard);
        state_.chkTaskNewOnly.enabled = rule.newOnly;
        // setNewOnly runs no rule, so this sets the tick without any chained change.
        setNewOnly(rule.newOnly);
        state_.cmdTaskFolderAdd.enabled = rule.folderAdd;
        // The 4000 Series data sets cannot be watched in a folder.
        if (rule.filter == &common::filtername::TS2Sorvex && state_.optTaskSched == SchedMonitor)
            setSchedule(SchedNow);
        return;
    }
}

void TaskEditor::optTaskSched_Click() {
    S& s = state_;
    // Every panel is hidden and both date pickers are disabled first, and then the chosen schedule
    // turns its own controls back on.
    s.monitorShown = false;
    s.fileListShown = false;
    s.dtpTaskTime.enabled = false;
    s.dtpTaskDate.enabled = false;
    s.followerNoteShown = false;
    s.cboTaskFilter.enabled = true;
    if (s.optTaskSched == SchedNow || s.optTaskSched == SchedTimed) {
        s.fileListShown = true;
        if (s.optTaskSched == SchedTimed) {
            s.dtpTaskTime.enabled = true;
            s.dtpTaskDate.enabled = true;
        }
    } else if (s.optTaskSched == SchedMonitor) {
        s.monitorShown = true;
        // Choosing Monitor while TS2Sorvex is set resets the filter to index 0, which runs the
        // filter rule.
        if (s.filterText() == common::filtername::TS2Sorvex) setFilterIndex(0);
    } else {
        s.followerNoteShown = true;
        // A follower task always uses filter index 0, and the box is locked.
        setFilterIndex(0);
        s.cboTaskFilter.enabled = false;
    }
}

void TaskEditor::cboTaskFU_Click() {
    S& s = state_;
    const bool on = s.cboTaskFU.current != FollowUpNone;
    s.txtTaskFUScore.enabled = on;
    s.chkTaskFUDiscard.enabled = on;
    s.chkTaskFURepeat.enabled = on;
    s.chkTaskFUMove.enabled = on;
    // These two lines clear the second box when both are ticked. The two rules below then leave
    // exactly one ticked: with neither ticked, chkTaskFURepeat_Click ticks move.
    if (s.chkTaskFURepeat.checked) setMove(false);
    if (s.chkTaskFUMove.checked) setRepeat(false);
    // Both rules run again so the dependent combos follow the new enabled state even when no tick
    // changed.
    chkTaskFURepeat_Click();
    chkTaskFUMove_Click();
}

void TaskEditor::chkTaskFURepeat_Click() {
    S& s = state_;
    // Keeps the boxes opposite: clearing repeat ticks move, and setMove in turn runs the move
    // rule.
    setMove(!s.chkTaskFURepeat.checked);
    // The dependent combos need the box to be both ticked and enabled, so FollowUpNone turns them
    // off.
    const bool on = s.chkTaskFURepeat.checked && s.chkTaskFURepeat.enabled;
    s.cboTaskFUNumber.enabled = on;
    s.cboTaskFUInterval.enabled = on;
}

void TaskEditor::chkTaskFUMove_Click() {
    S& s = state_;
    setRepeat(!s.chkTaskFUMove.checked);
    s.cboTaskFUTask.enabled = s.chkTaskFUMove.checked && s.chkTaskFUMove.enabled;
}

// ---- Values set by code ----

void TaskEditor::setFilterIndex(int index) {
    // This check and the same check in each setter below stop a rule from rerunning when the value
    // does not change; that is what ends the chains between the rules.
    if (state_.cboTaskFilter.current == index) return;
    state_.cboTaskFilter.current = index;
    cboTaskFilter_Click();
}

void TaskEditor::setSchedule(int option) {
    if (state_.optTaskSched == option) return;
    state_.optTaskSched = option;
    optTaskSched_Click();
}

void TaskEditor::setFollowUpIndex(int index) {
    if (state_.cboTaskFU.current == index) return;
    state_.cboTaskFU.current = index;
    cboTaskFU_Click();
}

void TaskEditor::setRepeat(bool checked) {
    if (state_.chkTaskFURepeat.checked == checked) return;
    state_.chkTaskFURepeat.checked = checked;
    chkTaskFURepeat_Click();
}

void TaskEditor::setMove(bool checked) {
    if (state_.chkTaskFUMove.checked == checked) return;
    state_.chkTaskFUMove.checked = checked;
    chkTaskFUMove_Click();
}

void TaskEditor::setNewOnly(bool checked) { state_.chkTaskNewOnly.checked = checked; }

void TaskEditor::refill(ListControl S::*control, const QStringList& items, int select) {
    ListControl& list = state_.*control;
    list.items = items;
    // Setting -1 first makes the setters see a change, so the rule runs even when select equals
    // the old index.
    list.current = -1;
    if (control == &S::cboTaskFilter) setFilterIndex(select);
    else if (control == &S::cboTaskFU) setFollowUpIndex(select);
    else list.current = select;
}

void TaskEditor::fillFollowerList(const QList<QPair<qint32, QString>>& followerTasks) {
    FollowerListControl& list = state_.cboTaskFUTask;
    // Entry 0 is NoneChosen with data -1; entry i + 1 holds the text and uid of followerTasks[i].
    list.items = {common::NoneChosen};
    list.itemData = {-1};
    for (const auto& [uid, label] : followerTasks) {
        list.items << common::followUpTaskText(uid, label);
        list.itemData << uid;
    }
    list.current = 0;
}

// ---- What the user does ----

void TaskEditor::chooseFilter(int index) {
    // An index outside the list is ignored, and no rule runs.
    if (index >= 0 && index < state_.cboTaskFilter.items.size()) setFilterIndex(index);
}

void TaskEditor::chooseSchedule(int option) {
    // Only options from SchedNow through SchedFollower are accepted.
    if (option >= SchedNow && option <= SchedFollower) setSchedule(option);
}

void TaskEditor::chooseFollowUp(int index) {
    if (index >= 0 && index < state_.cboTaskFU.items.size()) setFollowUpIndex(index);
}

void TaskEditor::clickRepeat(bool checked) { setRepeat(checked); }

void TaskEditor::clickMove(bool checked) { setMove(checked); }

void TaskEditor::setCheck(CheckControl S::*control, bool checked) {
    // Repeat and move go through their setters so the rule pairing them runs; other boxes just
    // take the value.
    if (control == &S::chkTaskFURepeat) setRepeat(checked);
    else if (control == &S::chkTaskFUMove) setMove(checked);
    else (state_.*control).checked = checked;
}

void TaskEditor::setText(TextControl S::*control, const QString& text) { (state_.*control).text = text; }

void TaskEditor::choose(ListControl S::*control, int index) {
    // The filter and follow-up lists go through their own choosers so that their rules run.
    if (control == &S::cboTaskFilter) return chooseFilter(index);
    if (control == &S::cboTaskFU) return chooseFollowUp(index);
    ListControl& list = state_.*control;
    if (index >= 0 && index < list.items.size()) list.current = index;
}

void TaskEditor::chooseFollower(int index) {
    if (index >= 0 && index < state_.cboTaskFUTask.items.size()) state_.cboTaskFUTask.current = index;
}

void TaskEditor::setDate(DateControl S::*control, const QDateTime& value) { (state_.*control).value = value; }

void TaskEditor::setExternalProcesses(const ExternalProcessSettings& settings) {
    state_.externalProcesses = settings;
}

void TaskEditor::addDataFile(const QString& item) { state_.lstTaskFiles.append(item); }

void TaskEditor::removeDataFiles(const QList<int>& selectedRows) {
    QList<int> rows = selectedRows;
    // The rows are removed from the highest down, with duplicates dropped, so each removal leaves
    // the lower indexes in place: {1, 3, 1} removes 3, then 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        if (row >= 0 && row < state_.lstTaskFiles.size()) state_.lstTaskFiles.removeAt(row);
}

void TaskEditor::setMonitorFolder(const QString& folder) {
    // An empty folder leaves the current path.
    if (!folder.isEmpty()) state_.txtTaskPath.text = folder;
}

void TaskEditor::setParameterFile(const QString& path) {
    if (!path.isEmpty()) state_.txtTaskParam.text = path;
}

void TaskEditor::setRunEnabled(bool enabled) { state_.cmdTaskRun.enabled = enabled; }

void TaskEditor::rebuildFollowerList(const QList<QPair<qint32, QString>>& followerTasks) {
    // The index is remembered, not the uid, so the same position is selected again after the
    // rebuild.
    const int remembered = state_.cboTaskFUTask.current;
    fillFollowerList(followerTasks);
    // An index beyond the new list leaves the choice at 0 (none), as fillFollowerList set it.
    if (remembered >= 0 && remembered < state_.cboTaskFUTask.items.size()) state_.cboTaskFUTask.current = remembered;
}

}  // namespace tavrel
