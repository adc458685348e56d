#pragma once

#include <QPixmap>
#include <QWidget>

// The window shown while the program starts: a borderless picture centred on the screen, 6 pixels
// larger than the picture on every side. It closes itself (and is freed) as soon as it loses
// activation, which happens when the main window comes up, or when finish() is called.
class SplashWindow : public QWidget {
public:
    SplashWindow();

    // Shows the window and paints it at once.
    void showNow();
    void finish();

    static QPixmap picture();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap m_picture;
    bool m_wasActive = false;
};
