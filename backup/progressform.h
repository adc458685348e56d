#pragma once

#include "backupcore.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;

// The small window without title-bar buttons, centred on the screen, that shows a step's caption, the
// file in work and a progress bar while a backup, a copy or a restore runs. It repaints while the work
// runs on the same thread.
class ProgressForm : public QDialog, public BackupProgress {
    Q_OBJECT
public:
    explicit ProgressForm(QWidget *parent = nullptr);

    void start(const QString &caption) override;
    void advance(const QString &file, quint64 done, quint64 total) override;
    void finish() override;

private:
    void repaintNow();

    QLabel *m_caption;
    QLabel *m_file;
    QProgressBar *m_bar;
    QElapsedTimer m_sincePaint;
};
