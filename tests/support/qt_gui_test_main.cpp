// The main of the widget tests: like qt_test_main.cpp, but inside a QApplication
// on the offscreen platform with a screen of 1366 x 768 (unless the environment
// names another platform), so that windows can be built, shown and clicked
// without a display.
#include "support/leak_suppressions.h"
#include "support/private_home.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const PrivateHome home;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", SENTREL_TEST_PLATFORM);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("SentrelTests"));
    QCoreApplication::setApplicationName(QStringLiteral("sentrel-tests"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
