#pragma once

#include "lritem.h"

#include <QObject>

#include <functional>

class TLRChildPanel;
class TLRGridPanel;

// A band of a page: a rectangle docked inside the page's margin rectangle (or inside a layout band) by
// its LRAlign, in definition order. It has a designed height (docked top or bottom) or width (docked
// left or right), no border and a white background. Its owner must be the page or a layout band.
class TCustomLRPanel : public QObject {
    Q_OBJECT
public:
    // Status is in-out: Draw when called, the handler may set LinesOnly or Skip.
    using PrintEvent = std::function<void(TCustomLRPanel *sender, const QRect &rect, int &status)>;
    using NotifyEvent = std::function<void(TCustomLRPanel *sender)>;

    explicit TCustomLRPanel(QObject *owner);

    TLRAlign lrAlign() const { return m_align; }
    void setLRAlign(TLRAlign align) { m_align = align; }
    QRect bounds() const { return m_bounds; } // designed position (for laNone) and size
    void setBounds(int left, int top, int width, int height) { m_bounds = QRect(left, top, width, height); }
    int width() const { return m_bounds.width(); }
    void setWidth(int width) { m_bounds.setWidth(width); }
    int height() const { return m_bounds.height(); }
    void setHeight(int height) { m_bounds.setHeight(height); }

    void setBeforePrint(PrintEvent handler) { m_beforePrint = std::move(handler); }
    void setAfterPrint(NotifyEvent handler) { m_afterPrint = std::move(handler); }

    // The text cells of this band in definition order.
    QList<TCustomLRItem *> items() const;

    // Draws the band at rect (page units) on the canvas: its events, cells and nested bands.
    virtual void print(const LRCanvas &canvas, const QRect &rect) = 0;

protected:
    // Calls BeforePrint with the given status (Draw unless a grid's cell event changed it) and returns
    // the status the handler left.
    int beforePrint(const QRect &rect, int status = LRStatus::Draw);
    void afterPrint();
    // Docks the children (text cells and, for layout bands, bands) inside rect and draws them.
    void printChildren(const LRCanvas &canvas, const QRect &rect, int status);

private:
    TLRAlign m_align = laTop;
    QRect m_bounds{0, 0, 185, 41};
    PrintEvent m_beforePrint;
    NotifyEvent m_afterPrint;
};

// A free band that holds text cells and further bands at their positions.
class TLRLayoutPanel : public TCustomLRPanel {
    Q_OBJECT
public:
    explicit TLRLayoutPanel(QObject *owner);
    void print(const LRCanvas &canvas, const QRect &rect) override;
};

// The cell template of a grid band: its text cells are drawn once per cell. Created by the grid.
class TLRChildPanel : public TCustomLRPanel {
    Q_OBJECT
public:
    void print(const LRCanvas &canvas, const QRect &rect) override;

private:
    friend class TLRGridPanel;
    explicit TLRChildPanel(TLRGridPanel *grid);
    // One cell: BeforePrint with the cell's status, the text cells, AfterPrint (all skipped on Skip).
    void printCell(const LRCanvas &canvas, const QRect &cell, int status);
};

// A band divided into ColCount × RowCount equal cells, printed row by row (pdHolz) or column by
// column (pdVert). The cell template's text cells are drawn in every cell.
class TLRGridPanel : public TCustomLRPanel {
    Q_OBJECT
public:
    using PanelEvent = std::function<void(TLRGridPanel *sender, int col, int row, const QRect &rect, int &status)>;

    explicit TLRGridPanel(QObject *owner);

    int colCount() const { return m_colCount; }
    void setColCount(int count); // ELRError when below 1 or a cell would be narrower than 10 units
    int rowCount() const { return m_rowCount; }
    void setRowCount(int count); // ELRError when below 1 or a cell would be lower than 10 units
    TLRPrintDirection printDirection() const { return m_direction; }
    void setPrintDirection(TLRPrintDirection direction) { m_direction = direction; }
    TLRChildPanel *cellTemplate() const { return m_template; }

    void setOnPrintPanel(PanelEvent handler) { m_onPrintPanel = std::move(handler); }
    void setBeforePrintPanel(PrintEvent handler) { m_template->setBeforePrint(std::move(handler)); }
    void setAfterPrintPanel(NotifyEvent handler) { m_template->setAfterPrint(std::move(handler)); }

    // The size of one cell of a band of the given size.
    QSize cellSize(const QSize &band) const;
    // The cell in column col and row row of a band at rect: left + col × width / ColCount and
    // top + row × height / RowCount, to the nearest unit with halves to even.
    QRect cellRect(const QRect &band, int col, int row) const;

    void print(const LRCanvas &canvas, const QRect &rect) override;

private:
    int m_colCount = 1;
    int m_rowCount = 1;
    TLRPrintDirection m_direction = pdHolz;
    TLRChildPanel *m_template;
    PanelEvent m_onPrintPanel;
};
