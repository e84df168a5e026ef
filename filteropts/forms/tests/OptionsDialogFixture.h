/*
 * Gives each dialog test a fixture that redirects what frmOptions reaches outside itself. The
 * constructor fixes the computer name, writes a mount table, registers a share over a data folder,
 * resets every option and default string to its built-in value and fills the context with
 * callbacks into the members. ScriptedSeams and ScriptedBoxes install themselves as the dialog and
 * message box handlers for their lifetime, answer from queues the test fills and record every
 * request. A test therefore scripts answers before opening the dialog and checks the records
 * afterwards.
 */
#pragma once
// A dialog context of the tests' own: working and default strings, the
// components present, scripted file dialogs and message boxes, a settings
// writer that records, and a share so that UNC paths turn local and back.
#include "filteropts/forms/OptionsDialogContext.h"
#include "filteropts/forms/frmOptions.h"
#include "filteropts/tests/FakeQuellmark.h"
#include "filteropts/tests/QStringPrinter.h"
#include "clientcore/FileDialogSeam.h"
#include "common/UncName.h"
#include "platform/MessageBox.h"
#include "platform/RegistryApi.h"
#include "platform/testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

namespace optionstest {

// The client's file and folder dialogs, answered from a script while the
// object lives; the template dialog answers through the context.
struct ScriptedSeams : tavrel::DialogHandler {
    // Installs itself and keeps the handler it replaced, which the destructor puts back, so nested
    // instances unwind in reverse order.
    ScriptedSeams() { previous = tavrel::setDialogHandler(this); }
    ~ScriptedSeams() override { tavrel::setDialogHandler(previous); }
    std::deque<std::optional<QString>> opens, saves;  // nothing: cancelled
    std::deque<QString> folders, templates;
    QList<tavrel::FileDialogRequest> openSetups, saveSetups;
    QStringList folderStarts;
    std::function<void()> whileOpen;  // runs while a dialog is "shown"

    template <class T>
    static T next(std::deque<T>& answers, T none) {
        if (answers.empty()) return none;
        T a = answers.front();
        answers.pop_front();
        return a;
    }
    // The request is recorded before whileOpen runs, so the callback can already see it; a
    // cancelled answer comes back as an empty path.
    QString openFile(const tavrel::FileDialogRequest& s) override {
        openSetups << s;
        if (whileOpen) whileOpen();
        return next(opens, std::optional<QString>()).value_or(QString());
    }
    QString saveFile(const tavrel::FileDialogRequest& s) override {
        saveSetups << s;
        return next(saves, std::optional<QString>()).value_or(QString());
    }
    QString chooseFolder(QWidget*, const QString& title, const QString& start) override {
        // Each folder request is recorded as title|start in one string.
        folderStarts << title + QLatin1Char('|') + start;
        if (whileOpen) whileOpen();
        return next(folders, QString());
    }
    // Reached through context.showTemplateOpenDialog, not through the installed handler.
    QString showTemplateOpenDialog() { return next(templates, QString()); }
    tavrel::DialogHandler* previous = nullptr;
};

struct ScriptedBoxes : platform::MessageBoxHandler {
    int show(const QString& text, int style, const QString& title) override {
        // Text and title are recorded even when a scripted answer is taken.
        texts << text;
        titles << title;
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        // style & 7 keeps the button-set bits, so an unscripted Yes/No box with an icon flag still
        // answers Yes; every other box answers OK.
        return (style & 7) == platform::vbYesNo ? platform::vbYes : platform::vbOK;
    }
    QStringList texts, titles;
    std::deque<int> answers;
    // Declared after the lists, so the handler is installed once they exist and removed before
    // they are destroyed.
    platform::MessageBoxHandlerGuard installed{this};
};

class OptionsDialogTest : public ::testing::Test {
protected:
    OptionsDialogTest() {
        previousComputer_ = qgetenv("COMPUTERNAME");
        // unc() builds its paths on this name.
        qputenv("COMPUTERNAME", "LABPC1");
        mounts_ = home.file(QStringLiteral("mounts"));
        // The mount table holds only a proc line.
        testsupport::writeFile(mounts_, "proc /proc proc rw 0 0\n");
        previousMounts_ = common::setUncMountTableFile(mounts_);
        data = home.file(QStringLiteral("data"));
        QDir().mkpath(data);
        platform::RegKeyHandle h;
        platform::RegCreateKeyEx(platform::HKEY_LOCAL_MACHINE, common::SharesKey, 0, platform::KEY_ALL_ACCESS, h.out());
        // The share named data points at the data folder, which links unc() and local() paths to
        // each other.
        platform::RegSetValueEx(h.get(), QStringLiteral("data"), platform::REG_SZ, data.toUtf8() + '\0');

        // Working and default strings start equal and built-in for every filter.
        for (int f = 0; f < filteropts::kFilterCount; ++f) options[f] = defaults[f] = filteropts::builtInOptions(f);
        context.options = &options;
        context.defaults = &defaults;
        context.lcqPath = QStringLiteral("/opt/thermo/extract_msn.exe");
        context.programFolder = home.path();
        context.quellmarkFolder = &quellmarkFolder;
        context.showTemplateOpenDialog = [this] { return seams.showTemplateOpenDialog(); };
        // Every write is recorded as name=value, even one that fails. Names in failingSettings
        // report failure, which commit answers with its not-saved message.
        context.saveSetting = [this](const QString& name, const QString& value) {
            written << name + QLatin1Char('=') + value;
            return !failingSettings.contains(name);
        };
        filteropts::ImportComponents& c = context.components;
        // All optional libraries are reported present; the LCQ tab still depends on lcqPath.
        c.sciexLibraryPresent = c.dataExplorerPresent = c.ts2SorvexPresent = c.quellmarkPresent = true;
        c.quellmarkVersion = QStringLiteral("2.4.0.0");
        c.quellmarkQuantitation = true;
        c.quellmarkSession = library.session;
    }
    ~OptionsDialogTest() override {
        // Restores what the constructor replaced.
        common::setUncMountTableFile(previousMounts_);
        qputenv("COMPUTERNAME", previousComputer_);
    }

    // The UNC form of a path under the shared folder.
    QString unc(const QString& rest) const { return QStringLiteral("\\\\LABPC1\\data\\") + rest; }
    // unc("a.par") and local("a.par") name the same file, one through the share and one under
    // data.
    QString local(const QString& rest) const { return data + QLatin1Char('/') + rest; }

    template <class T = QWidget>
    static T* control(const QWidget& dialog, const QString& name) {
        // findChild searches by object name; EXPECT_NE records a failure, and the null is still
        // returned.
        T* found = dialog.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // The user leaves a text box after typing into it.
    static void typeAndLeave(QLineEdit* box, const QString& text) {
        // The focus-out event is sent directly, so the leave check runs without the focus moving
        // or the window being shown.
        box->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }

    // Declared first, so the temporary home outlives every other member.
    testsupport::TempHome home;
    fakes::FakeQuellmarkLibrary library;
    QString data;
    filteropts::FilterOptionStrings options, defaults;
    QString quellmarkFolder = QStringLiteral("/opt/quellmark");
    ScriptedSeams seams;
    ScriptedBoxes boxes;
    QStringList written;
    QStringList failingSettings;
    // Declared last, after the members its callbacks reach through this.
    filteropts::OptionsDialogContext context;

private:
    QByteArray previousComputer_;
    QString mounts_, previousMounts_;
};

}  // namespace optionstest
