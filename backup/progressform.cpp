/*
 * Implements the progress window. start() resets the caption, file label and bar, and centres and
 * shows the window if it is hidden; advance() updates them at most every 100 ms; finish() hides
 * it. Each update pumps events itself, because the work runs on the caller's thread.
 */
#include "progressform.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

ProgressForm::ProgressForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("バックアップ"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("CaptionLabel"));
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("FileLabel"));
    m_file->setMinimumWidth(420);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    // The bar counts in tenths of a percent, so 250 of 1000 bytes shows as 250.
    m_bar->setRange(0, 1000);
    layout->addWidget(m_caption);
    layout->addWidget(m_file);
    layout->addWidget(m_bar);
    setFixedSize(sizeHint().expandedTo(QSize(460, 120)));
}

void ProgressForm::start(const QString &caption)
{
    m_caption->setText(caption);
    m_file->clear();
    m_bar->setValue(0);
    if (!isVisible()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    repaintNow();
}

void ProgressForm::advance(const QString &file, quint64 done, quint64 total)
{
    // Repainting costs; a few times a second is enough for the eye.
    if (m_sincePaint.isValid() && m_sincePaint.elapsed() < 100 && done < total)
        return;
    m_file->setText(file);
    // A total of zero shows the bar as full.
    m_bar->setValue(total == 0 ? 1000 : int(done * 1000 / total));
    repaintNow();
}

void ProgressForm::finish()
{
    hide();
}

void ProgressForm::repaintNow()
{
    m_sincePaint.start();
    // Restarting the timer here also throttles the first advance() after start(). User input is
    // left unprocessed during the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
