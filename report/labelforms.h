#pragma once

#include "lrpreviewform.h"

#include <QDialog>

class PrintTable;
class QAction;
class QLabel;

// One sheet of address labels: the window's name and caption, the grid, the page margins and where the
// five texts sit in a label (relative to the label's top-left corner, units).
struct LabelSheet {
    const char *objectName;
    QString caption;
    int columns, rows;
    int marginTop, marginLeft, marginRight, marginBottom;
    int emptyRight; // an empty band right of the grid
    int addressHeight; // character height of the two address lines
    QRect postNo, add1, add2, name, honorific;
};

// The five sheets in the order of the format catalogue.
const QList<LabelSheet> &labelSheets();

// A label window: one label per record of the print table, row by row, and "空白(&B)" to start on a
// partly used sheet. The blank labels it puts at the head of the table go when the window closes.
class LabelForm : public LRPreviewForm {
    Q_OBJECT
public:
    // Throws FieldNotFoundError when the print table lacks a field the labels print.
    LabelForm(const LabelSheet &sheet, PrintTable &table, QWidget *parent = nullptr);
    ~LabelForm() override;

    const LabelSheet &sheet() const { return m_sheet; }
    // Starts the labels at position (1: the first label of the sheet): the blanks of an earlier choice go,
    // position - 1 blanks come, and the preview shows the first page again.
    void applyStartPosition(int position);
    QAction *blankButton() const { return m_blankButton; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BlankButtonClick();

    LabelSheet m_sheet;
    PrintTable &m_table;
    QAction *m_blankButton;
};

// The start-position dialog "印刷位置を指定して下さい": the sheet's labels as numbered cells; the focused
// cell is the chosen position, "更新" (after a click) asks and applies it.
class BlankForm : public QDialog {
    Q_OBJECT
public:
    BlankForm(int columns, int rows, QWidget *parent = nullptr);

    // The position to apply after the dialog closed: 0 when nothing is to be applied.
    int appliedPosition() const { return m_applied; }
    int chosenPosition() const { return m_chosen; }
    QList<QLabel *> cells() const { return m_cells; }
    QAction *updateButton() const { return m_update; }
    QAction *cancelButton() const { return m_cancel; }

    // Used by the cells.
    void cellFocused(int number, bool focused);
    void cellClicked();
    void cellDoubleClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void UpdateButtonClick();
    void CancelButtonClick();

    QList<QLabel *> m_cells;
    QWidget *m_area;
    QAction *m_update;
    QAction *m_cancel;
    int m_chosen = 1;
    int m_applied = 0;
    bool m_asking = false;
};
