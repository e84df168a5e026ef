/*
 * Each fake object the library builds keeps a reference to the one QuellmarkLog, which records
 * every call in order and holds the switches a test sets. FakeQuellmarkLibrary registers factories
 * for the options, sheet and data-source components, so each creation during its lifetime returns
 * a new fake tied to that log. The options object holds its settings as one text and reports MSMS
 * options only after a successful load. The sheet edits that text in place, and the sources report
 * formats through the log.
 */
#pragma once
// A stand-in Quellmark library for tests: processing-options objects that keep
// their settings as one text, read from and written to real files (a file
// holding "bad" cannot be loaded), a settings sheet that appends an edit mark,
// and a data-source collection with a few formats.
#include "platform/Automation.h"
#include "platform/AutomationComponents.h"

#include <QFile>
#include <QStringList>

#include <memory>

namespace fakes {

using platform::automation::QuellmarkAgentMgr;
using platform::automation::QuellmarkDataSourceCollection;
using platform::automation::QuellmarkMSMSOptions;
using platform::automation::QuellmarkProcessingOptions;
using platform::automation::QuellmarkProcOptsSheet;

struct QuellmarkLog {
    // Shared by every fake from one library, so a test reads the calls of all of them as one
    // ordered list.
    QStringList calls;         // "load <path>", "save <path>", "sheet <name>"
    // Appended by every sheet showing, so two showings of a file holding "from file" leave "from
    // file +edit +edit".
    QString sheetEdit = QStringLiteral(" +edit");
    // The last session handed to any FakeSources; tests compare it by pointer with the session
    // they passed in.
    std::shared_ptr<QuellmarkAgentMgr> sessionSeen;
    // Codes returned as they stand; with the defaults, three formats come back, labelled "Format
    // 0", "Format 9" and "Format 13".
    QVariantList formats{0, 9, 13};
    // When set, FormatsSupported throws instead of returning the list.
    bool sourcesFail = false;
};

class FakeSession : public QuellmarkAgentMgr {};

class FakeMSMS : public QuellmarkMSMSOptions {
public:
    // The same value whatever the settings text holds.
    double PrecursorMZTolerance() override { return 0.5; }
};

class FakeOptions : public QuellmarkProcessingOptions {
public:
    explicit FakeOptions(QuellmarkLog& log) : log_(log) {}
    // The call is logged before the file is opened, so a failed load still shows in the log; on
    // either failure, settings and loaded keep their previous values.
    void LoadFromFile(const QString& path) override {
        log_.calls << QStringLiteral("load ") + path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw platform::Error(platform::errnum::FileNotFound, QStringLiteral("File not found"));
        const QString content = QString::fromUtf8(file.readAll());
        if (content.startsWith(QLatin1String("bad")))
            throw platform::Error(platform::errnum::InvalidProcedureCall, QStringLiteral("Not an options file"));
        settings = content;
        loaded = true;
    }
    // Writes the settings text as UTF-8 over the file; a path whose folder does not exist cannot
    // be opened, which gives the access error.
    void SaveToFile(const QString& path) override {
        log_.calls << QStringLiteral("save ") + path;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw platform::Error(platform::errnum::PathFileAccessError, QStringLiteral("Path/File access error"));
        file.write(settings.toUtf8());
    }
    std::shared_ptr<QuellmarkMSMSOptions> MSMS() override {
        // Fails until a LoadFromFile call has succeeded on this object.
        if (!loaded) throw platform::Error(platform::errnum::AutomationError, QStringLiteral("No settings"));
        return std::make_shared<FakeMSMS>();
    }
    // Kept until a load replaces it; saving before any load writes this text.
    QString settings = QStringLiteral("library defaults");
    bool loaded = false;

private:
    QuellmarkLog& log_;
};

class FakeSheet : public QuellmarkProcOptsSheet {
public:
    explicit FakeSheet(QuellmarkLog& log) : log_(log) {}
    // A null or foreign options object gives ObjectNotSet after the name is logged; otherwise the
    // edit mark is added to the held object itself, not to a copy.
    void ShowStdModalDialog(std::shared_ptr<QuellmarkProcessingOptions>& options, const QString& name) override {
        log_.calls << QStringLiteral("sheet ") + name;
        auto* fake = dynamic_cast<FakeOptions*>(options.get());
        if (!fake) throw platform::Error(platform::errnum::ObjectNotSet, QStringLiteral("Object variable not set"));
        fake->settings += log_.sheetEdit;
    }

private:
    QuellmarkLog& log_;
};

class FakeSources : public QuellmarkDataSourceCollection {
public:
    explicit FakeSources(QuellmarkLog& log) : log_(log) {}
    void setSession(std::shared_ptr<QuellmarkAgentMgr> session) override { log_.sessionSeen = std::move(session); }
    QVariantList FormatsSupported() override {
        if (log_.sourcesFail)
            throw platform::Error(platform::errnum::AutomationError, QStringLiteral("Automation error"));
        return log_.formats;
    }
    QString GetFormatLabel(qint32 code) override { return QStringLiteral("Format %1").arg(code); }

private:
    QuellmarkLog& log_;
};

// Registers the fakes for its lifetime.
class FakeQuellmarkLibrary {
public:
    // The lambdas run only when a component is created, by which time log is built; the components
    // are declared after log, so they are unregistered before log is destroyed.
    FakeQuellmarkLibrary()
        : options_(QString::fromLatin1(QuellmarkProcessingOptions::kProgId),
                   [this] { return std::make_shared<FakeOptions>(log); }),
          sheet_(QString::fromLatin1(QuellmarkProcOptsSheet::kProgId), [this] { return std::make_shared<FakeSheet>(log); }),
          sources_(QString::fromLatin1(QuellmarkDataSourceCollection::kProgId),
                   [this] { return std::make_shared<FakeSources>(log); }) {}

    QuellmarkLog log;
    // Not built through any registered component; tests hand it to the calls under test and
    // compare it with sessionSeen.
    std::shared_ptr<QuellmarkAgentMgr> session = std::make_shared<FakeSession>();

private:
    platform::ScopedAutomationComponent options_;
    platform::ScopedAutomationComponent sheet_;
    platform::ScopedAutomationComponent sources_;
};

}  // namespace fakes
