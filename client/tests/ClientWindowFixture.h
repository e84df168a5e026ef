#pragma once
// The client's window beside the real programs, as the client's end-to-end
// tests drive it: the client is computer LABPC (the service's), its boxes
// are answered from a script and kept, it goes through its real start-up,
// and at the end its window is unloaded and its connection closed.
#include "ClientFixture.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"

#include <functional>
#include <memory>

// `Base` is the test's ::testing::Test or ::testing::TestWithParam<...>.
template <class Base>
class ClientWindowTest : public Base {
protected:
    void TearDown() override {
        if (window) window->frmMain_Form_Unload();
        window.reset();
        common::ProgramTaskDatabase.close();
    }

    // The window through the client's start-up with `arguments` (the
    // program's own name first; "-debug" beside a foreground service), the
    // built service as the one it may start; `preferences` stands for the
    // preferences dialog should the start-up show it.
    void startClient(const QStringList& arguments,
                     const std::function<void(int)>& preferences = [](int) { tavrel::PreferencesCancelled = true; }) {
        window = std::make_unique<tavrel::frmMain>();
        tavrel::StartupSequence startup(*window);
        startup.setArguments(arguments);
        startup.setServiceProgram(testsupport::binPath("TavrelService"));
        startup.setPreferencesDialog(preferences);
        ASSERT_TRUE(startup.frmMain_Form_Load()) << qPrintable(boxes.all());
    }

    // The client and the service are one computer; the client's computer name comes from the environment.
    testsupport::EnvGuard computer{"COMPUTERNAME", QByteArray("LABPC")};
    ScriptedBoxes boxes;
    platform::MessageBoxHandlerGuard boxesInstalled{&boxes};
    std::unique_ptr<tavrel::frmMain> window;
};
