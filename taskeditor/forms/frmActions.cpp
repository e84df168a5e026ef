/*
 * Builds a modal dialog that edits a task's four external-process stages, each with a command, a
 * wait flag and a halt-on-error flag, working on its own copy of the settings passed in. The
 * constructor lays out one group box per stage from the kStages table and then calls Form_Load,
 * which fills each command list from the database's history and sets the check boxes from the
 * copy. Halt is enabled only while Wait is checked, and chkActionsWait_Click keeps the two in step
 * on load and on each toggle. OK writes the controls back into the copy and accepts; Cancel
 * rejects and leaves the copy as it was passed in.
 */
#include "taskeditor/forms/frmActions.h"

#include "clientcore/HandlerGuard.h"
#include "clientcore/forms/FormLayout.h"
#include "clientcore/forms/WindowIcons.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// One row per stage: the caption of its group box, the object names of its three controls and the
// help context ids for them.
struct StageNames {
    const char* caption;
    const char* combo;
    const char* wait;
    const char* halt;
    int comboHelp, waitHelp, haltHelp;
};

// Row i names the controls of stage i, so the row order has to follow the stage numbering that the
// named aliases below pick by index.
const StageNames kStages[kExternalStageCount] = {
    {"Before starting task", "cboActionsPreTask", "chkActionsPreTaskWait", "chkActionsPreTaskHalt", 8196, 8211, 8210},
    {"Before each search", "cboActionsPreSearch", "chkActionsPreSearchWait", "chkActionsPreSearchHalt", 8195, 8209,
     8208},
    {"After each search", "cboActionsPostSearch", "chkActionsPostSearchWait", "chkActionsPostSearchHalt", 8193, 8198,
     8197},
    {"After completing task", "cboActionsPostTask", "chkActionsPostTaskWait", "chkActionsPostTaskHalt", 8194, 8201,
     8200},
};

constexpr int kDialogHelpId = 8192;
constexpr int kCancelHelpId = 8212;
constexpr int kOKHelpId = 8213;
constexpr int kMinWidthTwips = 9000;

}  // namespace

frmActions::frmActions(const ExternalProcessSettings& settings, platform::AdoConnection& connection, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("frmActions"));
    setModal(true);
    common::modGlobal_SetWindowIcons(this, QStringLiteral("AAA"), false);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < kExternalStageCount; ++i) {
        auto* frame = new QGroupBox(QString::fromLatin1(kStages[i].caption), this);
        auto* grid = new QGridLayout(frame);
        cboActions[i] = new QComboBox(frame);
        cboActions[i]->setObjectName(QString::fromLatin1(kStages[i].combo));
        // Editable so a new command can be typed; NoInsert keeps typed text out of the list, so
        // only currentText carries it to OK.
        cboActions[i]->setEditable(true);
        cboActions[i]->setInsertPolicy(QComboBox::NoInsert);
        chkActionsWait[i] = new QCheckBox(QStringLiteral("Wait for completion"), frame);
        chkActionsWait[i]->setObjectName(QString::fromLatin1(kStages[i].wait));
        chkActionsHalt[i] = new QCheckBox(QStringLiteral("Halt on error"), frame);
        chkActionsHalt[i]->setObjectName(QString::fromLatin1(kStages[i].halt));
        grid->addWidget(cboActions[i], 0, 0, 1, 3);
        grid->addWidget(chkActionsWait[i], 1, 0);
        grid->addWidget(chkActionsHalt[i], 1, 1);
        grid->setColumnStretch(2, 1);
        layout->addWidget(frame);
        // The halt box follows the wait box on each toggle; guarded shows a failure under the
        // handler's name.
        connect(chkActionsWait[i], &QCheckBox::toggled, this,
                guarded(QStringLiteral("chkActionsWait_Click"), [this, i] { chkActionsWait_Click(i); }));
    }
    // Named aliases to the same combos as the array, for code that asks for a stage's combo by
    // name.
    cboActionsPreTask = cboActions[StagePreTask];
    cboActionsPreSearch = cboActions[StagePreSearch];
    cboActionsPostSearch = cboActions[StagePostSearch];
    cboActionsPostTask = cboActions[StagePostTask];

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, guarded(QStringLiteral("cmdOK_Click"), [this] { cmdOK_Click(); }));
    connect(cmdCancel, &QPushButton::clicked, this,
            guarded(QStringLiteral("cmdCancel_Click"), [this] { cmdCancel_Click(); }));
    // The minimum width is given in twips and converted by twipsToPixels.
    setMinimumWidth(twipsToPixels(kMinWidthTwips));

    Form_Load(connection);
}

void frmActions::Form_Load(platform::AdoConnection& connection) {
    setWindowTitle(QStringLiteral("Sorvex Tavrel: External processes"));
    SetHelpContextIds();
    bool historyMissing = false;
    for (int i = 0; i < kExternalStageCount; ++i) {
        // The length limit applies to text typed into the combo's line edit.
        cboActions[i]->lineEdit()->setMaxLength(kExternalCommandMaxLength);
        QStringList history;
        try {
            history = externalCommandHistory(connection, i);
        } catch (const platform::Error& e) {
            // The dialog still edits the task's own commands; the lists only
            // lack what earlier tasks used.
            if (!historyMissing)
                platform::MsgBox(e.report(QStringLiteral("The commands of earlier tasks cannot be read: ")),
                                 platform::vbOKOnly, QStringLiteral("Sorvex Tavrel"));
            // historyMissing makes a failing database report once instead of once per stage; later
            // stages still try to read, and on failure fall back to an empty history.
            historyMissing = true;
        }
        cboActions[i]->clear();
        // The list is rebuilt from the task's own command and the history, then index 0 is
        // selected.
        cboActions[i]->addItems(externalCommandItems(settings_.stage[i].command, history));
        cboActions[i]->setCurrentIndex(0);
    }
    for (int i = 0; i < kExternalStageCount; ++i) {
        // Any nonzero stored flag shows checked; OK stores back only 1 or 0.
        chkActionsHalt[i]->setChecked(settings_.stage[i].halt != 0);
        chkActionsWait[i]->setChecked(settings_.stage[i].wait != 0);
        // Called by hand because setChecked emits toggled only when the state changes: a wait box
        // that is already unchecked would otherwise leave halt enabled.
        chkActionsWait_Click(i);
    }
}

void frmActions::SetHelpContextIds() {
    setProperty("helpContextId", kDialogHelpId);
    for (int i = 0; i < kExternalStageCount; ++i) {
        cboActions[i]->setProperty("helpContextId", kStages[i].comboHelp);
        chkActionsWait[i]->setProperty("helpContextId", kStages[i].waitHelp);
        chkActionsHalt[i]->setProperty("helpContextId", kStages[i].haltHelp);
    }
    cmdCancel->setProperty("helpContextId", kCancelHelpId);
    cmdOK->setProperty("helpContextId", kOKHelpId);
}

void frmActions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the available area of its screen once shown: an area at (0,0) of 1920 by 1040 and
    // a 600 by 400 dialog give (660, 320).
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
}

void frmActions::chkActionsWait_Click(int stage) { chkActionsHalt[stage]->setEnabled(chkActionsWait[stage]->isChecked()); }

void frmActions::cmdOK_Click() {
    for (int i = 0; i < kExternalStageCount; ++i) {
        ExternalProcess& p = settings_.stage[i];
        // Only OK writes the copy, so a cancelled dialog still holds the settings it was given;
        // externalCommandOf turns the shown text into the stored command.
        p.command = externalCommandOf(cboActions[i]->currentText());
        p.wait = chkActionsWait[i]->isChecked() ? 1 : 0;
        p.halt = chkActionsHalt[i]->isChecked() ? 1 : 0;
    }
    accept();
}

void frmActions::cmdCancel_Click() { reject(); }

}  // namespace tavrel
