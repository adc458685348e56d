#pragma once

#include "lrpreviewform.h"

#include <QList>
#include <QPrinter>
#include <QStringList>

#include <memory>

// Records as rows of text with one current record, as a report window sees its print table.
class RowSource : public LRRecordSource {
public:
    explicit RowSource(QList<QStringList> rows = {}) : m_rows(std::move(rows)) {}
    static RowSource numbered(int count); // rows {"n", "名前n", "住所n"}

    int recordCount() const override { return int(m_rows.size()); }
    void moveTo(int recordNo) override { m_current = recordNo; }
    bool eof() const { return m_current < 1 || m_current > m_rows.size(); }
    int currentNo() const { return m_current; }
    const QStringList &current() const { return m_rows[m_current - 1]; }
    void next() { ++m_current; }

private:
    QList<QStringList> m_rows;
    int m_current = 1;
};

// A ruled list in the shop's list design: title band, a grid of one column, the column-header band and
// the footer band with the page number, defined in that order. Records: {number, name, address}.
class DemoListForm : public LRPreviewForm {
public:
    DemoListForm(RowSource *rows, int rowsPerPage);

    TLRLayoutPanel *titleBand, *headerBand, *footerBand;
    TLRGridPanel *grid;
    TLRItem *titleItem, *pageItem, *noItem, *nameItem, *addressItem;
    QList<int> drawnRecords; // record numbers filled into rows, in drawing order
    QStringList events;      // band events in the order they ran

private:
    RowSource *m_rows;
};

// The A-one 28386 sheet: 3 × 8 address labels. Records: {postal code, address 1, address 2, name}.
class DemoLabelForm : public LRPreviewForm {
public:
    explicit DemoLabelForm(RowSource *rows);
    TLRGridPanel *grid;

private:
    RowSource *m_rows;
};

// A PDF printer writing to path, made the current printer for the test's lifetime.
class PdfPrinterScope {
public:
    explicit PdfPrinterScope(const QString &path);
    ~PdfPrinterScope();
    QPrinter printer{QPrinter::HighResolution};
};

// Runs a tool and returns its standard output (UTF-8).
QString runTool(const QString &program, const QStringList &arguments);
// The PDF's text as pdftotext gives it (with -layout when asked).
QString pdfText(const QString &pdf, bool layout = false);
