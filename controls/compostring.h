#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Watches a control for text committed by the input method and raises OnCompositionStr with the
// reading of that text, before the control itself receives the text (which it still does). Without a
// control, or after the control is gone, it does nothing; destroying the component ends the watch.
class TCompoString : public QObject {
    Q_OBJECT
public:
    explicit TCompoString(QObject *parent = nullptr);
    ~TCompoString() override;

    void setControl(QWidget *control);
    QWidget *control() const { return m_control; }

Q_SIGNALS:
    void OnCompositionStr(QObject *sender, const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_control;
};

// Raises the reading of a committed input-method text if the event is a commit and it has one.
// Shared by the components that report readings (TCompoString, TDBGridKana).
QString committedReading(const QEvent *event);
