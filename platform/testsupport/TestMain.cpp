// Every test program runs inside a QApplication so that timers, local sockets,
// processes and (offscreen) widgets behave as in the programs; the jobs'
// requests wait beside each other as in the service.
#include "platform/StackAwareApplication.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::StackAwareApplication<QApplication> app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
