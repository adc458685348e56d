#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QMargins>

class QGridLayout;
class QLabel;
class QLayoutItem;

// A frame with a grid of cells whose fixed captions (printed texts that never change) it draws itself,
// each in the cell a label held, in one paint of the frame: a window that is shown again and again
// then shows, polishes and lays out only the controls that need to be widgets.
class CaptionFrame : public QFrame {
    Q_OBJECT
public:
    explicit CaptionFrame(QWidget *parent = nullptr);

    // How the captions are drawn: a ruled cell on a tinted ground (a one-pixel rule, as the labels had).
    void setCaptionStyle(const QColor &rule, const QColor &ground);

    // Replaces the label, which must sit in this frame's grid layout, by a caption drawn in its cell
    // with the label's text, font and alignment, the size it asked for and its text where the label put
    // it (inside its style's border and padding). The label is deleted.
    void drawInstead(QLabel *label);

    // The captions in the order they were taken (for tests and for the look of the card).
    QStringList captions() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Caption {
        QLayoutItem *cell;
        QString text;
        QFont font;
        Qt::Alignment alignment;
        QMargins inset; // from the cell's edges to the text's rectangle
    };
    QList<Caption> m_captions;
    QColor m_rule = Qt::black;
    QColor m_ground = Qt::transparent;
};
