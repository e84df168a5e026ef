#pragma once
// What the parameter editor saves: the values of its controls, and the rules
// that turn them into the lines of a parameter file (which keys, in which
// order, which only for MS/MS searches, which only when set).
// SaveParameterFile of the main window fills ParameterSetValues from its
// controls and hands it to writeParameterFile; the overwrite question and
// the editor's label and dirty flag stay with the form.
#include "common/ParameterFile.h"

namespace tavrel {

// A drop-down list's choice: its text and its position (-1 when none).
struct ParameterChoice {
    QString text;
    int index = -1;
};

struct ParameterSetValues {
    QString com;        // txtParamCOM
    QString seg;        // txtParamSEG
    QString tol;        // txtParamTOL
    QString tolu;       // cboParamTOLU
    QString itol;       // txtParamITOL
    QString itolu;      // cboParamITOLU
    QString pfa;        // cboParamPFA
    QStringList db;     // selected entries of lstParamDB, in list order
    QStringList mods;   // every entry of lstParamMODS
    bool massAverage = false;  // optParamMASS(1)
    QString cle;        // cboParamCLE
    bool msms = false;  // chkParamSEARCH
    QString username;   // txtParamUSERNAME
    QString useremail;  // txtParamUSEREMAIL
    QString charge;     // cboParamCHARGE
    QString report;     // cboParamREPORT
    QString format;     // cboParamFORMAT
    QStringList itMods; // every entry of lstParamIT_MODS
    QString taxonomy;   // cboParamTAXONOMY
    QString instrument; // cboParamINSTRUMENT
    ParameterChoice pepIsotopeError;  // cboParamPEP_ISOTOPE_ERROR
    bool decoy = false;               // chkParamDECOY
    bool errorTolerant = false;       // chkParamERRORTOLERANT
    ParameterChoice quantitation;     // cboParamQUANTITATION

    // modGlobal_IsVersionAtLeast(ServerVersion, "2.2"); False while the
    // version is unknown. Older servers need REPTYPE after SEARCH.
    bool serverAtLeast2_2 = false;
};

// The file's lines in writing order. MS/MS-only keys follow the MS/MS box
// alone, whatever the controls hold; DECOY and ERRORTOLERANT appear only when
// set. A list entry holding "," is refused: it would read back as two entries.
std::optional<common::ParameterFileError> parameterFileLines(const ParameterSetValues& values, const QString& path,
                                                     QList<common::ParameterLine>& out);

// The file-level half of SaveParameterFile: builds the lines and writes them
// atomically. The caller asks the overwrite question first and, on
// CannotCreate, shows "Cannot save file. Is <file> read-only?".
std::optional<common::ParameterFileError> writeParameterFile(const QString& path, const ParameterSetValues& values);

}  // namespace tavrel
