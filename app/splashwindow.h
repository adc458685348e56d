#pragma once

#include <QPixmap>
#include <QWidget>

// The window shown while the program starts: a borderless picture centred on the screen, 6 pixels
// larger than the picture on every side. It closes itself (and is freed) when finish() is called as the
// main window comes up. It never takes the activation: a message shown during the start must not
// become its child, since it is freed while such a message may still be open.
class SplashWindow : public QWidget {
public:
    SplashWindow();

    // Shows the window and paints it at once.
    void showNow();
    void finish();

    static QPixmap picture();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
