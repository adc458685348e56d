/*
 * Paints a start picture once into a pixmap and shows it framed in a borderless, always-on-top
 * window that takes no focus. The constructor sizes the window to the picture plus a 6-pixel
 * border and centres it on the primary screen's free area; showNow forces an immediate paint, and
 * finish closes the window, which then deletes itself.
 */
#include "splashwindow.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

SplashWindow::SplashWindow()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
    , m_picture(picture())
{
    setObjectName(QStringLiteral("SplashWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // 12 pixels is 6 on each side, matching where paintEvent draws the picture: a 420×220 picture
    // gives a 432×232 window.
    setFixedSize(m_picture.size() + QSize(12, 12));
    // With no primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QPixmap SplashWindow::picture()
{
    // Every coordinate below is in this 420×220 canvas; the title text sits on the left and the
    // motorcycle on the right.
    QPixmap pixmap(420, 220);
    QPainter p(&pixmap);
    QLinearGradient sky(0, 0, 0, pixmap.height());
    sky.setColorAt(0, QColor(16, 40, 96));
    sky.setColorAt(1, QColor(40, 110, 170));
    p.fillRect(pixmap.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);

    // A motorcycle drawn in a few strokes: two wheels and the frame.
    p.setPen(QPen(QColor(240, 240, 240), 5));
    p.drawEllipse(QPointF(300, 160), 30, 30);
    p.drawEllipse(QPointF(385, 160), 30, 30);
    p.drawPolyline(QPolygonF({QPointF(300, 160), QPointF(330, 120), QPointF(370, 120), QPointF(385, 160)}));
    p.drawLine(QPointF(330, 120), QPointF(345, 160));
    p.drawLine(QPointF(370, 120), QPointF(360, 100));

    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPointSize(30);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(24, 24, 380, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("B-Zendra"));
    QFont sub = p.font();
    sub.setPointSize(15);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(24, 84, 380, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("バイク顧客管理システム"));
    QFont small = p.font();
    small.setPointSize(10);
    p.setFont(small);
    p.drawText(QRect(24, 180, 260, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("起動しています..."));
    return pixmap;
}

void SplashWindow::showNow()
{
    show();
    raise();
    // repaint paints synchronously and processEvents lets the window system show it without
    // handling user input, so the picture appears before the start's blocking work runs.
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SplashWindow::finish()
{
    close();
}

void SplashWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(QColor(16, 40, 96));
    // Shrinking by one pixel keeps the frame's right and bottom edges inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawPixmap(6, 6, m_picture);
}
