/*
 * Builds and runs the options tab for the Quellmark import filter: buildFrames lays out every
 * frame and control with its starting choice, loadFields fills the controls from a parsed option
 * string, and fields turns them back into one string per field. The constructor builds the frames
 * before wiring handlers, since each connection needs the widget pointers. loadFields must run
 * after construction, because it also fills the range-unit and peak-list lists, and the
 * data-format list only when the library is present. It then runs the dependent handlers once all
 * values are in place. rangeCheck and watchFields feed the checks that frmOptions runs before OK
 * takes effect.
 */
#include "filteropts/forms/OptionsQuellmarkTab.h"

#include "clientcore/HandlerGuard.h"
#include "common/UncName.h"
#include "filteropts/FieldChecks.h"
#include "filteropts/NumberText.h"
#include "filteropts/QuellmarkFields.h"
#include "filteropts/forms/FieldLeaveChecks.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace filteropts {

namespace {

// Shared by the PMF and the MS/MS output groups, so both number their choices alike: 0 m/z, 1 MH+,
// 2 Mr, the indices fields() writes.
const std::array<QString, 3> kMassTypes = {QStringLiteral("m/z"), QStringLiteral("MH+"), QStringLiteral("Mr")};

// Makes a numbered frame holding an N-button option group and writes the group into the caller's
// member. The buttons are stacked in a column, or in a row when inRow is set; the caller still
// places the returned frame in the tab's grid.
template <std::size_t N>
QGroupBox* optionFrame(int index, const QString& caption, OptionGroup<N>& group, const char* name,
                       const std::array<QString, N>& captions, QWidget* parent, bool inRow = false) {
    auto* frame = newFrame(index, caption, parent);
    group = newOptionGroup<N>(name, captions, frame);
    // The cast gives both branches of the conditional one type, as the two layout classes differ.
    QBoxLayout* layout = inRow ? static_cast<QBoxLayout*>(new QHBoxLayout(frame)) : new QVBoxLayout(frame);
    for (QRadioButton* b : group.item) layout->addWidget(b);
    return frame;
}

}  // namespace

OptionsQuellmarkTab::OptionsQuellmarkTab(const OptionsDialogContext& context, QWidget* parent)
    : OptionsTab(kQuellmark, context, parent) {
    buildFrames();
    tavrel::connectGuarded(txtQuellmarkOptionsPath, &QLineEdit::textChanged, this,
                           QStringLiteral("txtQuellmarkOptionsPath_Change"),
                           &OptionsQuellmarkTab::txtQuellmarkOptionsPath_Change);
    tavrel::connectGuarded(cmdQuellmarkOptionsPath, &QPushButton::clicked, this,
                           QStringLiteral("cmdQuellmarkOptionsPath_Click"),
                           &OptionsQuellmarkTab::cmdQuellmarkOptionsPath_Click);
    tavrel::connectGuarded(cmdEditQuellmarkOptions, &QPushButton::clicked, this,
                           QStringLiteral("cmdEditQuellmarkOptions_Click"),
                           &OptionsQuellmarkTab::cmdEditQuellmarkOptions_Click);
    tavrel::connectGuarded(cmdSaveQuellmarkOptions, &QPushButton::clicked, this,
                           QStringLiteral("cmdSaveQuellmarkOptions_Click"),
                           &OptionsQuellmarkTab::cmdSaveQuellmarkOptions_Click);
    tavrel::connectGuarded(cboQuellmarkDataFormat, &QComboBox::currentIndexChanged, this,
                           QStringLiteral("cboQuellmarkDataFormat_Click"),
                           &OptionsQuellmarkTab::cboQuellmarkDataFormat_Click);
    // idToggled fires for the button switched off as well as the one switched on; acting only when
    // on is true calls the handler once per change, with the new index.
    QObject::connect(optQuellmarkMergeMultipleSamples.group, &QButtonGroup::idToggled, this,
                     tavrel::guarded(QStringLiteral("optQuellmarkMergeMultipleSamples_Click"), [this](int i, bool on) {
                         if (on) optQuellmarkMergeMultipleSamples_Click(i);
                     }));
    tavrel::connectGuarded(chkQuellmarkProjectSave, &QCheckBox::toggled, this,
                           QStringLiteral("chkQuellmarkProjectSave_Click"),
                           &OptionsQuellmarkTab::chkQuellmarkProjectSave_Click);
    // As above, only the newly chosen button reaches the handler.
    QObject::connect(optQuellmarkQuantHits.group, &QButtonGroup::idToggled, this,
                     tavrel::guarded(QStringLiteral("optQuellmarkQuantHits_Click"), [this](int i, bool on) {
                         if (on) optQuellmarkQuantHits_Click(i);
                     }));
}

void OptionsQuellmarkTab::buildFrames() {
    auto* file = newFrame(13, QStringLiteral("Sorvex Quellmark Processing Options"), this);
    txtQuellmarkOptionsPath = newLineEdit("txtQuellmarkOptionsPath", file);
    cmdQuellmarkOptionsPath = newButton("cmdQuellmarkOptionsPath", QStringLiteral("..."), file);
    cmdEditQuellmarkOptions = newButton("cmdEditQuellmarkOptions", QStringLiteral("Edit ..."), file);
    cmdSaveQuellmarkOptions = newButton("cmdSaveQuellmarkOptions", QStringLiteral("Save As ..."), file);
    auto* fileRow = new QHBoxLayout(file);
    fileRow->addWidget(txtQuellmarkOptionsPath, 1);
    for (QPushButton* b : {cmdQuellmarkOptionsPath, cmdEditQuellmarkOptions, cmdSaveQuellmarkOptions}) fileRow->addWidget(b);

    auto* format = newFrame(14, QStringLiteral("Data File Format"), this);
    // Created empty; fillDataFormats adds the library's formats when the options are loaded.
    cboQuellmarkDataFormat = newComboBox("cboQuellmarkDataFormat", {}, format);
    (new QVBoxLayout(format))->addWidget(cboQuellmarkDataFormat);

    const std::array<QString, 2> mergeCaptions = {QStringLiteral("Merge all samples into single search"),
                                                  QStringLiteral("Separate search for each sample")};
    auto* samples = optionFrame(15, QStringLiteral("Multi-Sample Files"), optQuellmarkMergeMultipleSamples,
                                "optQuellmarkMergeMultipleSamples", mergeCaptions, this);
    frameTextData = optionFrame(16, QStringLiteral("Text Data File (MS only)"), optQuellmarkIsCentroided,
                                "optQuellmarkIsCentroided",
                                {QStringLiteral("Centroided peak list"), QStringLiteral("Profile / continuum")}, this);

    auto* range = newFrame(17, QStringLiteral("Scan Range (multi-scan files)"), this);
    txtQuellmarkRangeStart = newLineEdit("txtQuellmarkRangeStart", range);
    txtQuellmarkRangeEnd = newLineEdit("txtQuellmarkRangeEnd", range);
    // Also empty here; loadFields adds the three unit names.
    cboQuellmarkRangeUnits = newComboBox("cboQuellmarkRangeUnits", {}, range);
    auto* rangeRow = new QHBoxLayout(range);
    rangeRow->addWidget(newLabel(QStringLiteral("Start"), range));
    rangeRow->addWidget(txtQuellmarkRangeStart);
    rangeRow->addWidget(newLabel(QStringLiteral("End"), range));
    rangeRow->addWidget(txtQuellmarkRangeEnd);
    rangeRow->addWidget(newLabel(QStringLiteral("Units"), range));
    rangeRow->addWidget(cboQuellmarkRangeUnits);

    framePmfOutput = optionFrame(18, QStringLiteral("Output PMF Masses as"), optQuellmarkMSOutput, "optQuellmarkMSOutput",
                                 kMassTypes, this, true);
    auto* msmsOutput = optionFrame(19, QStringLiteral("Output MS/MS Fragments as"), optQuellmarkMSMSOutput,
                                   "optQuellmarkMSMSOutput", kMassTypes, this, true);

    auto* peakList = newFrame(20, QStringLiteral("Peak List Format"), this);
    cboQuellmarkPeakListFormat = newComboBox("cboQuellmarkPeakListFormat", {}, peakList);
    (new QVBoxLayout(peakList))->addWidget(cboQuellmarkPeakListFormat);

    frameProject = newFrame(21, QStringLiteral("Quellmark Project File"), this);
    chkQuellmarkProjectSave = newCheckBox("chkQuellmarkProjectSave", QStringLiteral("Save"), frameProject);
    (new QVBoxLayout(frameProject))->addWidget(chkQuellmarkProjectSave);

    frameQuantitation = newFrame(23, QStringLiteral("Quantitate Protein Hits"), this);
    optQuellmarkQuantHits = newOptionGroup<3>(
        "optQuellmarkQuantHits", {QStringLiteral("None"), QStringLiteral("All"), QStringLiteral("Range from")},
        frameQuantitation);
    // The two boxes hold the first and last of the range used when Range from is chosen; each name
    // is built by arrayMemberName from the shared base and its index.
    for (int i = 0; i < 2; ++i)
        txtQuellmarkQuantRange[i] = newLineEdit(arrayMemberName("txtQuellmarkQuantRange", i).toLatin1().constData(),
                                                frameQuantitation);
    // None and All share the top row; Range from sits under None, followed by its two boxes with a
    // "to" label between them.
    auto* quantGrid = new QGridLayout(frameQuantitation);
    quantGrid->addWidget(optQuellmarkQuantHits.item[0], 0, 0);
    quantGrid->addWidget(optQuellmarkQuantHits.item[1], 0, 1);
    quantGrid->addWidget(optQuellmarkQuantHits.item[2], 1, 0);
    quantGrid->addWidget(txtQuellmarkQuantRange[0], 1, 1);
    quantGrid->addWidget(newLabel(QStringLiteral("to"), frameQuantitation), 1, 2);
    quantGrid->addWidget(txtQuellmarkQuantRange[1], 1, 3);

    frameIntensity = optionFrame(24, QStringLiteral("Intensity values"), optQuellmarkIntensityType,
                                 "optQuellmarkIntensityType", {QStringLiteral("Area"), QStringLiteral("S/N")}, this, true);

    // The state a control shows when the string does not set it.
    optQuellmarkMergeMultipleSamples.choose(0);
    optQuellmarkIsCentroided.choose(1);
    optQuellmarkMSOutput.choose(0);
    optQuellmarkMSMSOutput.choose(0);
    optQuellmarkQuantHits.choose(1);
    optQuellmarkIntensityType.choose(0);
    chkQuellmarkProjectSave->setChecked(true);

    // The file frame spans both columns and the other frames fill rows 1 to 5 in pairs; stretching
    // the empty row 6 keeps them packed at the top.
    auto* grid = new QGridLayout(this);
    grid->addWidget(file, 0, 0, 1, 2);
    grid->addWidget(format, 1, 0);
    grid->addWidget(samples, 1, 1);
    grid->addWidget(frameTextData, 2, 0);
    grid->addWidget(range, 2, 1);
    grid->addWidget(framePmfOutput, 3, 0);
    grid->addWidget(msmsOutput, 3, 1);
    grid->addWidget(peakList, 4, 0);
    grid->addWidget(frameProject, 4, 1);
    grid->addWidget(frameQuantitation, 5, 0);
    grid->addWidget(frameIntensity, 5, 1);
    grid->setRowStretch(6, 1);
}

// Adds one item per data format the library's session reports, with the format's code as item
// data, then selects by code rather than by position. A stored code that no format carries selects
// the first item. With no formats, findData gives -1 and the list stays without a selection, which
// fields() answers with the stored text.
void OptionsQuellmarkTab::fillDataFormats(int storedCode) {
    for (const QuellmarkDataFormat& format : quellmarkDataFormats(context().components.quellmarkSession))
        cboQuellmarkDataFormat->addItem(format.label, format.code);
    const int match = cboQuellmarkDataFormat->findData(storedCode);
    cboQuellmarkDataFormat->setCurrentIndex(match >= 0 ? match : 0);
}

void OptionsQuellmarkTab::loadFields(const OptionReading& r) {
    using namespace quellmark;
    // index and yes read a field's text through the filter's field rules, as a number or as a
    // yes/no flag.
    const auto index = [&](int field) { return fieldIndex(kQuellmark, field, r.fields[field]); };
    const auto yes = [&](int field) { return fieldYesNo(kQuellmark, field, r.fields[field]); };
    // The path is shown in local form; fields() turns it back into UNC form.
    txtQuellmarkOptionsPath->setText(common::modUncName_GetLocalPathFromUnc(r.fields[OptionsPath]));
    // Called directly, so the state that depends on the path follows the loaded text even if
    // setText raised no textChanged.
    txtQuellmarkOptionsPath_Change();
    // The raw text is kept so that fields() can write the format back untouched when the list has
    // no selection, as when the library is absent.
    storedDataFormat_ = r.fields[DataFormat];
    if (libraryPresent()) fillDataFormats(index(DataFormat));
    // A yes flag selects the first button (Merge all samples, Centroided peak list); no selects
    // the second.
    optQuellmarkMergeMultipleSamples.choose(yes(MergeMultipleSamples) ? 0 : 1);
    optQuellmarkIsCentroided.choose(yes(IsCentroided) ? 0 : 1);
    // Minutes is the choice until the stored units replace it below.
    cboQuellmarkRangeUnits->addItems({QStringLiteral("Seconds"), QStringLiteral("Minutes"), QStringLiteral("Scan number")});
    cboQuellmarkRangeUnits->setCurrentIndex(1);
    cboQuellmarkPeakListFormat->addItems({QStringLiteral("QPL"), QStringLiteral("Comprehensive")});
    // mzData is offered only from library version 2.1 on.
    if (libraryVersion() >= 2.1) cboQuellmarkPeakListFormat->addItem(QStringLiteral("mzData"));
    cboQuellmarkPeakListFormat->setCurrentIndex(0);

    txtQuellmarkRangeStart->setText(r.fields[RangeStart]);
    txtQuellmarkRangeEnd->setText(r.fields[RangeEnd]);
    cboQuellmarkRangeUnits->setCurrentIndex(index(RangeUnits));
    optQuellmarkMSOutput.choose(index(MSOutput));
    optQuellmarkMSMSOutput.choose(index(MSMSOutput));
    const int peakList = index(PeakListFormat);
    // A stored index past the end of the list falls back to QPL: a stored 2 (mzData) under a
    // library older than 2.1 finds two items and shows QPL.
    cboQuellmarkPeakListFormat->setCurrentIndex(peakList < cboQuellmarkPeakListFormat->count() ? peakList : 0);
    chkQuellmarkProjectSave->setChecked(index(ProjectSave) == 1);
    // With no readable value, the choice set in buildFrames (All) stays. The range texts load only
    // with Range from. The enum value serves as the button index in both directions, as fields()
    // casts it back.
    if (const auto hits = readQuantHits(r.fields[quellmark::QuantHits])) {
        optQuellmarkQuantHits.choose(static_cast<int>(hits->choice));
        if (hits->choice == QuantHitsChoice::Range) {
            txtQuellmarkQuantRange[0]->setText(hits->first);
            txtQuellmarkQuantRange[1]->setText(hits->last);
        }
    }
    optQuellmarkIntensityType.choose(yes(IntensityType) ? 0 : 1);

    // With every control loaded, the handlers run once so enabled and shown states follow the
    // final values; the data-format handler runs only when its list was filled.
    if (libraryPresent()) cboQuellmarkDataFormat_Click();
    optQuellmarkQuantHits_Click(optQuellmarkQuantHits.chosen());
    chkQuellmarkProjectSave_Click();
    applyLibraryVersion();
    // The merge handler runs only when Merge all samples is chosen.
    if (optQuellmarkMergeMultipleSamples.chosen() == 0) optQuellmarkMergeMultipleSamples_Click(0);
}

QStringList OptionsQuellmarkTab::fields() const {
    // Only 0 and 1 pass through; any other index, including -1 for no button chosen, is written as
    // 2, so an output group with nothing chosen stores Mr.
    const auto chosenOr2 = [](int chosen) { return QString::number(chosen == 0 || chosen == 1 ? chosen : 2); };
    const int hits = optQuellmarkQuantHits.chosen();
    // A selected format writes its code from the item data, not its position in the list.
    const QString dataFormat = cboQuellmarkDataFormat->currentIndex() >= 0
                                   ? QString::number(cboQuellmarkDataFormat->currentData().toInt())
                                   : storedDataFormat_;
    // One string per field, in the same sequence as loadFields reads them by name. The yes/no
    // flags invert the button mapping, so choosing Merge all samples writes yes.
    return {common::modUncName_GetUncPath(txtQuellmarkOptionsPath->text()),
            dataFormat,
            yesNoText(optQuellmarkMergeMultipleSamples.chosen() == 0),
            yesNoText(optQuellmarkIsCentroided.chosen() == 0),
            txtQuellmarkRangeStart->text(),
            txtQuellmarkRangeEnd->text(),
            QString::number(cboQuellmarkRangeUnits->currentIndex()),
            chosenOr2(optQuellmarkMSOutput.chosen()),
            chosenOr2(optQuellmarkMSMSOutput.chosen()),
            QString::number(cboQuellmarkPeakListFormat->currentIndex()),
            checkText(chkQuellmarkProjectSave->isChecked()),
            composeQuantHits(hits < 0 ? std::nullopt : std::optional(static_cast<QuantHitsChoice>(hits)),
                             txtQuellmarkQuantRange[0]->text(), txtQuellmarkQuantRange[1]->text()),
            yesNoText(optQuellmarkIntensityType.chosen() == 0)};
}

QString OptionsQuellmarkTab::rangeCheck() {
    // An empty result means the tab passes; only Range from, index 2, has texts to check, so every
    // other choice passes.
    if (optQuellmarkQuantHits.chosen() != 2) return {};
    return checkQuantRange(txtQuellmarkQuantRange[0]->text(), txtQuellmarkQuantRange[1]->text());
}

void OptionsQuellmarkTab::watchFields(FieldLeaveChecks& checks) {
    OptionsTab::watchFields(checks);
    // Besides the base watches, both quantitation range boxes must hold an integer when the focus
    // leaves them.
    for (QLineEdit* box : txtQuellmarkQuantRange) checks.watch(box, LeaveCheck::Integer);
}

}  // namespace filteropts
