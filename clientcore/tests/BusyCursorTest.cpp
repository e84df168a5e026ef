/*
 * Tests that BusyCursor guards push the wait cursor and pop it again, so nested guards keep the
 * outer one's cursor until that guard also ends.
 */
#include "clientcore/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(BusyCursor, NestedGuardsUnwindInOrder) {
    // The cursor stack must start empty, or the final check would prove nothing.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        tavrel::BusyCursor outer;
        {
            tavrel::BusyCursor inner;
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
