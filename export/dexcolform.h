#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace db {
class Database;
class Table;
}

// The export window "ｴｷｽﾎﾟｰﾄ": choose a table of a data folder, then write it as a CSV file. A table lives
// inside its folder's database; the window names it by its file name ("KOKYAKU.DB") and its path by the
// folder and that name. The result field shows the four-line summary of the last export.
class DexcolForm : public QDialog {
    Q_OBJECT

public:
    explicit DexcolForm(QWidget *parent = nullptr);
    ~DexcolForm() override;

    // The table dialog (returns the chosen table's path, folder + "/" + file name, or nothing) and the
    // save dialog (returns the output file or nothing); tests replace them.
    void setTableChooser(std::function<QString(const QString &startFolder)> chooser) { m_chooseTable = std::move(chooser); }
    void setOutputChooser(std::function<QString()> chooser) { m_chooseOutput = std::move(chooser); }

    // The folder of the alias VOVA, where the table dialog starts.
    QString startFolder() const { return m_startFolder; }

private:
    void TableButtonClick();
    void ExportButtonClick();
    void openTable(const QString &folder, const QString &fileName);

    std::function<QString(const QString &)> m_chooseTable;
    std::function<QString()> m_chooseOutput;
    QString m_startFolder;

    std::unique_ptr<db::Database> m_database;
    std::unique_ptr<db::Table> m_table;
    QString m_tableFileName;

    QLineEdit *m_pathEdit = nullptr;
    QLineEdit *m_tableNameEdit = nullptr;
    QPlainTextEdit *m_result = nullptr;
    QPushButton *m_tableButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progress = nullptr;
};

// The dialog "ｴｷｽﾎﾟｰﾄﾃｰﾌﾞﾙ選択": a data folder and its tables by file name. Returns folder + "/" + the
// chosen table's file name, or nothing when cancelled.
QString chooseExportTable(QWidget *parent, const QString &startFolder);
