// The page's controls and their layout.
#include "taskeditor/forms/TaskEditorPage.h"

#include "taskeditor/ExternalProcesses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>
#include <vector>

namespace tavrel {

using S = TaskEditorState;

namespace {

// Returns the same pointer it was given, so a control can be made and named in one assignment. The
// object name also becomes the handler name that connectControls builds from it, as in
// "cmdTaskRun_Click".
template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// AdjustToMinimumContentsLengthWithIcon sizes the box from setMinimumContentsLength rather than
// from its longest entry, so long entries do not widen the page. Four characters is the default;
// buildControls widens some boxes, such as cboTaskFU to 12.
QComboBox* dropDown(QWidget* parent, const char* name) {
    auto* box = named(new QComboBox(parent), name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(4);
    return box;
}

QGroupBox* frame(const QString& caption, QWidget* parent) { return new QGroupBox(caption, parent); }

// Where a control stands in its frame's layout, in reading order: (row,
// column) in a grid, (0, index) in a single row.
std::pair<int, int> cellOf(QLayout* layout, QWidget* control) {
    // In a single-row layout the index is the position, and the row stays 0. For a grid, the index
    // is turned into its cell below, so pair comparison orders by row first, then by column.
    int row = 0, column = layout->indexOf(control), rowSpan = 1, columnSpan = 1;
    // Example: cmdTaskFolderAdd has some index in the files grid, and getItemPosition turns that
    // index into (2, 1).
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->getItemPosition(column, &row, &column, &rowSpan, &columnSpan);
    return {row, column};
}

// Puts a control into the keyboard's order right after the control before it
// in its frame, or before the frame's first one when none comes before it.
void enterInReadingOrder(std::vector<QWidget*>& order, QWidget* control) {
    // The box must already be in its frame's layout. Adding a widget to a layout moves it from the
    // page to the frame that owns that layout, so the parent found here is the frame.
    QWidget* frame = control->parentWidget();
    QLayout* layout = frame->layout();
    const std::pair<int, int> cell = cellOf(layout, control);
    // If no control of the same frame is in the order yet, the box is appended at the end.
    auto at = order.end();
    std::optional<std::pair<int, int>> before;
    for (auto it = order.begin(); it != order.end(); ++it) {
        // Only controls in the same frame's layout are compared, because cells of different frames
        // cannot be compared.
        if ((*it)->parentWidget() != frame || layout->indexOf(*it) < 0) continue;
        const std::pair<int, int> other = cellOf(layout, *it);
        // The greatest cell before the box's own cell wins, so the box follows its nearest
        // predecessor. Example: a box at (5, 0) in the files frame follows cmdTaskFileDelete at
        // (3, 1) rather than lstTaskFiles at (1, 0), and it still comes before txtTaskPath at (7,
        // 0).
        if (other < cell && (!before || other > *before)) {
            before = other;
            at = it + 1;
        } else if (!before && at == order.end()) {
            at = it;
        }
    }
    order.insert(at, control);
}

}  // namespace

// The order matters. The controls must exist before they are laid out, and they must be in their
// frames before the tab order is set. showState then sets every widget from the model's initial
// state without going through act, so no messages are shown.
TaskEditorPage::TaskEditorPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TaskEditorPage"));
    buildControls();
    layOutControls();
    connectControls();
    showState();
}

// Every control except cboTaskOwner starts with the page as its parent; layOutControls then moves
// each one into its frame.
void TaskEditorPage::buildControls() {
    txtTaskLabel = named(new QLineEdit(this), "txtTaskLabel");
    cmdTaskNew = named(new QPushButton(QStringLiteral("New"), this), "cmdTaskNew");
    cmdTaskRun = named(new QPushButton(QStringLiteral("Run"), this), "cmdTaskRun");
    txtTaskParam = named(new QLineEdit(this), "txtTaskParam");
    cmdTaskParamAdd = named(new QPushButton(QStringLiteral("..."), this), "cmdTaskParamAdd");
    cmdTaskParamAdd->setToolTip(QStringLiteral("Choose the parameter file"));
    cboTaskFilter = dropDown(this, "cboTaskFilter");
    cmdTaskOptions = named(new QPushButton(QStringLiteral("Options ..."), this), "cmdTaskOptions");

    lblTaskFiles = named(new QLabel(QStringLiteral("Drag and drop data files into the area below or click on Add ..."),
                                    this),
                         "lblTaskFiles");
    lblTaskFiles->setWordWrap(true);
    lstTaskFiles = named(new QListWidget(this), "lstTaskFiles");
    // Several entries can be selected at once.
    lstTaskFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstTaskFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lstTaskFiles->setAcceptDrops(true);
    // Drag events reach the list's viewport, not the list itself. So the viewport accepts drops,
    // and its events pass through the page's eventFilter.
    lstTaskFiles->viewport()->setAcceptDrops(true);
    lstTaskFiles->viewport()->installEventFilter(this);
    cmdTaskFileAdd = named(new QPushButton(QStringLiteral("Add Files ..."), this), "cmdTaskFileAdd");
    cmdTaskFolderAdd = named(new QPushButton(QStringLiteral("Add Folder ..."), this), "cmdTaskFolderAdd");
    cmdTaskFileDelete = named(new QPushButton(QStringLiteral("Delete"), this), "cmdTaskFileDelete");
    lblTaskPath = named(new QLabel(QStringLiteral("Specify path to root folder"), this), "lblTaskPath");
    txtTaskPath = named(new QLineEdit(this), "txtTaskPath");
    cmdTaskBrowse = named(new QPushButton(QStringLiteral("Browse ..."), this), "cmdTaskBrowse");
    lblTaskWild = named(new QLabel(QStringLiteral("Optional wild card file or folder name"), this), "lblTaskWild");
    txtTaskWild = named(new QLineEdit(this), "txtTaskWild");
    lblTaskFollower = named(new QLabel(QStringLiteral("A follow-up task does not have a pre-defined list of data "
                                                      "files. It runs continuously, waiting to receive data from "
                                                      "other tasks."),
                                       this),
                            "lblTaskFollower");
    lblTaskFollower->setWordWrap(true);
    lblTaskFollower->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // The index i is the schedule number that chooseSchedule receives and that showState compares
    // with optTaskSched. The four buttons share a parent, so Qt's auto-exclusive radio buttons
    // allow only one to be checked.
    const char* schedules[] = {"Start now", "Real-time monitor", "Start at", "Follow-up"};
    for (int i = 0; i < 4; ++i) {
        optTaskSched[i] = new QRadioButton(QString::fromLatin1(schedules[i]), this);
        optTaskSched[i]->setObjectName(QStringLiteral("optTaskSched(%1)").arg(i));
    }
    dtpTaskTime = named(new QDateTimeEdit(this), "dtpTaskTime");
    // Both edits hold a full date and time; each shows only its own half and mirrors its own
    // DateControl.
    dtpTaskTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dtpTaskDate = named(new QDateTimeEdit(this), "dtpTaskDate");
    // ISO order: a short day/month/year date reads two ways.
    dtpTaskDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpTaskDate->setCalendarPopup(true);
    cboTaskSearchPriority = dropDown(this, "cboTaskSearchPriority");

    cboTaskFU = dropDown(this, "cboTaskFU");
    cboTaskFU->setMinimumContentsLength(12);
    txtTaskFUScore = named(new QLineEdit(this), "txtTaskFUScore");
    txtTaskFUScore->setMaximumWidth(90);
    cboTaskFUNumber = dropDown(this, "cboTaskFUNumber");
    cboTaskFUNumber->setMinimumContentsLength(2);
    cboTaskFUInterval = dropDown(this, "cboTaskFUInterval");
    cboTaskFUInterval->setMinimumContentsLength(6);
    cboTaskFUTask = dropDown(this, "cboTaskFUTask");
    cboTaskFUTask->setMinimumContentsLength(10);

    // This frame is made here rather than in layOutControls because cboTaskOwner is created inside
    // it. showState enables or disables the whole frame.
    Frame10 = named(frame(QStringLiteral("Owner"), this), "Frame(10)");
    cboTaskOwner = dropDown(Frame10, "cboTaskOwner");
    cboTaskOwner->setMinimumContentsLength(14);
    cmdTaskExternal = named(new QPushButton(QStringLiteral("External processes ..."), this), "cmdTaskExternal");

    // The loop binds by reference, so &flag points at the table's own element. checks_ keeps that
    // pointer for placing, mirroring and connecting the box.
    for (const TaskFlagCheck& flag : kTaskFlagChecks)
        checks_.emplace_back(named(new QCheckBox(QString::fromLatin1(flag.caption), this), flag.name), &flag);
    // Each named box is found by its state member; it stays null if kTaskFlagChecks has no entry
    // for that member.
    chkTaskMergeFiles = flagCheck(&S::chkTaskMergeFiles);
    chkTaskSubDir = flagCheck(&S::chkTaskSubDir);
    chkTaskNewOnly = flagCheck(&S::chkTaskNewOnly);
    chkTaskFUDiscard = flagCheck(&S::chkTaskFUDiscard);
    chkTaskFURepeat = flagCheck(&S::chkTaskFURepeat);
    chkTaskFUMove = flagCheck(&S::chkTaskFUMove);
    chkTaskAutoPrint = flagCheck(&S::chkTaskAutoPrint);
}

// Linear search over checks_; returns nullptr when no box was made for that control.
QCheckBox* TaskEditorPage::flagCheck(CheckControl S::*control) const {
    for (const auto& [box, flag] : checks_)
        if (flag->control == control) return box;
    return nullptr;
}

void TaskEditorPage::layOutControls() {
    auto* taskFrame = frame(QStringLiteral("Task"), this);
    auto* task = new QHBoxLayout(taskFrame);
    task->addWidget(txtTaskLabel, 1);
    task->addWidget(cmdTaskNew);
    task->addWidget(cmdTaskRun);

    auto* paramFrame = frame(QStringLiteral("Parameter set"), this);
    auto* param = new QHBoxLayout(paramFrame);
    param->addWidget(txtTaskParam, 1);
    param->addWidget(cmdTaskParamAdd);
    // Caps the "..." button's width at four dots of the current font plus 16 pixels of padding.
    cmdTaskParamAdd->setMaximumWidth(cmdTaskParamAdd->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);

    auto* filterFrame = frame(QStringLiteral("Data import filter"), this);
    auto* filter = new QHBoxLayout(filterFrame);
    filter->addWidget(cboTaskFilter, 1);
    filter->addWidget(cmdTaskOptions);

    auto* filesFrame = frame(QStringLiteral("Data file list"), this);
    auto* files = new QGridLayout(filesFrame);
    files->addWidget(lblTaskFiles, 0, 0, 1, 2);
    // The list spans rows 1 to 4 beside the three buttons in rows 1 to 3.
    files->addWidget(lstTaskFiles, 1, 0, 4, 1);
    files->addWidget(cmdTaskFileAdd, 1, 1);
    files->addWidget(cmdTaskFolderAdd, 2, 1);
    files->addWidget(cmdTaskFileDelete, 3, 1);
    files->addWidget(lblTaskPath, 6, 0, 1, 2);
    files->addWidget(txtTaskPath, 7, 0);
    files->addWidget(cmdTaskBrowse, 7, 1);
    files->addWidget(lblTaskWild, 8, 0, 1, 2);
    files->addWidget(txtTaskWild, 9, 0);
    files->addWidget(lblTaskFollower, 12, 0, 1, 2);
    // Stretching row 4, which only the list occupies, gives spare height to the list without
    // spreading the buttons apart. Row 13, below the follow-up note, takes the rest.
    files->setRowStretch(4, 1);
    files->setRowStretch(13, 1);
    files->setColumnStretch(0, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(taskFrame);
    left->addWidget(paramFrame);
    left->addWidget(filterFrame);
    left->addWidget(filesFrame, 1);

    auto* schedFrame = frame(QStringLiteral("Schedule"), this);
    auto* sched = new QGridLayout(schedFrame);
    // Button i sits in row i, so the time and date edits in row 2 stand beside "Start at".
    for (int i = 0; i < 4; ++i) sched->addWidget(optTaskSched[i], i, 0);
    sched->addWidget(dtpTaskTime, 2, 1);
    sched->addWidget(dtpTaskDate, 2, 2);
    sched->addWidget(new QLabel(QStringLiteral("Search priority"), schedFrame), 4, 0);
    sched->addWidget(cboTaskSearchPriority, 4, 1);
    sched->setColumnStretch(3, 1);

    auto* fuFrame = frame(QStringLiteral("Follow-up"), this);
    auto* fu = new QGridLayout(fuFrame);
    fu->addWidget(cboTaskFU, 0, 0, 1, 2);
    fu->addWidget(txtTaskFUScore, 0, 2);
    fu->addWidget(cboTaskFUNumber, 2, 1);
    fu->addWidget(cboTaskFUInterval, 2, 2);
    fu->addWidget(cboTaskFUTask, 3, 1, 1, 2);
    fu->setColumnStretch(1, 1);

    auto* owner = new QHBoxLayout(Frame10);
    owner->addWidget(cboTaskOwner, 1);

    auto* actionsFrame = frame(QStringLiteral("Actions"), this);
    auto* actions = new QHBoxLayout(actionsFrame);
    actions->addWidget(cmdTaskExternal);
    actions->addStretch(1);

    // The check boxes of the flags, each in its cell of its part's frame.
    for (const auto& [box, flag] : checks_) {
        const FlagPlace& at = flag->place;
        // The Actions frame is a single row: the box is inserted at that position, counting
        // cmdTaskExternal and the stretch as positions. The other parts place the box in its grid
        // cell and span.
        if (at.part == FlagPart::Actions) actions->insertWidget(at.column, box);
        else (at.part == FlagPart::FollowUp ? fu : files)->addWidget(box, at.row, at.column, 1, at.columnSpan);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(schedFrame);
    right->addWidget(fuFrame);
    right->addWidget(Frame10);
    right->addWidget(actionsFrame);
    right->addStretch(1);

    auto* page = new QHBoxLayout(this);
    // The left column gets three parts of the width to the right's two.
    page->addLayout(left, 3);
    page->addLayout(right, 2);

    // The order a keyboard user goes through the page; the check boxes of the
    // flags come in after the control before them in their frame.
    std::vector<QWidget*> order = {
        txtTaskLabel,    cmdTaskNew,      cmdTaskRun,      txtTaskParam,      cmdTaskParamAdd,       cboTaskFilter,
        cmdTaskOptions,  lstTaskFiles,    cmdTaskFileAdd,  cmdTaskFolderAdd,  cmdTaskFileDelete,     txtTaskPath,
        cmdTaskBrowse,   txtTaskWild,     optTaskSched[0], optTaskSched[1],   optTaskSched[2],       optTaskSched[3],
        dtpTaskTime,     dtpTaskDate,     cboTaskSearchPriority, cboTaskFU,   txtTaskFUScore,        cboTaskFUNumber,
        cboTaskFUInterval, cboTaskFUTask, cboTaskOwner,    cmdTaskExternal};
    // This must run after the boxes have been placed, because enterInReadingOrder finds each box's
    // frame and cell through its layout.
    for (const auto& [box, flag] : checks_) enterInReadingOrder(order, box);
    // Chaining neighbouring pairs sets the whole keyboard order from first to last.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace tavrel
