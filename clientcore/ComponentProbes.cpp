/*
 * Probes the separately installed components behind the import filters by creating their
 * automation objects, and leaves versions, options and the Quellmark session in the client's
 * globals. modGlobal_ProbeImportComponents runs the four probes and keeps their answers;
 * offeredImportFilters then reads those answers, with LcqPath, to build the list a new task may
 * choose from. The Sciex probe also reconciles the library's default options with those stored in
 * section "Preferences", writing values back when the library version changes. Every call into a
 * component goes through attempt, so a failure turns into a false answer or an empty value rather
 * than an escaping error.
 */
#include "clientcore/ComponentProbes.h"

#include "common/ComponentChecks.h"
#include "clientcore/ClientGlobals.h"
#include "common/ImportFilters.h"
#include "common/Preferences.h"
#include "common/Settings.h"
#include "common/VersionText.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"

using namespace common::preferencevalues;

namespace tavrel {

namespace {

using platform::automation::QuellmarkAgentMgr;
using platform::automation::QuellmarkLibrary;
using platform::automation::SciexOptions4Tavrel;
using platform::automation::WiffFileInfo;

const QString kTitle = QStringLiteral("Sorvex Tavrel");
const QString& kApplication = common::SettingsApplication;

void showBox(const QString& text) { platform::MsgBox(text, platform::vbOKOnly, kTitle); }

using common::attempt;

// A failed read leaves the answer empty, so callers cannot tell a missing setting from an
// unreadable one.
QString storedText(const QString& name) {
    QString text;
    attempt([&] { text = common::modGlobal_GetSetting(kApplication, common::PreferencesSection, name).toString(); });
    return text;
}

// A failed save is dropped without a word.
void store(const QString& name, const QString& value) {
    attempt([&] { common::modGlobal_SaveSetting(kApplication, common::PreferencesSection, name, value); });
}

// The library's own options: its defaults, or what the user stored for this
// library. A new library version takes its defaults only when its options
// differ from the stored ones; values stored for the same keys stay the user's.
void takeAnalystOptions(const QString& defaultValues, const QString& defaultKeys) {
    AnalystOptionValues = defaultValues;
    AnalystOptionKeys = defaultKeys;
    const QString version = storedText(QStringLiteral("TaskOptionsAnalystVersion"));
    const QString values = storedText(common::AnalystLibraryValuesSetting);
    const QString keys = storedText(common::AnalystLibraryKeysSetting);
    // Same library version as last time: the stored values and keys are taken as they stand, even
    // when empty.
    if (version == SciexLibraryVersion) {
        AnalystOptionValues = values;
        AnalystOptionKeys = keys;
        return;
    }
    // A new library version keeps the user's stored values only when they exist and the stored
    // keys equal the library's default keys; otherwise the defaults are both stored and used.
    if (!values.isEmpty() && keys == defaultKeys) {
        AnalystOptionValues = values;
    } else {
        store(common::AnalystLibraryValuesSetting, defaultValues);
        store(common::AnalystLibraryKeysSetting, defaultKeys);
    }
    // Storing the version makes the next start take the same-version branch above.
    store(QStringLiteral("TaskOptionsAnalystVersion"), SciexLibraryVersion);
    // The merge setting is only seeded with "0" when it is empty; an existing value is left alone.
    if (storedText(QStringLiteral("TaskOptionsAnalystMerge")).isEmpty())
        store(QStringLiteral("TaskOptionsAnalystMerge"), QStringLiteral("0"));
}

// Whether an object of the component can be made; it is released at once.
bool canCreate(const char* progId) {
    // attempt answers nothing on success, so an object made without error counts as creatable; it
    // is dropped at once.
    return !attempt([&] { platform::CreateObject(QString::fromLatin1(progId)); });
}

}  // namespace

bool modGlobal_ProbeSciexLibrary() {
    // Both flags are cleared first, so every false answer below leaves them false.
    AnalystInstalled = false;
    SciexLibraryOwnOptions = false;
    // A throwing DllVersion call or a failed creation counts as not installed.
    if (const auto failed =
            attempt([] { SciexLibraryVersion = platform::automation::create<WiffFileInfo>()->DllVersion(); })) {
        // Not installed or not registered is the ordinary case and says nothing.
        if (failed->number() != platform::errnum::CannotCreateObject)
            showBox(QStringLiteral("Problem accessing sorvex.dll: ") + failed->description());
        return false;
    }
    if (!common::isSciexVersionUsable(SciexLibraryVersion)) {
        showBox(QStringLiteral("Version of sorvex.dll for importing Sciex wiff files must be 1.6 or later. "
                               "Current version is ") +
                SciexLibraryVersion);
        return false;
    }
    // A library without its own options object leaves AnalystOptionValues and AnalystOptionKeys
    // untouched and asks whether Analyst is installed instead.
    if (!common::sciexHasOwnOptions(SciexLibraryVersion)) {
        AnalystInstalled = common::analystInstalled();
        return true;
    }
    QString defaultValues, defaultKeys;
    if (const auto failed = attempt([&] {
            const auto options = platform::automation::create<SciexOptions4Tavrel>();
            options->Set_Params_String_Defaults();
            defaultValues = options->Params_Values();
            defaultKeys = options->Params_Keys();
        })) {
        showBox(QStringLiteral("Problem accessing sorvex.dll: ") + failed->description());
        return false;
    }
    // Set before the options are taken, so it is true exactly when this path is reached.
    SciexLibraryOwnOptions = true;
    takeAnalystOptions(defaultValues, defaultKeys);
    return true;
}

bool modGlobal_ProbeDataExplorer() { return canCreate(platform::automation::DataExplorerApplication::kProgId); }

bool modGlobal_ProbeTS2Sorvex() { return canCreate(platform::automation::TS2Sorvex::kProgId); }

bool modGlobal_ProbeQuellmark() {
    std::shared_ptr<QuellmarkLibrary> library;
    if (attempt([&] { library = platform::automation::create<QuellmarkLibrary>(); })) return false;
    // Cleared here, so a failed or empty version read leaves it empty and the probe answers false.
    QuellmarkVersion.clear();
    if (attempt([&] { QuellmarkVersion = common::joinVersionNumbers(library->Version()); }) ||
        QuellmarkVersion.isEmpty())
        return false;
    // The library object is only needed for its version and is released before the session object
    // is made.
    library.reset();
    std::shared_ptr<QuellmarkAgentMgr> session;
    if (attempt([&] { session = platform::automation::create<QuellmarkAgentMgr>(); })) return false;
    // The global session is replaced only once creation has succeeded.
    QuellmarkSession = std::move(session);

    common::QuellmarkProgram program;
    attempt([&] { program = common::findQuellmarkProgram(); });
    // A missing file association only warns: the probe still answers true, and the hint about the
    // program is added only when no program path was found.
    if (!program.associated)
        showBox(QStringLiteral("Warning: No association found between *.rov and Sorvex Quellmark") +
                (program.path.isEmpty() ? QStringLiteral("\r\n\r\nSorvex Quellmark program not found: ") +
                                              common::quellmarkProgramHint()
                                        : QString()));
    QuellmarkFolder = common::folderOfProgram(program.path);

    // A version of at least 2.3 but below 2.4 gives quantitation without the notice; the notice
    // needs both.
    QuellmarkQuantitation = common::isVersionAtLeast(QuellmarkVersion, QStringLiteral("2.3"));
    QuellmarkQuantitationNotice =
        QuellmarkQuantitation && common::isVersionAtLeast(QuellmarkVersion, QStringLiteral("2.4"));
    return true;
}

// Each probe runs whatever the earlier ones answered.
void modGlobal_ProbeImportComponents() {
    SciexLibraryPresent = modGlobal_ProbeSciexLibrary();
    DataExplorerPresent = modGlobal_ProbeDataExplorer();
    TS2SorvexPresent = modGlobal_ProbeTS2Sorvex();
    QuellmarkPresent = modGlobal_ProbeQuellmark();
}

// The list starts with "None", and MassLynx is always present; the others follow in this fixed
// order when their component or program was found.
QList<int> offeredImportFilters() {
    QList<int> offered{common::FilterNone};
    if (common::lcqProgramNamed(LcqPath)) offered.append(common::FilterLcq);
    offered.append(common::FilterMassLynx);
    if (SciexLibraryPresent) offered.append(common::FilterAnalyst);
    if (DataExplorerPresent) offered.append(common::FilterVoyager);
    if (QuellmarkPresent) offered.append(common::FilterQuellmark);
    if (TS2SorvexPresent) offered.append(common::FilterTS2Sorvex);
    return offered;
}

}  // namespace tavrel
