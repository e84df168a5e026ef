/*
 * Decides whether Run may store the editor's task: follow-up task, data-file list, label,
 * parameter file, merge and import filter are checked in that order. Each failing step shows its
 * message box through refuse and returns false, and checkTaskForRun records the object name of the
 * control that failed. The label and parameter boxes are written back through the editor in
 * trimmed form before they are tested. CheckContext carries the computer's settings and probe
 * results, so the checks read no globals except the tasks recordset.
 */
#include "taskeditor/TaskChecks.h"

#include "clientcore/ComponentProbes.h"
#include "clientcore/ClientGlobals.h"
#include "common/ImportFilters.h"
#include "clientcore/TaskDatabase.h"
#include "clientcore/TaskDbRows.h"
#include "common/TaskVocabulary.h"
#include "common/ParameterFile.h"
#include "platform/AdoRecordset.h"
#include "platform/Cp1252.h"
#include "platform/MessageBox.h"
#include "taskeditor/TaskEditor.h"

#include <QFileInfo>

using namespace common::preferencevalues;

namespace tavrel {

using S = TaskEditorState;

namespace {

const QString kTitle = QStringLiteral("Sorvex Tavrel");
constexpr int kListBoxLimit = 32767;

// Shows the text with an OK button and returns false, so a check can refuse and return in one
// statement.
bool refuse(const QString& text) {
    platform::MsgBox(text, platform::vbOKOnly, kTitle);
    return false;
}

// Step 1, only while the follower-task list is in use.
bool followUpTaskFits(const TaskEditorState& s, const CheckContext& context) {
    const FollowerListControl& list = s.cboTaskFUTask;
    const std::optional<common::FollowUpTaskText> follower = common::parseFollowUpTaskText(list.currentText());
    // Index 0 is the NoneChosen entry that fillFollowerList puts first, so 0, -1 and text that
    // does not parse are all refused.
    if (list.current <= 0 || !follower) return refuse(QStringLiteral("Follow-up task not defined"));
    const QString& number = follower->number;
    // Only a text that parsed with a uid is looked up; one without a uid is refused as not
    // existing.
    const bool isNumber = follower->uid.has_value();
    platform::AdoRecordset& tasks = TasksRecordset;
    // Requeried before the search so that tasks added or removed since the last read are seen.
    rereadTasksRecordset();
    tasks.moveFirst();
    if (isNumber) tasks.find(QStringLiteral("task_UID=") + number);
    if (!isNumber || tasks.eof()) return refuse(QStringLiteral("Follow-up task does not exist"));
    // A follow-up task that is not running only gives a warning, and the check still passes.
    if (tasks.value(QStringLiteral("task_status")).toString() != common::word(common::TaskStatus::Running))
        platform::MsgBox(QStringLiteral("Warning: Follow-up task is not running"), platform::vbOKOnly, kTitle);
    // For a task on another computer the user must confirm UNC paths; answering No ends Run with
    // no further message.
    if (!modGlobal_IsTaskOfThisComputer(number, false, context.localComputerName) &&
        platform::MsgBox(QStringLiteral("The follow-up task is on a remote machine. Do the data files have UNC "
                                        "path names?"),
                         platform::vbYesNo, kTitle) == platform::vbNo)
        return false;
    return true;
}

// Each filter that needs a component is refused when its path or probe is missing, and filters not
// named here pass.
bool filterPresent(const QString& filter, const CheckContext& c) {
    if (filter == common::filtername::Lcq && !QFileInfo(c.lcqPath).isFile())
        return refuse(QStringLiteral("Cannot find import filter on specified path"));
    if (filter == common::filtername::Analyst && !c.sciexLibraryPresent)
        return refuse(QStringLiteral("Function library for importing Analyst data files (sorvex.dll) not found or "
                                     "not registered"));
    if (filter == common::filtername::Voyager && !c.dataExplorerPresent)
        return refuse(QStringLiteral("Applied Biosystems Data Explorer not found or not registered"));
    if (filter == common::filtername::Quellmark && !c.quellmarkPresent)
        return refuse(QStringLiteral("Sorvex Quellmark not found or not operational"));
    if (filter == common::filtername::TS2Sorvex && !c.ts2SorvexPresent)
        return refuse(QStringLiteral("TS2Sorvex not found or not operational"));
    return true;
}

// Step 5: a parameter set whose peak lists are XML cannot have them merged.
bool mergeable(const QString& parameterFile) {
    // Lines without "=" are skipped; a file that cannot be read is refused with the reader's own
    // message.
    const common::ParameterFileLines read = common::readParameterFileLines(parameterFile, common::ParameterLineRule::SkipLinesWithoutEquals);
    if (!read.ok()) return refuse(read.error->message);
    // Any FORMAT line naming an XML peak-list format refuses, wherever it appears.
    for (const common::ParameterLine& line : read.lines)
        if (line.key == common::ParamKey::FORMAT && isXmlPeakListFormat(line.value))
            return refuse(QStringLiteral("Cannot merge XML format files"));
    return true;
}

}  // namespace

// Only ' ' is stripped: "  a b " gives "a b" and "\ta " gives "\ta". A text of blanks only gives
// an empty string.
QString trimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

bool isXmlPeakListFormat(const QString& format) {
    return format == QLatin1String("Bruker (.XML)") || format == QLatin1String("mzData (.XML)") ||
           format == QLatin1String("mzML (.mzML)");
}

LabelCheck checkTaskLabel(const QString& label) {
    LabelCheck result;
    // Splitting on blanks gives one string per refused character. A hit clears ok but the loop
    // goes on, so the label is still rewritten.
    for (const QString& refused : kRefusedLabelCharacters.split(QLatin1Char(' ')))
        if (label.contains(refused)) result.ok = false;
    for (qsizetype i = 0; i < label.size(); ++i) {
        // A surrogate pair is taken as one character, so toCp1252 sees the whole code point.
        const qsizetype width = label.at(i).isHighSurrogate() && i + 1 < label.size() ? 2 : 1;
        const QString character = label.mid(i, width);
        const QByteArray code = platform::toCp1252(character);
        // A "?" from a character that is not itself "?" counts as having no Cp1252 code, and such
        // a character is kept as written.
        const bool unrepresentable = code == "?" && character != QLatin1String("?");
        const uchar c = code.isEmpty() ? 0 : static_cast<uchar>(code.at(0));
        // A representable character outside 32..126 becomes "~": a tab (9) or "é" (0xE9) gives
        // "~". An empty conversion counts as code 0.
        if (!unrepresentable && (c < 32 || c > 126)) result.label += QLatin1Char('~');
        else result.label += character;
        // Steps past the low surrogate when the pair was taken together.
        i += width - 1;
    }
    return result;
}

CheckContext checkContextFromClient() {
    return {LcqPath, SciexLibraryPresent, DataExplorerPresent, QuellmarkPresent, TS2SorvexPresent, LocalComputerName};
}

bool checkTaskForRun(TaskEditor& editor, const CheckContext& context, QString* fieldAtFault) {
    // Only a failing step writes *fieldAtFault, and a null pointer is allowed. The lambda passes
    // the result through so each step can return it directly.
    const auto at = [fieldAtFault](const char* field, bool passed) {
        if (!passed && fieldAtFault) *fieldAtFault = QString::fromLatin1(field);
        return passed;
    };
    const TaskEditorState& s = editor.state();
    // The follower list is enabled only while "move" is ticked and enabled, which is when a
    // follow-up task must exist.
    if (s.cboTaskFUTask.enabled && !at("cboTaskFUTask", followUpTaskFits(s, context))) return false;

    // Monitor and follower tasks take no file list, so both list checks apply only to the other
    // schedules.
    if (s.optTaskSched != SchedMonitor && s.optTaskSched != SchedFollower) {
        // The way to mend it comes with the refusal: Add Files takes the focus.
        if (s.lstTaskFiles.isEmpty())
            return at("cmdTaskFileAdd",
                      refuse(QStringLiteral("No data files specified\r\nAdd them with Add Files ... (it has the "
                                            "focus: press Space), or drop them on the list of data files.")));
        if (s.lstTaskFiles.size() > kListBoxLimit)
            return at("lstTaskFiles",
                      refuse(QStringLiteral("List box control limited to 32k items. Try using real-time monitor")));
    }

    const LabelCheck label = checkTaskLabel(trimBlanks(s.txtTaskLabel.text));
    // The rewritten label is stored even when the label is refused.
    editor.setText(&S::txtTaskLabel, label.label);
    if (!label.ok)
        return at("txtTaskLabel",
                  refuse(QStringLiteral("The following characters are not allowed in a task label\r\n") +
                         kRefusedLabelCharacters));

    // s refers to the editor's state, so parameterFile below already reads the trimmed path
    // written here.
    editor.setText(&S::txtTaskParam, trimBlanks(s.txtTaskParam.text));
    const QString parameterFile = s.txtTaskParam.text;
    if (parameterFile.isEmpty()) return at("txtTaskParam", refuse(QStringLiteral("Cannot find parameter file")));
    if (!QFileInfo(parameterFile).isFile())
        return at("txtTaskParam", refuse(QStringLiteral("Cannot find parameter file ") + parameterFile));

    // Follower tasks skip the merge check.
    if (s.optTaskSched != SchedFollower && s.chkTaskMergeFiles.checked && !mergeable(parameterFile))
        return at("chkTaskMergeFiles", false);

    // The filter check comes last, and its result is the result of the whole check.
    return at("cboTaskFilter", filterPresent(s.filterText(), context));
}

}  // namespace tavrel
