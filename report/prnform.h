#pragma once

#include "reportcatalogue.h"

#include <QDialog>

#include <memory>

class LRPreviewForm;
class PrintTable;
class QAction;
class QTreeWidget;

// The format chooser "印刷書式": the formats of the calling browser's catalogue section, each previewed
// (button, double-click, Enter) or printed at once. It keeps its position in Vova.INI, section PrnForm.
class PrnForm : public QDialog {
    Q_OBJECT
public:
    // F1 opens this help context.
    static constexpr int helpContext = 85;

    PrnForm(PrintTable &table, int kind, const QString &callerForm, const QString &caption, QWidget *parent = nullptr);
    ~PrnForm() override;

    // Lists the caller's formats. A catalogue that cannot be read is reported; the rows read before the
    // fault stay. Returns false when the section is unusable (no file, section or Count), so that the
    // caller does not open a chooser with nothing to choose.
    bool fill();

    QTreeWidget *list() const { return m_list; }
    QAction *previewButton() const { return m_preview; }
    QAction *printButton() const { return m_print; }
    QString section() const { return m_section; }

    // The report window of catalogue entry n (from 1), or nullptr when the entry opens none. Throws
    // when the print table lacks a field the report prints.
    std::unique_ptr<LRPreviewForm> createReport(int entry);

    void PreviewButtonClick();
    void PrintButtonClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ListSelectionChange();
    void setButtons(bool enabled);
    int selectedEntry() const; // from 1; 0 when none

    PrintTable &m_table;
    int m_kind;
    QString m_caller;
    QString m_caption;
    QString m_section;
    QTreeWidget *m_list;
    QAction *m_preview;
    QAction *m_print;
};

// The print module's command: checks the printer index (-1 the default printer), opens Print.DB in the
// alias's database, lists the caller's formats and shows the chooser until it closes. Every failure is
// shown as a message; nothing is left open.
namespace quillet {
void runPrnRep(int kind, const QString &alias, const QString &callerForm, const QString &caption, int printerIndex);
}
