// Runs every GoogleTest case inside a Qt application object, so that timers,
// sockets and QStandardPaths behave as in the program. Per-user paths point at
// Qt's test locations in a home folder of this process, never at the real
// user's files.
#include "support/leak_suppressions.h"
#include "support/private_home.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const PrivateHome home;
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("SentrelTests"));
    QCoreApplication::setApplicationName(QStringLiteral("sentrel-tests"));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
