#include "application.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int runBike(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("バイク顧客管理"));
    // The main window arrives with the program-start work; until then the program opens an empty frame.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("バイク顧客管理システム"));
    window.setCentralWidget(new QLabel(QStringLiteral("バイク顧客管理システム"), &window));
    window.resize(480, 320);
    window.show();
    return app.exec();
}
