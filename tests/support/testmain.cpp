#include "messages.h"

#include <QApplication>

#include <gtest/gtest.h>

// Every test executable runs with a QApplication on the offscreen platform, so GUI tests create real
// windows without a display.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    msg::setDefaultCaption(QStringLiteral("バイク顧客管理"));
    return RUN_ALL_TESTS();
}
