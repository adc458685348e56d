#include "eventloop.h"
#include "messages.h"

#include <QApplication>

#include <gtest/gtest.h>

// Every test executable runs with a QApplication on the offscreen platform, so GUI tests create real
// windows without a display, on the event loop the program uses.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    useQtEventLoop();
    QApplication app(argc, argv);
    msg::setDefaultCaption(QStringLiteral("バイク顧客管理"));
    return RUN_ALL_TESTS();
}
