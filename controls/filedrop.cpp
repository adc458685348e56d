/*
 * Makes a widget accept drops of local files through an event filter. It stores each accepted
 * drop's paths and point before emitting them, so slots can also read count(), files() and
 * dropPoint().
 */
#include "filedrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

QStringList localFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        // A single non-local URL refuses the whole drag, so a mixed drop yields no files at all.
        if (!url.isLocalFile())
            return {};
        files.append(QFileInfo(url.toLocalFile()).absoluteFilePath());
    }
    return files;
}

} // namespace

FileDropTarget::FileDropTarget(QWidget *control)
    : QObject(control)
    , m_control(control)
{
    control->setAcceptDrops(true);
    control->installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (localFiles(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        // The drag events are consumed here, so the control's own drag handling never sees them.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (files.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        m_files = files;
        m_point = drop->position().toPoint();
        Q_EMIT filesDropped(m_files, m_point);
        return true;
    }
    default:
        return false;
    }
}
