/*
 * Builds and runs the options tab for the Voyager import filter: buildFrames creates the frames
 * and controls, loadFields sets them from a parsed option string, and fields writes them back as
 * twelve strings. Three handlers keep dependent controls in step. The macro box enables the button
 * list, the noise box enables the filter list and parameter, and the filter choice sets the
 * parameter's caption and visibility. loadFields calls those handlers itself after each value they
 * depend on, so the order of its steps matters. rangeCheck checks the noise parameter, possibly
 * rewriting it, before the intensity selection.
 */
#include "filteropts/forms/OptionsVoyagerTab.h"

#include "clientcore/HandlerGuard.h"
#include "filteropts/FieldChecks.h"
#include "filteropts/NumberText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace filteropts {

OptionsVoyagerTab::OptionsVoyagerTab(const OptionsDialogContext& context, QWidget* parent)
    : OptionsTab(kVoyager, context, parent) {
    buildFrames();
    tavrel::connectGuarded(chkVoyagerMacro, &QCheckBox::toggled, this, QStringLiteral("chkVoyagerMacro_Click"),
                           &OptionsVoyagerTab::chkVoyagerMacro_Click);
    tavrel::connectGuarded(chkVoyagerNoise, &QCheckBox::toggled, this, QStringLiteral("chkVoyagerNoise_Click"),
                           &OptionsVoyagerTab::chkVoyagerNoise_Click);
    tavrel::connectGuarded(cboVoyagerNoiseFilter, &QComboBox::currentIndexChanged, this,
                           QStringLiteral("cboVoyagerNoiseFilter_Click"),
                           &OptionsVoyagerTab::cboVoyagerNoiseFilter_Click);
    // Only the newly checked button reaches the handler, once per change.
    QObject::connect(optVoyagerIntensity.group, &QButtonGroup::idToggled, this,
                     tavrel::guarded(QStringLiteral("optVoyagerIntensity_Click"), [this](int index, bool checked) {
                         if (checked) optVoyagerIntensity_Click(index);
                     }));
}

void OptionsVoyagerTab::buildFrames() {
    auto* process = newFrame(7, QStringLiteral("Processing settings"), this);
    // No handler is connected to this group; its choice matters only to loadFields and fields().
    optVoyagerProcess = newOptionGroup<2>(
        "optVoyagerProcess",
        {QStringLiteral("Take settings from data file"), QStringLiteral("Take settings from default SET file")}, process);
    auto* processColumn = new QVBoxLayout(process);
    for (QRadioButton* b : optVoyagerProcess.item) processColumn->addWidget(b);

    auto* macro = newFrame(8, QStringLiteral("VBA macro"), this);
    chkVoyagerMacro = newCheckBox("chkVoyagerMacro", QStringLiteral("Run VBA macro assigned to button"), macro);
    QStringList buttons;
    // Items 1 to 10 sit at indices 0 to 9, and fields() writes the index, so button 3 is stored as
    // 2.
    for (int i = 1; i <= 10; ++i) buttons << QString::number(i);
    cboVoyagerMacro = newComboBox("cboVoyagerMacro", buttons, macro);
    auto* macroRow = new QHBoxLayout(macro);
    macroRow->addWidget(chkVoyagerMacro);
    macroRow->addWidget(cboVoyagerMacro);

    auto* noise = newFrame(9, QStringLiteral("Noise filters"), this);
    chkVoyagerNoise = newCheckBox("chkVoyagerNoise", QStringLiteral("Apply noise filter"), noise);
    cboVoyagerNoiseFilter = newComboBox("cboVoyagerNoiseFilter",
                                        {QStringLiteral("Default"), QStringLiteral("Noise Filter"),
                                         QStringLiteral("Gaussian Smooth"), QStringLiteral("Noise Removal")},
                                        noise);
    // No filter shows as chosen until loadFields sets one; cboVoyagerNoiseFilter_Click ignores the
    // -1 index.
    cboVoyagerNoiseFilter->setCurrentIndex(-1);
    Label1_31 = newLabel(QStringLiteral("with parameter"), noise);
    // The parenthesised name has the form that SetHelpContextIds in frmOptions matches by the part
    // before the parenthesis.
    Label1_31->setObjectName(QStringLiteral("Label1(31)"));
    txtVoyagerNoiseParam = newLineEdit("txtVoyagerNoiseParam", noise);
    // The label names the parameter box, and its caption changes with the filter chosen.
    Label1_31->setBuddy(txtVoyagerNoiseParam);
    auto* noiseGrid = new QGridLayout(noise);
    noiseGrid->addWidget(chkVoyagerNoise, 0, 0);
    noiseGrid->addWidget(cboVoyagerNoiseFilter, 0, 1);
    noiseGrid->addWidget(Label1_31, 1, 0);
    noiseGrid->addWidget(txtVoyagerNoiseParam, 1, 1);

    auto* baseline = newFrame(11, QStringLiteral("Baseline"), this);
    chkVoyagerBaseline = newCheckBox("chkVoyagerBaseline", QStringLiteral("Correct baseline"), baseline);
    (new QVBoxLayout(baseline))->addWidget(chkVoyagerBaseline);

    auto* intensity = newFrame(12, QStringLiteral("Intensity filters"), this);
    optVoyagerIntensity =
        newOptionGroup<2>("optVoyagerIntensity", {QStringLiteral("All peaks"), QStringLiteral("Select")}, intensity);
    txtVoyagerIntensityNumber = newLineEdit("txtVoyagerIntensityNumber", intensity);
    txtVoyagerIntensityInterval = newLineEdit("txtVoyagerIntensityInterval", intensity);
    auto* intensityGrid = new QGridLayout(intensity);
    // All peaks spans the five columns; the second row reads Select, a count, "most intense peaks
    // per", an interval, Da.
    intensityGrid->addWidget(optVoyagerIntensity.item[0], 0, 0, 1, 5);
    intensityGrid->addWidget(optVoyagerIntensity.item[1], 1, 0);
    intensityGrid->addWidget(txtVoyagerIntensityNumber, 1, 1);
    intensityGrid->addWidget(newLabel(QStringLiteral("most intense peaks per"), intensity), 1, 2);
    intensityGrid->addWidget(txtVoyagerIntensityInterval, 1, 3);
    intensityGrid->addWidget(newLabel(QStringLiteral("Da"), intensity), 1, 4);

    // Built last, it still takes its place beside the intensity frame in the grid below.
    auto* peaks = newFrame(10, QStringLiteral("Peak filters"), this);
    chkVoyagerMonoisotopic = newCheckBox("chkVoyagerMonoisotopic", QStringLiteral("Only monoisotopic peaks"), peaks);
    chkVoyagerSngleCharge = newCheckBox("chkVoyagerSngleCharge", QStringLiteral("Only singly charged peaks"), peaks);
    auto* peaksColumn = new QVBoxLayout(peaks);
    peaksColumn->addWidget(chkVoyagerMonoisotopic);
    peaksColumn->addWidget(chkVoyagerSngleCharge);

    // Three rows of two frames; stretching the empty fourth row keeps them at the top.
    auto* grid = new QGridLayout(this);
    grid->addWidget(process, 0, 0);
    grid->addWidget(macro, 0, 1);
    grid->addWidget(noise, 1, 0);
    grid->addWidget(baseline, 1, 1);
    grid->addWidget(intensity, 2, 0);
    grid->addWidget(peaks, 2, 1);
    grid->setRowStretch(3, 1);
}

// The button list can be changed only while the macro box is ticked.
void OptionsVoyagerTab::chkVoyagerMacro_Click() { cboVoyagerMacro->setEnabled(chkVoyagerMacro->isChecked()); }

void OptionsVoyagerTab::chkVoyagerNoise_Click() {
    // The noise check box sets enabled state only; the filter choice sets visibility.
    cboVoyagerNoiseFilter->setEnabled(chkVoyagerNoise->isChecked());
    txtVoyagerNoiseParam->setEnabled(chkVoyagerNoise->isChecked());
}

void OptionsVoyagerTab::cboVoyagerNoiseFilter_Click() {
    // One caption per filter item: Default has none and hides its parameter box, while index 2
    // (Gaussian Smooth) shows "Width (odd integer)" beside a visible box. An index outside 0 to 3,
    // including -1, leaves the label and box as they were.
    static const char* const captions[] = {"", "Correlation factor", "Width (odd integer)", "Standard Deviation"};
    const int index = cboVoyagerNoiseFilter->currentIndex();
    if (index < 0 || index > 3) return;
    Label1_31->setText(QString::fromLatin1(captions[index]));
    txtVoyagerNoiseParam->setVisible(index != 0);
}

void OptionsVoyagerTab::optVoyagerIntensity_Click(int index) {
    // Count and interval apply only to Select, index 1.
    txtVoyagerIntensityNumber->setEnabled(index == 1);
    txtVoyagerIntensityInterval->setEnabled(index == 1);
}

void OptionsVoyagerTab::loadFields(const OptionReading& r) {
    using namespace voyager;
    // index reads a field's text as a number through the filter's field rules; the tick boxes take
    // 1 as ticked.
    const auto index = [&](int field) { return fieldIndex(kVoyager, field, r.fields[field]); };
    optVoyagerProcess.choose(fieldYesNo(kVoyager, Process, r.fields[Process]) ? 0 : 1);
    chkVoyagerMacro->setChecked(index(Macro) == 1);
    // The button index is set before the handler runs so the list's enabled state follows the
    // loaded tick. The handlers are called directly because setChecked and setCurrentIndex signal
    // only on a change.
    cboVoyagerMacro->setCurrentIndex(index(MacroButton));
    chkVoyagerMacro_Click();
    chkVoyagerBaseline->setChecked(index(Baseline) == 1);
    chkVoyagerNoise->setChecked(index(Noise) == 1);
    cboVoyagerNoiseFilter->setCurrentIndex(index(NoiseFilter));
    // Caption and visibility follow the loaded filter before the parameter text goes in; the
    // enabling step comes last and uses the loaded noise tick.
    cboVoyagerNoiseFilter_Click();
    txtVoyagerNoiseParam->setText(r.fields[NoiseParam]);
    chkVoyagerNoise_Click();
    chkVoyagerMonoisotopic->setChecked(index(Monoisotopic) == 1);
    chkVoyagerSngleCharge->setChecked(index(SingleCharge) == 1);
    // A yes flag selects All peaks, index 0; the handler then runs with the same index so the two
    // boxes are enabled to match.
    const int intensity = fieldYesNo(kVoyager, Intensity, r.fields[Intensity]) ? 0 : 1;
    optVoyagerIntensity.choose(intensity);
    optVoyagerIntensity_Click(intensity);
    txtVoyagerIntensityNumber->setText(r.fields[IntensityNumber]);
    txtVoyagerIntensityInterval->setText(r.fields[IntensityInterval]);
}

QStringList OptionsVoyagerTab::fields() const {
    // Twelve strings in the sequence loadFields reads by name; the macro button writes its index,
    // not its caption.
    return {yesNoText(optVoyagerProcess.chosen() == 0),
            checkText(chkVoyagerMacro->isChecked()),
            QString::number(cboVoyagerMacro->currentIndex()),
            checkText(chkVoyagerBaseline->isChecked()),
            checkText(chkVoyagerNoise->isChecked()),
            QString::number(cboVoyagerNoiseFilter->currentIndex()),
            txtVoyagerNoiseParam->text(),
            checkText(chkVoyagerMonoisotopic->isChecked()),
            checkText(chkVoyagerSngleCharge->isChecked()),
            yesNoText(optVoyagerIntensity.chosen() == 0),
            txtVoyagerIntensityNumber->text(),
            txtVoyagerIntensityInterval->text()};
}

QString OptionsVoyagerTab::rangeCheck() {
    // checkNoiseParameter works on a copy it may rewrite; the box is updated only when the copy
    // changed, and that update happens even when the check fails.
    QString parameter = txtVoyagerNoiseParam->text();
    const QString failed = checkNoiseParameter(cboVoyagerNoiseFilter->currentIndex(), parameter);
    if (parameter != txtVoyagerNoiseParam->text()) txtVoyagerNoiseParam->setText(parameter);
    // A noise failure is reported first and the intensity check is skipped; an empty string from
    // both checks means the tab passes.
    if (!failed.isEmpty()) return failed;
    return checkIntensitySelection(txtVoyagerIntensityNumber->text(), txtVoyagerIntensityInterval->text());
}

}  // namespace filteropts
