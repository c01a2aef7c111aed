#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Tests run with an application object so that timers, the network and QSignalSpy work.
int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
