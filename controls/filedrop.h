#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class QWidget;

// Lets the user drop files from a file manager onto a control. Each drop reports the number of files,
// the drop point in the control's coordinates and the full paths of the local files; anything that is
// not a local file is refused.
class FileDropTarget : public QObject {
    Q_OBJECT
public:
    explicit FileDropTarget(QWidget *control);

    int count() const { return int(m_files.size()); }
    QPoint dropPoint() const { return m_point; }
    const QStringList &files() const { return m_files; }

Q_SIGNALS:
    void filesDropped(const QStringList &files, const QPoint &point);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_control;
    QStringList m_files;
    QPoint m_point;
};
