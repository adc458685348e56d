#pragma once

#include "lrpreviewform.h"

#include <functional>

class PrintTable;

// The six list reports on one page design, the list master ItiranMForm: a title band with the list's
// title and today's date, a column-header band, a grid of one column and a fixed number of rows a page,
// and a footer band with the page number. One record fills one row.
enum class ListKind { KokyaItiran1, KokyaItiran2, KokyaItiran3, SyaItiran1, SyaItiran2, Rank };

class ItiranMForm : public LRPreviewForm {
    Q_OBJECT
public:
    // kind: the caller's report kind (the vehicle browser's page) for the vehicle lists; caption: the
    // caller's caption, printed followed by "一覧" unless the list has a title of its own. Throws
    // FieldNotFoundError when the print table lacks a field the list always prints.
    ItiranMForm(ListKind list, PrintTable &table, int kind, const QString &caption, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    int rowsPerPage() const;
    // The header texts as they stand, left to right, line 1 before line 2.
    QStringList headers() const;

    // A stored date in an era format; an empty or null date gives an empty text.
    static QString eraDate(const QVariant &stored, const QString &pattern);

private:
    // One column: on line 1, line 2 or both lines (0) of a record; content() reads the current record.
    struct Column {
        int line;
        QString header;
        int left, width;
        TLRAlignment alignment;
        std::function<QString()> content;
        bool number = false; // the record number
    };
    // The page design of one list.
    struct Design {
        TLRPrintOrientation orientation;
        int top, left, right, bottom;
        int titleHeight, headerHeight, rows, rowHeight;
        bool twoLines;
        int line1Height, line2Top, line2Height;
        TLRLineStyle recordLine; // at the top of each record
        bool navyNumber;
        int cellMargin;
    };
    static Design design(ListKind list);
    void buildColumns(ListKind list, int kind);
    void buildBands(const Design &d);

    PrintTable &m_table;
    QString m_title;
    std::vector<Column> m_columns;
    QList<TLRItem *> m_headerItems;
};
