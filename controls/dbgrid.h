#pragma once

#include "datasetmodel.h"
#include "inputmode.h"

#include "datasource.h"

#include <QColor>
#include <QMenu>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTableView>

namespace db {
class DataSource;
class Dataset;
class Field;
} // namespace db

// A data grid over a dataset (a Delphi-style DBGrid), a view of a DatasetModel: the row of the current
// record follows the dataset and choosing a row moves the dataset. Cells are edited only while the dataset is in edit or insert
// state, in the current row; F2 (or typing) opens the cell editor, which writes through the field when
// it closes or before the dataset posts.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }
    db::Dataset *dataset() const;

    DatasetModel *datasetModel() const { return m_model; }

    // Columns; without any, the grid shows every visible field of the dataset under its display label.
    void setColumns(const QList<DBGridColumn> &columns);
    const QList<DBGridColumn> &columns() const;
    int columnCount() const { return int(columns().size()); }
    int columnOfField(const QString &fieldName) const; // -1 when no column shows it
    Q_INVOKABLE void setColumnTitle(int column, const QString &title);
    void setColumnTitles(const QStringList &titles); // from the first column on
    void setPickList(int column, const QStringList &items);

    // The selected column and its field.
    int selectedIndex() const;
    Q_INVOKABLE void setSelectedIndex(int column);
    QString selectedFieldName() const;
    // Selects the field's column, focuses the grid and opens the cell editor there (the record rules do
    // this after a failed check); false when no column shows the field.
    Q_INVOKABLE bool focusField(const QString &fieldName);
    db::Field *selectedField() const;

    // Colours: the selected cell, and the backgrounds of rows with odd and even record numbers (text
    // black). Unset colours leave the style's look.
    void setSelectedCellColors(const QColor &text, const QColor &background);
    void setRowBackgrounds(const QColor &odd, const QColor &even);

    // The cell editor.
    bool isEditorOpen() const;
    QWidget *cellEditor() const { return m_editor; }
    // Opens the cell editor of the selected cell, as F2 does; false when the cell cannot be edited now.
    bool openEditor();
    // Opens the cell editor with its pick list dropped down.
    bool dropDownPickList();
    // Enter as Tab: writes the open editor, moves to the next column (the first column of the next
    // record after the last) and opens the editor there when that cell can be edited.
    void moveToNextCell();
    // Writes the open editor's text through the field; throws what the field throws.
    void commitEditor();

    // The number of data rows the grid shows at its present height.
    int visibleRowCount() const;

    void setPopupMenu(QMenu *menu);
    QMenu *popupMenu() const { return m_popup; }

Q_SIGNALS:
    void columnExit(int column);
    void columnEnter(int column);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    // A new cell editor exists (TDBGridKana watches it).
    virtual void editorCreated(QWidget *editor);

private:
    friend class DBGridDelegate;

    void followDataset();
    // Scrolls to the current cell and repaints it and the one left, once for the moves made meanwhile.
    void showCurrent();
    void editorDestroyed();
    void applyColumnWidths();
    int textWidth(const QString &text) const; // measured once per font
    bool cellEditable(const QModelIndex &index) const;
    // The colours of a cell as it is painted.
    void styleCell(QStyleOptionViewItem *option, const QModelIndex &index) const;
    // The colours of a cell: the current cell's own, else its row's; invalid ones are the style's.
    struct CellColors {
        QColor background;
        QColor text;
    };
    CellColors cellColors(const QModelIndex &index) const;

    DatasetModel *m_model;
    QPointer<db::DataSource> m_source;
    bool m_following = false;
    bool m_showPending = false;  // showCurrent() is on its way
    bool m_scrollOnShow = false; // the current cell moved while the grid was hidden
    QPoint m_leftCell{-1, -1};   // the cell that was current before the moves showCurrent() shows (column, row)
    int m_selectedColumn = 0;
    int m_editorColumn = -1;
    QPointer<QWidget> m_editor;
    QMetaObject::Connection m_editorGone;
    bool m_editorModified = false;
    QPointer<QMenu> m_popup;
    QColor m_selectedText, m_selectedBackground, m_oddBackground, m_evenBackground;
    mutable QHash<QString, int> m_textWidths;
};

// A data grid that reports the readings of text the input method commits in its cells, like
// TCompoString does for an edit.
class TDBGridKana : public DBGrid {
    Q_OBJECT
public:
    explicit TDBGridKana(QWidget *parent = nullptr);

Q_SIGNALS:
    void OnCompositionStr(QObject *sender, const QString &value);

protected:
    void editorCreated(QWidget *editor) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
