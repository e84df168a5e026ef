// The page mirrors the model: user input goes to the model's handlers, and
// after each step every widget is set from the model's state with its
// signals blocked, so a value set by the program never counts as an edit.
#include "params/forms/ParameterEditorPage.h"

#include "clientcore/HandlerGuard.h"
#include "clientcore/forms/ControlMirror.h"
#include "clientcore/forms/FitPathToLabel.h"
#include "params/forms/frmModifications.h"
#include "params/ServerData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace tavrel {

using S = ParameterEditorState;

namespace {

// These overloads are chosen by widget type, so showState can call mirror for every control. The
// first four defer to the shared mirror helpers.
void mirror(QLineEdit* edit, const TextControl& c) { mirrorText(edit, c); }
void mirror(QComboBox* box, const ListControl& c) { mirrorList(box, c); }
void mirror(QCheckBox* box, const CheckControl& c) { mirrorCheck(box, c); }
void mirror(QListWidget* list, const QStringList& items) { mirrorItems(list, items); }

// A label takes no input, so its signals are not blocked here.
void mirror(QLabel* label, const LabelControl& c) {
    label->setText(c.caption);
    label->setEnabled(c.enabled);
}

void mirror(QListWidget* list, const MultiListControl& c) {
    const QSignalBlocker blocker(list);
    mirror(list, c.items);
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(c.selected.value(i));
    if (c.current >= 0) list->setCurrentRow(c.current, QItemSelectionModel::NoUpdate);
    list->setEnabled(c.enabled);
}

}  // namespace

void ParameterEditorPage::connectControls() {
    // Each text box is paired with a pointer to its member of the state, so one lambda serves all
    // six.
    const std::pair<QLineEdit*, TextControl S::*> texts[] = {
        {txtParamCOM, &S::txtParamCOM}, {txtParamUSERNAME, &S::txtParamUSERNAME},
        {txtParamUSEREMAIL, &S::txtParamUSEREMAIL}, {txtParamSEG, &S::txtParamSEG},
        {txtParamTOL, &S::txtParamTOL}, {txtParamITOL, &S::txtParamITOL}};
    // textEdited fires only when the user types, not on setText from showState. The handler name
    // is the object name plus "_Change".
    for (const auto& [edit, control] : texts)
        connect(edit, &QLineEdit::textEdited, this,
                guarded(edit->objectName() + QStringLiteral("_Change"), [this, control](const QString& text) {
                    act([&] { editor_.editText(control, text); });
                }));

    const std::pair<QComboBox*, ListControl S::*> lists[] = {
        {cboParamTOLU, &S::cboParamTOLU}, {cboParamPFA, &S::cboParamPFA},
        {cboParamCLE, &S::cboParamCLE}, {cboParamCHARGE, &S::cboParamCHARGE},
        {cboParamREPORT, &S::cboParamREPORT}, {cboParamTAXONOMY, &S::cboParamTAXONOMY},
        {cboParamFORMAT, &S::cboParamFORMAT}, {cboParamITOLU, &S::cboParamITOLU},
        {cboParamINSTRUMENT, &S::cboParamINSTRUMENT}, {cboParamPEP_ISOTOPE_ERROR, &S::cboParamPEP_ISOTOPE_ERROR},
        {cboParamQUANTITATION, &S::cboParamQUANTITATION}};
    // activated fires only on a user's choice, not when showState sets the current index.
    for (const auto& [box, control] : lists)
        connect(box, &QComboBox::activated, this,
                guarded(box->objectName() + QStringLiteral("_Click"),
                        [this, control](int index) { act([&] { editor_.choose(control, index); }); }));

    const std::pair<QCheckBox*, CheckControl S::*> checks[] = {
        {chkParamSEARCH, &S::chkParamSEARCH}, {chkParamDECOY, &S::chkParamDECOY},
        {chkParamERRORTOLERANT, &S::chkParamERRORTOLERANT}};
    // clicked fires only on a user's click, not when showState sets the check state.
    for (const auto& [box, control] : checks)
        connect(box, &QCheckBox::clicked, this,
                guarded(box->objectName() + QStringLiteral("_Click"),
                        [this, control](bool on) { act([&] { editor_.click(control, on); }); }));

    // Both radio buttons share one handler name; the lambda captures which option was clicked.
    for (int option : {0, 1})
        connect(optParamMASS[option], &QRadioButton::clicked, this,
                guarded(QStringLiteral("optParamMASS_Click"),
                        [this, option] { act([&] { editor_.chooseMass(option); }); }));
    // itemSelectionChanged also fires on changes made by the program, which is why the list mirror
    // blocks the list's signals while it sets the selection.
    connect(lstParamDB, &QListWidget::itemSelectionChanged, this,
            guarded(QStringLiteral("lstParamDB_Click"), [this] { lstParamDB_Click(); }));
    connect(cmdParamMODS, &QPushButton::clicked, this,
            guarded(QStringLiteral("cmdParamMODS_Click"), [this] { cmdParamMODS_Click(); }));
    // The file buttons run the File menu's commands.
    const std::pair<QPushButton*, void (ParameterEditorPage::*)()> fileButtons[] = {
        {cmdParamNew, &ParameterEditorPage::mnuFileNew_Click},
        {cmdParamOpen, &ParameterEditorPage::mnuFileOpen_Click},
        {cmdParamSave, &ParameterEditorPage::mnuFileSave_Click},
        {cmdParamSaveAs, &ParameterEditorPage::mnuFileSaveAs_Click}};
    // The init-capture copies the member-function pointer, because a structured binding cannot be
    // captured by name before C++20.
    for (const auto& [button, command] : fileButtons)
        connect(button, &QPushButton::clicked, this,
                guarded(button->objectName() + QStringLiteral("_Click"),
                        [this, command = command] { (this->*command)(); }));
}

// Every user step runs through here. The step is guarded, then widgets, messages and announcements
// are refreshed in that order, so any message is shown over the updated controls.
void ParameterEditorPage::act(const std::function<void()>& step) {
    // Nothing may escape a handler; the state shown stays the model's.
    guardHandler(QStringLiteral("frmMain"), step);
    showState();
    showMessages();
    announce();
}

// Each message the editor hands back after the step is shown in turn.
void ParameterEditorPage::showMessages() {
    for (const EditorMessage& m : editor_.takeMessages()) showEditorMessage(m);
}

// A signal is emitted only when the value differs from the last one announced, so steps that leave
// the file or the changed flag alone emit nothing.
void ParameterEditorPage::announce() {
    if (editor_.currentFile() != announcedFile_) {
        announcedFile_ = editor_.currentFile();
        emit currentFileChanged(announcedFile_);
    }
    if (editor_.parameterSetChanged() != announcedChanged_) {
        announcedChanged_ = editor_.parameterSetChanged();
        emit parameterSetChangedChanged(announcedChanged_);
    }
}

void ParameterEditorPage::showState() {
    const S& s = editor_.state();
    mirror(lblParamFilename, s.lblParamFilename);
    // The path label is set from the editor's current file rather than from a state control.
    lblParamPfile->setPath(editor_.currentFile());
    mirror(txtParamCOM, s.txtParamCOM);
    mirror(txtParamUSERNAME, s.txtParamUSERNAME);
    mirror(txtParamUSEREMAIL, s.txtParamUSEREMAIL);
    mirror(lstParamDB, s.lstParamDB);
    mirror(lstParamMODS, s.lstParamMODS.items);
    mirror(lstParamIT_MODS, s.lstParamIT_MODS.items);
    mirror(txtParamSEG, s.txtParamSEG);
    mirror(txtParamTOL, s.txtParamTOL);
    mirror(cboParamTOLU, s.cboParamTOLU);
    mirror(cboParamPFA, s.cboParamPFA);
    mirror(cboParamCLE, s.cboParamCLE);
    // Each radio button is set by hand with its signals blocked. For example, chosen 1 checks
    // Average and unchecks Monoisotopic. Both buttons share one enabled flag.
    for (int option : {0, 1}) {
        const QSignalBlocker blocker(optParamMASS[option]);
        optParamMASS[option]->setChecked(s.optParamMASS.chosen == option);
        optParamMASS[option]->setEnabled(s.optParamMASS.enabled);
    }
    mirror(chkParamSEARCH, s.chkParamSEARCH);
    mirror(cboParamCHARGE, s.cboParamCHARGE);
    mirror(cboParamREPORT, s.cboParamREPORT);
    mirror(cboParamTAXONOMY, s.cboParamTAXONOMY);
    mirror(chkParamDECOY, s.chkParamDECOY);
    mirror(lblParamFORMAT, s.lblParamFORMAT);
    mirror(cboParamFORMAT, s.cboParamFORMAT);
    mirror(lblParamITOL, s.lblParamITOL);
    mirror(txtParamITOL, s.txtParamITOL);
    mirror(cboParamITOLU, s.cboParamITOLU);
    mirror(lblParamINSTRUMENT, s.lblParamINSTRUMENT);
    mirror(cboParamINSTRUMENT, s.cboParamINSTRUMENT);
    mirror(lblParamPEP_ISOTOPE_ERROR, s.lblParamPEP_ISOTOPE_ERROR);
    mirror(cboParamPEP_ISOTOPE_ERROR, s.cboParamPEP_ISOTOPE_ERROR);
    mirror(lblParamQUANTITATION, s.lblParamQUANTITATION);
    mirror(cboParamQUANTITATION, s.cboParamQUANTITATION);
    mirror(chkParamERRORTOLERANT, s.chkParamERRORTOLERANT);
}

void ParameterEditorPage::lstParamDB_Click() {
    QList<bool> selected;
    // One flag per row is read from the widget before act, because the showState inside act
    // rewrites the list.
    for (int i = 0; i < lstParamDB->count(); ++i) selected << lstParamDB->item(i)->isSelected();
    act([&] { editor_.lstParamDB_Click(selected, lstParamDB->currentRow()); });
}

void ParameterEditorPage::cmdParamMODS_Click() {
    const S& s = editor_.state();
    // The dialog starts from the editor's current fixed and variable lists and from the server
    // data file in the program folder.
    frmModifications dialog(s.lstParamMODS.items, s.lstParamIT_MODS.items,
                            serverDataPath(editor_.programFolder()), this);
    // A cancelled dialog changes nothing and skips act, so nothing is refreshed or announced.
    if (dialog.exec() != QDialog::Accepted) return;
    act([&] { editor_.setModifications(dialog.fixedMods(), dialog.variableMods()); });
}

}  // namespace tavrel
