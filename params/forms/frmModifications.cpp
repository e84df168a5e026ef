/*
 * A modal dialog for moving modification names between an offered list and the fixed and variable
 * lists. The ModificationsModel in model_ owns the three string lists and the show-all flag. The
 * widgets only mirror the model, and showLists refills them after every change. Each button's slot
 * calls the model and then redraws. Form_Load, called at the end of the constructor, sets the
 * checkbox from the stored setting and runs the show-all handler once so the lists start filled.
 * OK first asks the model for a refusal, then stores the show-all setting and accepts; Cancel only
 * rejects.
 */
#include "params/forms/frmModifications.h"

#include "clientcore/HandlerGuard.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// The help topic read through the helpContextId property set in the constructor; the page tests
// expect exactly this value.
constexpr int kModificationsHelpId = 4169;
// Factor for turning this form's twip sizes into pixels.
constexpr int kTwipsPerPixel = 15;

// Sets the Qt object name and returns the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The help text serves as both tooltip and accessible name, because the visible text is only an
// arrow. The width is fixed to two M widths plus 16 pixels so every arrow button has the same
// narrow width.
QPushButton* arrow(const char* name, const char* text, const QString& help, QWidget* parent) {
    auto* button = named(new QPushButton(QLatin1String(text), parent), name);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 16);
    return button;
}

// Replaces a list widget's contents wholesale, which drops selection and current row; move
// therefore reads the current row before the model changes and the lists are refilled.
void fill(QListWidget* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
}

}  // namespace

// The model is built from the incoming lists and server data before any widget exists, because
// Form_Load at the end reads model_ to fill the lists.
frmModifications::frmModifications(const QStringList& fixed, const QStringList& variable, const QString& serverData,
                                   QWidget* parent)
    : QDialog(parent), model_(fixed, variable, serverData) {
    setObjectName(QStringLiteral("frmModifications"));
    setWindowTitle(QStringLiteral("Sorvex Tavrel") + QStringLiteral(": Select Modifications"));
    // The modifications topic of the main window's help, which the client's F1
    // reads from this property; without it F1 here would open the editor's.
    setProperty("helpContextId", kModificationsHelpId);
    // Integer division by kTwipsPerPixel gives a minimum of 586 x 409 pixels.
    setMinimumSize(8790 / kTwipsPerPixel, 6135 / kTwipsPerPixel);

    lstAllMods = named(new QListWidget(this), "lstAllMods");
    lstFixedMods = named(new QListWidget(this), "lstFixedMods");
    lstVariableMods = named(new QListWidget(this), "lstVariableMods");
    lstAllMods->setAccessibleName(QStringLiteral("Offered modifications"));
    cmdAll2Fixed = arrow("cmdAll2Fixed", ">", QStringLiteral("Add to the fixed modifications"), this);
    cmdFixed2All = arrow("cmdFixed2All", "<", QStringLiteral("Remove from the fixed modifications"), this);
    cmdAll2Variable = arrow("cmdAll2Variable", ">", QStringLiteral("Add to the variable modifications"), this);
    cmdVariable2All = arrow("cmdVariable2All", "<", QStringLiteral("Remove from the variable modifications"), this);
    chkShowAllMods = named(new QCheckBox(QStringLiteral("Show all modifications"), this), "chkShowAllMods");
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    // Makes Enter trigger OK, so the model's refusal check runs just as it does for a click.
    cmdOK->setDefault(true);

    // Column 0 holds the offered list over four rows with the checkbox under it. Column 1 holds
    // the two arrow pairs, centred by stretches in rows 1 and 3 beside the list each pair fills.
    // Column 2 holds the captions above the fixed and variable lists. Only columns 0 and 2
    // stretch, so the arrows keep their width.
    auto* grid = new QGridLayout;
    grid->addWidget(lstAllMods, 0, 0, 4, 1);
    grid->addWidget(chkShowAllMods, 4, 0);
    const auto buttons = [](QPushButton* in, QPushButton* out) {
        auto* column = new QVBoxLayout;
        column->addStretch();
        column->addWidget(in);
        column->addWidget(out);
        column->addStretch();
        return column;
    };
    auto* fixedLabel = new QLabel(QStringLiteral("Fixed Modifications"), this);
    auto* variableLabel = new QLabel(QStringLiteral("Variable Modifications"), this);
    fixedLabel->setBuddy(lstFixedMods);
    variableLabel->setBuddy(lstVariableMods);
    grid->addLayout(buttons(cmdAll2Fixed, cmdFixed2All), 1, 1);
    grid->addLayout(buttons(cmdAll2Variable, cmdVariable2All), 3, 1);
    grid->addWidget(fixedLabel, 0, 2);
    grid->addWidget(lstFixedMods, 1, 2);
    grid->addWidget(variableLabel, 2, 2);
    grid->addWidget(lstVariableMods, 3, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdOK);
    bottom->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    // Each arrow passes the list widget to read the selection from, plus the model's source and
    // target lists by reference, so the model changes before showLists redraws.
    connect(cmdAll2Fixed, &QPushButton::clicked, this, guarded(QStringLiteral("cmdAll2Fixed_Click"), [this] {
                move(lstAllMods, model_.lstAllMods, model_.lstFixedMods);
            }));
    connect(cmdFixed2All, &QPushButton::clicked, this, guarded(QStringLiteral("cmdFixed2All_Click"), [this] {
                move(lstFixedMods, model_.lstFixedMods, model_.lstAllMods);
            }));
    connect(cmdAll2Variable, &QPushButton::clicked, this, guarded(QStringLiteral("cmdAll2Variable_Click"), [this] {
                move(lstAllMods, model_.lstAllMods, model_.lstVariableMods);
            }));
    connect(cmdVariable2All, &QPushButton::clicked, this, guarded(QStringLiteral("cmdVariable2All_Click"), [this] {
                move(lstVariableMods, model_.lstVariableMods, model_.lstAllMods);
            }));
    connect(chkShowAllMods, &QCheckBox::clicked, this,
            guarded(QStringLiteral("chkShowAllMods_Click"), [this] { chkShowAllMods_Click(); }));
    connect(cmdOK, &QPushButton::clicked, this, guarded(QStringLiteral("cmdOK_Click"), [this] { cmdOK_Click(); }));
    connect(cmdCancel, &QPushButton::clicked, this, guarded(QStringLiteral("cmdCancel_Click"), [this] { reject(); }));

    // Runs last so that every widget exists when Form_Load sets the checkbox and fills the lists.
    Form_Load();
}

void frmModifications::Form_Load() {
    {
        // Signals are blocked while the stored value is set, so the handler below runs exactly
        // once, explicitly, whether or not the box changed.
        const QSignalBlocker blocker(chkShowAllMods);
        chkShowAllMods->setChecked(ModificationsModel::storedShowAllMods());
    }
    chkShowAllMods_Click();
}

// Copies the checkbox into the model before the model rebuilds its lists. Any warnings the model
// returns are shown only after the redraw, so the lists behind a message box are already current.
void frmModifications::chkShowAllMods_Click() {
    model_.chkShowAllMods = chkShowAllMods->isChecked();
    const EditorMessages warnings = model_.chkShowAllMods_Click();
    showLists();
    for (const EditorMessage& m : warnings) showEditorMessage(m);
}

// Passes -1 when the list has no current item or that item is not selected, so the model sees no
// selection rather than a stale row. For example, current row 2 after deselecting passes -1.
void frmModifications::move(QListWidget* from, QStringList& source, QStringList& target) {
    ModificationsModel::frmModifications_MoveSelectedItem(source, from->currentItem() && from->currentItem()->isSelected()
                                                                      ? from->currentRow()
                                                                      : -1,
                                                          target);
    showLists();
}

// Redraws all three lists from the model; the widgets keep no state of their own.
void frmModifications::showLists() {
    fill(lstAllMods, model_.lstAllMods);
    fill(lstFixedMods, model_.lstFixedMods);
    fill(lstVariableMods, model_.lstVariableMods);
}

// A refusal from the model keeps the dialog open. A failure to store the show-all setting only
// warns, and the dialog is still accepted.
void frmModifications::cmdOK_Click() {
    if (const auto refusal = model_.okRefusal()) {
        showEditorMessage(*refusal);
        return;
    }
    if (!model_.storeShowAllMods())
        platform::MsgBox(QStringLiteral("Cannot store the setting ShowAllMods"), platform::vbOKOnly,
                         QStringLiteral("Sorvex Tavrel"));
    accept();
}

}  // namespace tavrel
