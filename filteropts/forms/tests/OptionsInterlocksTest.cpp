// The checks that run when a text box is left, and the interlocks by which
// one control enables, shows or clears others.
#include "filteropts/forms/tests/OptionsDialogFixture.h"

#include "filteropts/forms/OptionsQuellmarkTab.h"
#include "filteropts/forms/OptionsVoyagerTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace optionstest {

using namespace filteropts;

// Each case types into one box and moves the focus off it, so the box's own leave check runs. The
// expected text shows what that check makes of the input: "12 500" loses its space, "1e3" becomes
// "1000", "0.70" loses its leading zero and becomes ".7", and the integer boxes round down ("99.9"
// to "99", "2.7" to "2", "-1.5" to "-2", "-2.5" to "-3"). "pep1" is refused yet still comes back
// upper-cased.
TEST_F(OptionsDialogTest, LeavingATextBoxChecksOrNormalisesIt) {
    frmOptions dialog(context);
    // box is the object name looked up in the dialog, typed is what goes in, after is the text
    // expected once the focus has left, and refused says whether a message box is expected.
    struct Case {
        const char* box;
        const char* typed;
        const char* after;
        bool refused;
    } cases[] = {
        {"txtAASequence", "pep1", "PEP1", true},      {"txtOptString", "ab", "AB", false},
        {"txtMinMass", "", "", false},                {"txtMinMass", "12 500", "12500", false},
        {"txtMinMass", "-5", "-5", false},            {"txtInter", "abc", "0", false},
        {"txtGroup", "1e3", "1000", false},           {"txtVoyagerNoiseParam", "0.70", ".7", false},
        {"txtVoyagerIntensityInterval", "99.9", "99", false}, {"txtSciexMSMSAveNeedXPeaks", "-2.5", "-3", false},
        {"txtQuellmarkRangeStart", "1.50", "1.5", false}, {"txtQuellmarkQuantRange(0)", "2.7", "2", false},
        {"txtQuellmarkQuantRange(1)", "-1.5", "-2", false}, {"txtPklPath", "/d/a,b", "/d/a,b", true},
        {"txtTemplate", "/d/x,y.tpl", "/d/x,y.tpl", true}, {"txtTS2SorvexOptionsMinMass", "abc", "abc", false},
    };
    // All cases share one dialog, so a refused case must hand the focus back properly before the
    // next case starts.
    for (const Case& c : cases) {
        // The recorded messages are cleared so that each case counts only its own.
        boxes.texts.clear();
        // A name ending in an index in parentheses, such as "txtQuellmarkQuantRange(0)", picks one
        // element of a control array.
        auto* box = control<QLineEdit>(dialog, QString::fromLatin1(c.box));
        typeAndLeave(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.after)) << c.box << " " << c.typed;
        // A refused case gives exactly one message and every other case gives none, normalised or
        // not.
        EXPECT_EQ(boxes.texts.size(), c.refused ? 1 : 0) << c.box << " " << c.typed;
        if (c.refused) {
            EXPECT_EQ(boxes.texts[0], QStringLiteral("Field contains illegal character"));
            // The refused box takes the focus back so the user can correct it.
            EXPECT_EQ(dialog.focusWidget(), box) << c.box;
            // The refused box is told the focus has arrived. Until then, leaving another box is
            // not checked (see the next test), so without this event the next case's check would
            // never run.
            QFocusEvent back(QEvent::FocusIn, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(box, &back);
        }
    }
}

// Two boxes that each hold bad text must not keep refusing each other and bouncing the focus
// between them.
TEST_F(OptionsDialogTest, TwoRefusedBoxesNeverSendTheFocusToAndFro) {
    frmOptions dialog(context);
    auto* sequence = control<QLineEdit>(dialog, QStringLiteral("txtAASequence"));
    auto* letters = control<QLineEdit>(dialog, QStringLiteral("txtOptString"));
    // setText moves no focus, so "x1" stays unchecked until the box is really left.
    letters->setText(QStringLiteral("x1"));
    typeAndLeave(sequence, QStringLiteral("pep1"));
    // "pep1" is refused, and the focus is sent back to the sequence box.
    ASSERT_EQ(boxes.texts.size(), 1);
    // On its way back to the refused box the focus leaves the other one: no check there.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(letters, &out);
    EXPECT_EQ(boxes.texts.size(), 1);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    // With the FocusIn the return to the refused box is complete, and normal checking resumes.
    QCoreApplication::sendEvent(sequence, &in);
    // A message box or another window taking the focus is no leaving either.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(sequence, &away);
    EXPECT_EQ(boxes.texts.size(), 1);
    // Once back, leaving the other box checks it again.
    QCoreApplication::sendEvent(letters, &out);
    EXPECT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(letters->text(), QStringLiteral("X1"));
}

// Shows how the Voyager tab's check boxes, noise-filter combo and intensity radio buttons enable,
// show or relabel their dependent controls, and that OK checks a value whatever enables it.
TEST_F(OptionsDialogTest, DataExplorerInterlocks) {
    frmOptions dialog(context);
    // The tab's controls are public members, so they are reached directly rather than looked up by
    // name.
    OptionsVoyagerTab& t = *dialog.voyagerTab;
    // As loaded from the built-in default: no macro, noise filter on, "Select".
    EXPECT_FALSE(t.cboVoyagerMacro->isEnabled());
    EXPECT_TRUE(t.cboVoyagerNoiseFilter->isEnabled());
    EXPECT_EQ(t.Label1_31->text(), QStringLiteral("Correlation factor"));
    EXPECT_TRUE(t.optVoyagerIntensity.item[1]->isChecked());
    EXPECT_TRUE(t.txtVoyagerIntensityNumber->isEnabled());

    // Ticking the macro box enables its combo.
    t.chkVoyagerMacro->setChecked(true);
    EXPECT_TRUE(t.cboVoyagerMacro->isEnabled());
    // Filter index 0 hides the parameter box and blanks its label; index 2 shows the box again and
    // gives it the width label.
    t.cboVoyagerNoiseFilter->setCurrentIndex(0);
    EXPECT_TRUE(t.txtVoyagerNoiseParam->isHidden());
    EXPECT_EQ(t.Label1_31->text(), QString());
    EXPECT_TRUE(t.txtVoyagerNoiseParam->isEnabled());  // the filter choice sets visibility only
    t.cboVoyagerNoiseFilter->setCurrentIndex(2);
    EXPECT_FALSE(t.txtVoyagerNoiseParam->isHidden());
    EXPECT_EQ(t.Label1_31->text(), QStringLiteral("Width (odd integer)"));
    // Unticking the noise box disables the filter combo and its parameter but keeps the box
    // visible. Visibility and enabled state are kept by separate handlers.
    t.chkVoyagerNoise->setChecked(false);
    EXPECT_FALSE(t.cboVoyagerNoiseFilter->isEnabled());
    EXPECT_FALSE(t.txtVoyagerNoiseParam->isEnabled());
    EXPECT_FALSE(t.txtVoyagerNoiseParam->isHidden());  // the check box sets enabled state only
    // The first intensity choice disables both the peak-count and interval boxes.
    t.optVoyagerIntensity.item[0]->setChecked(true);
    EXPECT_FALSE(t.txtVoyagerIntensityNumber->isEnabled());
    EXPECT_FALSE(t.txtVoyagerIntensityInterval->isEnabled());

    // The checks of OK run whatever the intensity choice: 0 peaks is refused with "All peaks".
    t.cboVoyagerNoiseFilter->setCurrentIndex(0);  // "Default": its parameter is not checked
    // The peak count is disabled at this point, yet OK still checks it and refuses "0".
    t.txtVoyagerIntensityNumber->setText(QStringLiteral("0"));
    dialog.cmdOK_Click();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Valid range for number of peaks to select is positive integer")});
}

// Three dialogs are built on one context, each after the library version is changed, so each block
// shows what that version allows.
TEST_F(OptionsDialogTest, QuellmarkInterlocksFollowTheLibraryVersion) {
    {
        frmOptions dialog(context);  // library 2.4 with quantitation, built-in default
        OptionsQuellmarkTab& t = *dialog.quellmarkTab;
        EXPECT_TRUE(t.optQuellmarkMergeMultipleSamples.item[1]->isChecked());  // field 2 "0": separate searches
        EXPECT_TRUE(t.chkQuellmarkProjectSave->isChecked());
        EXPECT_TRUE(t.frameQuantitation->isEnabled());
        EXPECT_TRUE(t.optQuellmarkQuantHits.item[1]->isChecked());  // All
        EXPECT_FALSE(t.txtQuellmarkQuantRange[0]->isEnabled());
        EXPECT_TRUE(t.optQuellmarkIntensityType.item[0]->isChecked());  // Area
        EXPECT_TRUE(t.frameIntensity->isEnabled());
        EXPECT_EQ(t.cboQuellmarkPeakListFormat->count(), 3);
        EXPECT_TRUE(t.frameTextData->isEnabled());  // format code 0: text data

        // The third quantitation choice enables the range boxes.
        t.optQuellmarkQuantHits.item[2]->setChecked(true);
        EXPECT_TRUE(t.txtQuellmarkQuantRange[1]->isEnabled());
        // Choosing to merge samples clears and disables "Save". It also disables the whole
        // quantitation frame, which takes the range boxes enabled just before with it.
        t.optQuellmarkMergeMultipleSamples.item[0]->setChecked(true);
        EXPECT_FALSE(t.chkQuellmarkProjectSave->isChecked());
        EXPECT_FALSE(t.chkQuellmarkProjectSave->isEnabled());
        EXPECT_FALSE(t.frameQuantitation->isEnabled());
        EXPECT_FALSE(t.txtQuellmarkQuantRange[1]->isEnabled());
        // Going back to separate searches enables "Save" again but does not tick it.
        t.optQuellmarkMergeMultipleSamples.item[1]->setChecked(true);
        EXPECT_TRUE(t.chkQuellmarkProjectSave->isEnabled());
        EXPECT_FALSE(t.chkQuellmarkProjectSave->isChecked());
        // The format is chosen by its stored code through findData, not by its position in the
        // list. Code 13 disables the text-data frame and its centroided choices.
        t.cboQuellmarkDataFormat->setCurrentIndex(t.cboQuellmarkDataFormat->findData(13));
        EXPECT_FALSE(t.frameTextData->isEnabled());
        EXPECT_FALSE(t.optQuellmarkIsCentroided.item[0]->isEnabled());
    }
    {
        context.components.quellmarkVersion = QStringLiteral("2.2.0.0");
        frmOptions dialog(context);
        OptionsQuellmarkTab& t = *dialog.quellmarkTab;
        // Unticking and ticking again makes the Save handler run; even so, version 2.2 keeps
        // quantitation and intensity disabled.
        t.chkQuellmarkProjectSave->setChecked(false);
        t.chkQuellmarkProjectSave->setChecked(true);
        EXPECT_FALSE(t.frameQuantitation->isEnabled());
        EXPECT_FALSE(t.frameIntensity->isEnabled());
        EXPECT_EQ(t.cboQuellmarkPeakListFormat->count(), 3);
    }
    {
        context.components.quellmarkVersion = QStringLiteral("1.5");
        options[kQuellmark] = QStringLiteral(",0,0,0,,,1,1,2,0,1");  // MS/MS fragments as Mr
        frmOptions dialog(context);
        OptionsQuellmarkTab& t = *dialog.quellmarkTab;
        EXPECT_TRUE(t.optQuellmarkMSMSOutput.item[0]->isChecked());
        // Before version 2.0 the third MS/MS output choice is not offered, and the PMF output and
        // project frames are disabled.
        EXPECT_FALSE(t.optQuellmarkMSMSOutput.item[2]->isEnabled());
        EXPECT_TRUE(t.optQuellmarkMSOutput.item[0]->isChecked());
        EXPECT_FALSE(t.framePmfOutput->isEnabled());
        EXPECT_FALSE(t.chkQuellmarkProjectSave->isChecked());
        EXPECT_FALSE(t.frameProject->isEnabled());
        EXPECT_EQ(t.cboQuellmarkPeakListFormat->count(), 2);  // no mzData before 2.1
        // Merging and then separating again, which re-enabled "Save" under 2.4, leaves it disabled
        // here.
        t.optQuellmarkMergeMultipleSamples.item[0]->setChecked(true);
        t.optQuellmarkMergeMultipleSamples.item[1]->setChecked(true);
        EXPECT_FALSE(t.chkQuellmarkProjectSave->isEnabled());  // below 2.0 left as it is
    }
}

TEST_F(OptionsDialogTest, QuellmarkStoredChoicesAndAnEmptyFormatList) {
    // The stored string holds format code 13 in its second field and range end 9 in its sixth; the
    // expectations below check how the dialog reads each field.
    options[kQuellmark] = QStringLiteral(",13,True,True,5,9,2,1,1,2,1,0,False");
    {
        frmOptions dialog(context);
        OptionsQuellmarkTab& t = *dialog.quellmarkTab;
        EXPECT_EQ(t.cboQuellmarkDataFormat->currentData().toInt(), 13);
        EXPECT_TRUE(t.optQuellmarkMergeMultipleSamples.item[0]->isChecked());
        EXPECT_FALSE(t.chkQuellmarkProjectSave->isChecked());  // merging clears "Save"
        EXPECT_TRUE(t.optQuellmarkQuantHits.item[0]->isChecked());  // "0": none
        EXPECT_TRUE(t.optQuellmarkIntensityType.item[1]->isChecked());
        EXPECT_EQ(t.cboQuellmarkRangeUnits->currentText(), QStringLiteral("Scan number"));
        EXPECT_EQ(t.cboQuellmarkPeakListFormat->currentText(), QStringLiteral("mzData"));
        EXPECT_EQ(t.txtQuellmarkRangeEnd->text(), QStringLiteral("9"));
    }
    // A library that lists no formats leaves the stored format in the string.
    library.log.sourcesFail = true;
    frmOptions dialog(context);
    EXPECT_EQ(dialog.quellmarkTab->cboQuellmarkDataFormat->count(), 0);
    // OK with an empty format list keeps the stored 13 in the string instead of replacing it. Only
    // the eleventh field comes back different, 0 where 1 was stored.
    dialog.cmdOK_Click();
    EXPECT_EQ(options[kQuellmark], QStringLiteral(",13,True,True,5,9,2,1,1,2,0,0,False"));
}

}  // namespace optionstest
