// The page mirrors the model: user input goes to the model's handlers, and
// after each step every widget is set from the model's state with its
// signals blocked; the rules' chaining happens in the model.
#include "taskeditor/forms/TaskEditorPage.h"

#include "clientcore/EventMessage.h"
#include "clientcore/HandlerGuard.h"
#include "clientcore/forms/ControlMirror.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace tavrel {

using S = TaskEditorState;

namespace {

// Signals are blocked because dateTimeChanged fires for programmatic changes too; without the
// blocker, setting the value would call setDate again. An invalid model value leaves the shown
// date as it is, and an equal value is not set again.
void mirrorDate(QDateTimeEdit* edit, const DateControl& c) {
    const QSignalBlocker blocker(edit);
    if (c.value.isValid() && edit->dateTime() != c.value) edit->setDateTime(c.value);
    edit->setEnabled(c.enabled);
}

}  // namespace

// Each connection is wrapped by guarded under a handler name built from the object name.
// textEdited, activated and clicked fire only on user input, so the mirroring in showState does
// not loop back into the model.
void TaskEditorPage::connectControls() {
    const std::pair<QLineEdit*, TextControl S::*> texts[] = {
        {txtTaskLabel, &S::txtTaskLabel}, {txtTaskParam, &S::txtTaskParam}, {txtTaskPath, &S::txtTaskPath},
        {txtTaskWild, &S::txtTaskWild},   {txtTaskFUScore, &S::txtTaskFUScore}};
    for (const auto& [edit, control] : texts)
        connect(edit, &QLineEdit::textEdited, this,
                guarded(edit->objectName() + QStringLiteral("_Change"), [this, control](const QString& text) {
                    // act runs the step at once, so capturing the lambda's own arguments by
                    // reference is enough.
                    act([&] { editor_.setText(control, text); });
                }));

    const std::pair<QComboBox*, ListControl S::*> lists[] = {
        {cboTaskFilter, &S::cboTaskFilter},       {cboTaskSearchPriority, &S::cboTaskSearchPriority},
        {cboTaskFU, &S::cboTaskFU},               {cboTaskFUNumber, &S::cboTaskFUNumber},
        {cboTaskFUInterval, &S::cboTaskFUInterval}, {cboTaskOwner, &S::cboTaskOwner}};
    for (const auto& [box, control] : lists)
        connect(box, &QComboBox::activated, this,
                guarded(box->objectName() + QStringLiteral("_Click"),
                        [this, control](int index) { act([&] { editor_.choose(control, index); }); }));
    // The follow-up task list has its own model call and is not handled by choose. Its entries
    // carry item data that showState sets.
    connect(cboTaskFUTask, &QComboBox::activated, this,
            guarded(QStringLiteral("cboTaskFUTask_Click"),
                    [this](int index) { act([&] { editor_.chooseFollower(index); }); }));

    for (const auto& [box, flag] : checks_)
        connect(box, &QCheckBox::clicked, this,
                guarded(box->objectName() + QStringLiteral("_Click"),
                        [this, control = flag->control](bool on) { act([&] { editor_.setCheck(control, on); }); }));

    // All four buttons report under one handler name; the captured index tells the model which
    // schedule was chosen.
    for (int option = 0; option < 4; ++option)
        connect(optTaskSched[option], &QRadioButton::clicked, this,
                guarded(QStringLiteral("optTaskSched_Click"),
                        [this, option] { act([&] { editor_.chooseSchedule(option); }); }));

    const std::pair<QDateTimeEdit*, DateControl S::*> dates[] = {{dtpTaskDate, &S::dtpTaskDate},
                                                                  {dtpTaskTime, &S::dtpTaskTime}};
    for (const auto& [edit, control] : dates)
        connect(edit, &QDateTimeEdit::dateTimeChanged, this,
                guarded(edit->objectName() + QStringLiteral("_Change"),
                        [this, control](const QDateTime& value) { act([&] { editor_.setDate(control, value); }); }));

    const std::pair<QPushButton*, void (TaskEditorPage::*)()> buttons[] = {
        {cmdTaskNew, &TaskEditorPage::cmdTaskNew_Click},
        {cmdTaskRun, &TaskEditorPage::cmdTaskRun_Click},
        {cmdTaskParamAdd, &TaskEditorPage::cmdTaskParamAdd_Click},
        {cmdTaskOptions, &TaskEditorPage::cmdTaskOptions_Click},
        {cmdTaskExternal, &TaskEditorPage::cmdTaskExternal_Click},
        {cmdTaskFileAdd, &TaskEditorPage::cmdTaskFileAdd_Click},
        {cmdTaskFolderAdd, &TaskEditorPage::cmdTaskFolderAdd_Click},
        {cmdTaskBrowse, &TaskEditorPage::cmdTaskBrowse_Click},
        {cmdTaskFileDelete, &TaskEditorPage::cmdTaskFileDelete_Click}};
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this,
                guarded(button->objectName() + QStringLiteral("_Click"), [this, handler = handler] {
                    (this->*handler)();
                }));
}

// showState and showMessages run even when the step threw, so the page always shows whatever state
// the model is left in.
void TaskEditorPage::act(const std::function<void()>& step) {
    // Nothing may escape a handler; the state shown stays the model's.
    guardHandler(QStringLiteral("frmMain"), step);
    // The widgets are updated first, so any message box appears over the new state.
    showState();
    showMessages();
}

void TaskEditorPage::showMessages() {
    // Each queued message gets its own modal box, in the order the model queued it.
    for (const EditorMessage& m : editor_.takeMessages())
        platform::MsgBox(m.text, m.style, QStringLiteral("Sorvex Tavrel"));
}

void TaskEditorPage::showState() {
    const S& s = editor_.state();
    mirrorText(txtTaskLabel, s.txtTaskLabel);
    cmdTaskRun->setEnabled(s.cmdTaskRun.enabled);
    mirrorText(txtTaskParam, s.txtTaskParam);
    mirrorList(cboTaskFilter, s.cboTaskFilter);
    cmdTaskOptions->setEnabled(s.cmdTaskOptions.enabled);

    for (QWidget* w : {static_cast<QWidget*>(lblTaskFiles), static_cast<QWidget*>(lstTaskFiles),
                       static_cast<QWidget*>(cmdTaskFileAdd), static_cast<QWidget*>(cmdTaskFolderAdd),
                       static_cast<QWidget*>(cmdTaskFileDelete)})
        w->setVisible(s.fileListShown);
    showFlags(FlagPart::FileList, s.fileListShown);
    // The list is rebuilt only when its entries differ, so the selection and scroll position
    // survive other steps. The width is measured again only after a change.
    if (itemsOf(lstTaskFiles) != s.lstTaskFiles) {
        mirrorItems(lstTaskFiles, s.lstTaskFiles);
        widenFileList();
    }
    cmdTaskFolderAdd->setEnabled(s.cmdTaskFolderAdd.enabled);
    for (QWidget* w : {static_cast<QWidget*>(lblTaskPath), static_cast<QWidget*>(txtTaskPath),
                       static_cast<QWidget*>(cmdTaskBrowse), static_cast<QWidget*>(lblTaskWild),
                       static_cast<QWidget*>(txtTaskWild)})
        w->setVisible(s.monitorShown);
    showFlags(FlagPart::Monitor, s.monitorShown);
    mirrorText(txtTaskPath, s.txtTaskPath);
    mirrorText(txtTaskWild, s.txtTaskWild);
    lblTaskFollower->setVisible(s.followerNoteShown);

    for (int option = 0; option < 4; ++option) {
        // The blocker keeps setChecked from emitting toggled while the model's choice is shown.
        const QSignalBlocker blocker(optTaskSched[option]);
        optTaskSched[option]->setChecked(s.optTaskSched == option);
    }
    mirrorDate(dtpTaskDate, s.dtpTaskDate);
    mirrorDate(dtpTaskTime, s.dtpTaskTime);
    mirrorList(cboTaskSearchPriority, s.cboTaskSearchPriority);

    mirrorList(cboTaskFU, s.cboTaskFU);
    mirrorText(txtTaskFUScore, s.txtTaskFUScore);
    mirrorList(cboTaskFUNumber, s.cboTaskFUNumber);
    mirrorList(cboTaskFUInterval, s.cboTaskFUInterval);
    mirrorList(cboTaskFUTask, s.cboTaskFUTask);
    // QList::value gives -1 for entries beyond the model's item data, so every entry ends up with
    // some data even when that list is shorter.
    for (int i = 0; i < cboTaskFUTask->count(); ++i)
        cboTaskFUTask->setItemData(i, s.cboTaskFUTask.itemData.value(i, -1));

    // The whole Owner frame follows the enabled state of the owner list.
    Frame10->setEnabled(s.cboTaskOwner.enabled);
    mirrorList(cboTaskOwner, s.cboTaskOwner);
    // s.*flag->control picks the member of the state named by the box's table entry.
    for (const auto& [box, flag] : checks_) mirrorCheck(box, s.*flag->control);
}

void TaskEditorPage::showFlags(FlagPart part, bool shown) {
    // Only boxes of that part of the page change visibility; the others keep theirs.
    for (const auto& [box, flag] : checks_)
        if (flag->place.part == part) box->setVisible(shown);
}

}  // namespace tavrel
