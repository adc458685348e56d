#pragma once

#include "importcore.h"

#include <QDialog>
#include <QPoint>

#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace db {
class Database;
}

// The import wizard "ｲﾝﾎﾟｰﾄｳｨｻﾞｰﾄﾞ": five pages (how to begin, the kind of data, the file, a check of the
// choice, the preview) that drive the import core. The preview shows the first rows of the file under
// the target's column names; its columns can be dragged into the order of the names, and an empty reading
// shows, in grey, the reading the import will give it. Finish appends the whole file as one transaction.
class TramelWizard : public QDialog {
    Q_OBJECT

public:
    // Rows of the file the preview shows; the import reads the whole file.
    static constexpr int kPreviewRows = 500;

    TramelWizard(db::Database &database, QWidget *parent = nullptr);
    ~TramelWizard() override;

    // The file dialog of page 3 and the help; tests replace them.
    void setFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }
    void setHelpOpener(std::function<void(int context)> opener) { m_openHelp = std::move(opener); }

    int currentPage() const; // 1 to 5
    bool importFinished() const { return m_finished; }
    // Target column i takes the file's column columnOrder()[i], as the preview's columns now stand.
    QList<int> columnOrder() const;

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPages();
    void showPage(int page);
    void HelpButtonClick();
    void BackButtonClick();
    void NextButtonClick();
    void HowRadioClick();
    void MadeRadioClick();
    void DataListBoxClick();
    void BrowseButtonClick();
    void buildPreview();
    void StringGrid1ColumnMoved();
    void showReadings();
    void updateKeepNumbersCheck();
    void finishImport();
    bool confirmEnd();

    db::Database &m_database;
    std::function<QString()> m_chooseFile;
    std::function<void(int)> m_openHelp;

    QStackedWidget *m_pages = nullptr;
    QPushButton *m_helpButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QRadioButton *m_howRadio = nullptr;
    QRadioButton *m_madeRadio = nullptr;
    QListWidget *m_dataList = nullptr;
    QLineEdit *m_folderEdit = nullptr;
    QLineEdit *m_fileNameEdit = nullptr;
    QLabel *m_sourceLabel = nullptr;
    QLabel *m_targetLabel = nullptr;
    QTableWidget *m_grid = nullptr;
    QCheckBox *m_keepNumbers = nullptr;
    QLabel *m_previewNote = nullptr;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progress = nullptr;

    int m_target = -1;       // index into tramel::targets()
    QString m_file;          // the chosen file's full path
    QStringList m_names;     // the target's column names
    QList<QStringList> m_rows;           // the preview's rows as the file holds them
    tramel::ReadingColumns m_reading;    // where the target takes a reading from the name
    QList<QPoint> m_filledCells;         // preview cells showing a reading that the import will fill
    bool m_previewOk = false;
    bool m_finished = false;
    bool m_closing = false;
};
