#pragma once

#include "backupcore.h"
#include "lhaini.h"
#include "progressform.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

// "バックアップ": the window of the backup module. Its commands run the core's procedures; a stop
// shows its message. Lha.INI is set up whenever the window becomes active.
class BackupForm : public QDialog {
    Q_OBJECT
public:
    explicit BackupForm(QWidget *parent = nullptr);

    BackupCore &core() { return m_core; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void BackupButtonClick();
    void RecoveryButtonClick();
    void RestoreButtonClick();
    void SettingsButtonClick();
    void HistoryButtonClick();
    void FormActivate();

    LhaIni m_ini;
    ProgressForm m_progress;
    BackupCore m_core;
    QCheckBox *m_overwrite;
    QPushButton *m_history;
};
