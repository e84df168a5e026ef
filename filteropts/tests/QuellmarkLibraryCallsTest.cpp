/*
 * Tests the Quellmark options-file holder, the data-format listing and the Sciex options editor
 * against fakes registered per test. Where no fake is registered, the calls report error 429 or
 * come back empty. RecordedBoxes captures message boxes, so a failed save can be checked by its
 * text and title. The tests check call order through the shared log: a held options object is
 * loaded once and edited in place, and it is written only to the path given to saveTo.
 */
#include "filteropts/QuellmarkLibraryCalls.h"
#include "filteropts/SciexLibraryOptions.h"
#include "filteropts/tests/FakeQuellmark.h"
#include "filteropts/tests/QStringPrinter.h"
#include "platform/MessageBox.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace filteropts;

namespace {

// Installs itself as the message-box handler while it lives, through the guard member; it records
// each box and answers OK, so no dialog appears.
struct RecordedBoxes : platform::MessageBoxHandler {
    int show(const QString& text, int, const QString& title) override {
        texts << text;
        titles << title;
        return platform::vbOK;
    }
    QStringList texts, titles;
    platform::MessageBoxHandlerGuard installed{this};
};

}  // namespace

// The library's three codes 0, 9 and 13 give three entries, where index 1 pairs code 9 with label
// "Format 9". A throwing collection gives an empty list, not an exception.
TEST(QuellmarkLibraryCalls, DataFormatsComeFromTheLibraryInItsSession) {
    fakes::FakeQuellmarkLibrary library;
    const auto formats = quellmarkDataFormats(library.session);
    ASSERT_EQ(formats.size(), 3);
    EXPECT_EQ(formats[1].label, QStringLiteral("Format 9"));
    EXPECT_EQ(formats[1].code, 9);
    EXPECT_EQ(library.log.sessionSeen, library.session);
    library.log.sourcesFail = true;
    EXPECT_TRUE(quellmarkDataFormats(library.session).isEmpty());
}

// No components are registered here, so a load reports error 429 as a returned failure, and a null
// session lists no formats.
TEST(QuellmarkLibraryCalls, WithoutTheLibraryNothingIsHeldOrFormatsListed) {
    QuellmarkOptionsFile file;
    EXPECT_FALSE(file.isHeld());
    const auto failed = file.load(QStringLiteral("/nowhere/a.opt"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->number(), 429);
    EXPECT_FALSE(file.isHeld());
    EXPECT_TRUE(quellmarkDataFormats(nullptr).isEmpty());
}

// The log proves the second load of a held file does not read it again: there is one load, two
// sheet showings and one save, in that order.
TEST(QuellmarkLibraryCalls, EditsLiveInTheHeldObjectUntilSavedOrDropped) {
    fakes::FakeQuellmarkLibrary library;
    testsupport::TempHome home;
    const QString path = home.file(QStringLiteral("a.opt"));
    testsupport::writeFile(path, "from file");

    QuellmarkOptionsFile file;
    ASSERT_FALSE(file.load(path));
    EXPECT_TRUE(file.isHeld());
    file.showSheet(QStringLiteral("a.opt"));
    ASSERT_FALSE(file.load(path));  // held: kept with its edit, not loaded again
    file.showSheet(QStringLiteral("a.opt"));
    const QString copy = home.file(QStringLiteral("b.opt"));
    ASSERT_FALSE(file.saveTo(copy));
    EXPECT_EQ(testsupport::readFile(copy), QByteArray("from file +edit +edit"));
    EXPECT_EQ(testsupport::readFile(path), QByteArray("from file"));  // the file itself is never written
    // Order matters: load before both sheets, and the save of the copy last.
    EXPECT_EQ(library.log.calls,
              QStringList({QStringLiteral("load ") + path, QStringLiteral("sheet a.opt"), QStringLiteral("sheet a.opt"),
                           QStringLiteral("save ") + copy}));

    // After drop, saving has nothing to write and returns failure number 91.
    file.drop();
    EXPECT_FALSE(file.isHeld());
    const auto failed = file.saveTo(copy);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->number(), 91);
}

// The fake's load failure reaches the caller with its description intact, and the holder holds
// nothing afterwards, so saveTo refuses and the bad file stays as it was.
TEST(QuellmarkLibraryCalls, AFileThatFailsToLoadLeavesNothingToSaveOverIt) {
    fakes::FakeQuellmarkLibrary library;
    testsupport::TempHome home;
    const QString path = home.file(QStringLiteral("a.opt"));
    testsupport::writeFile(path, "bad content");

    QuellmarkOptionsFile file;
    const auto failed = file.load(path);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->description(), QStringLiteral("Not an options file"));
    EXPECT_FALSE(file.isHeld());
    EXPECT_TRUE(file.saveTo(path));  // nothing held: refused
    EXPECT_EQ(testsupport::readFile(path), QByteArray("bad content"));

    // Called at once: a good file is loaded so that something is held, then it is saved into a
    // folder that does not exist, giving error 75.
    const auto unwritable = [&] {
        testsupport::writeFile(path, "good");
        EXPECT_FALSE(file.load(path));
        return file.saveTo(home.file(QStringLiteral("no/such/folder/x.opt")));
    }();
    ASSERT_TRUE(unwritable);
    EXPECT_EQ(unwritable->number(), 75);
    EXPECT_TRUE(file.isHeld());  // a failed save keeps the edits
}

TEST(SciexLibraryOptions, TheLibrarysWindowEditsValuesAndKeysWhichAreSavedAsDefaults) {
    // Records each call into the test's list through calls, which the factory sets;
    // Options_Form_Show acts as the user's edit, appending one value and one key.
    struct FakeOptions4Tavrel : platform::automation::SciexOptions4Tavrel {
        QStringList* calls;
        QString values, keys;
        void Set_Params_String_Defaults() override { *calls << QStringLiteral("defaults"); }
        void Set_Params_Strings(QString& v, QString& k) override {
            *calls << QStringLiteral("set ") + v + QLatin1Char('|') + k;
            values = v;
            keys = k;
        }
        void Options_Form_Show() override {
            *calls << QStringLiteral("show");
            values += QStringLiteral(";b=2");
            keys += QStringLiteral(";kb");
        }
        QString Params_Keys() override { return keys; }
        QString Params_Values() override { return values; }
    };
    QStringList calls;
    // Registered only for this test's scope; every object it creates records into the same calls
    // list.
    platform::ScopedAutomationComponent component(
        QString::fromLatin1(platform::automation::SciexOptions4Tavrel::kProgId), [&] {
            auto object = std::make_shared<FakeOptions4Tavrel>();
            object->calls = &calls;
            return object;
        });
    QStringList written;
    bool storeWorks = true;
    // Records each setting as "name=value" and reports storeWorks as the result of the write.
    const SettingWriter save = [&](const QString& name, const QString& value) {
        written << name + QLatin1Char('=') + value;
        return storeWorks;
    };

    RecordedBoxes boxes;
    QString values = QStringLiteral("a=1"), keys = QStringLiteral("ka");
    EXPECT_TRUE(editSciexLibraryOptions(values, keys, save).isEmpty());
    EXPECT_EQ(values, QStringLiteral("a=1;b=2"));
    EXPECT_EQ(keys, QStringLiteral("ka;kb"));
    // Defaults are set before the caller's strings, and the window is shown last, so the edits
    // build on the passed values.
    EXPECT_EQ(calls, QStringList({QStringLiteral("defaults"), QStringLiteral("set a=1|ka"), QStringLiteral("show")}));
    // Keys are written before values, each under its own setting name.
    EXPECT_EQ(written, QStringList({QStringLiteral("TaskOptionsAnalystKeys=ka;kb"),
                                    QStringLiteral("TaskOptionsAnalystValues=a=1;b=2")}));
    EXPECT_TRUE(boxes.texts.isEmpty());

    // With every write failing, both names come back, and one message box names them.
    storeWorks = false;
    EXPECT_EQ(editSciexLibraryOptions(values, keys, save),
              QStringList({QStringLiteral("TaskOptionsAnalystKeys"), QStringLiteral("TaskOptionsAnalystValues")}));
    // A single box covers both failed settings, not one box each.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Could not save in the settings: TaskOptionsAnalystKeys")));
    EXPECT_EQ(boxes.titles[0], QStringLiteral("Sorvex Tavrel"));
}

// With no component registered, the editor throws error 429 instead of returning, and it changes
// neither string nor calls the writer.
TEST(SciexLibraryOptions, AMissingLibraryChangesNothing) {
    QString values = QStringLiteral("a=1"), keys = QStringLiteral("ka");
    bool wrote = false;
    try {
        // The assignment both sets the flag and returns true as the write's result.
        editSciexLibraryOptions(values, keys, [&](const QString&, const QString&) { return wrote = true; });
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), 429);
    }
    EXPECT_EQ(values, QStringLiteral("a=1"));
    EXPECT_FALSE(wrote);
}
