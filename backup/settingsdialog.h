#pragma once

#include "backupcore.h"
#include "lhaini.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// "初期設定": the two generations of Lha.INI in a grid of eight columns (row 0 the headings, column 0
// the mark), with browsing, the set-up wizard and the archive contents. Saved only after the question.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Throws AppError "ファイル名 LHA.INI が読み込めません" when the file is not set up.
    SettingsDialog(LhaIni &ini, BackupCore &core, QWidget *parent = nullptr);

    bool isChanged() const { return m_changed; }
    // The grid's generation rows as they stand.
    std::array<Generation, 2> rows() const;

protected:
    void done(int result) override;
    void changeEvent(QEvent *event) override;

private:
    void StringGrid1SelectCell();
    void StringGrid1DblClick();
    void BrowseButtonClick();
    void WizardButtonClick();
    void ListButtonClick();
    void updateListButton();
    void setRow(int row, const Generation &g);

    LhaIni &m_ini;
    BackupCore &m_core;
    QTableWidget *m_grid;
    QPushButton *m_browse;
    QPushButton *m_wizard;
    QPushButton *m_list;
    QString m_editStart;
    bool m_changed = false;
    bool m_saveAsked = false;
};
