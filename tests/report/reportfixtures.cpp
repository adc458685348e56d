/*
 * Builds the report fixtures: numbered row sources, a list form with title, header, grid and
 * footer bands, a three-by-eight label form, a scope that sends printing to a PDF, and runners for
 * external tools. Each form's grid callback reads the current row of its RowSource, fills its
 * items and advances. At end of data it sets LinesOnly, so the remaining cells draw only their
 * lines. The list form records which records it drew and the order in which its bands ran, and the
 * tests check both.
 */
#include "reportfixtures.h"

#include "lrprinters.h"

#include <QProcess>

RowSource RowSource::numbered(int count)
{
    QList<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QString::number(i), QStringLiteral("名前%1").arg(i), QStringLiteral("住所%1").arg(i)});
    return RowSource(rows);
}

namespace {

// The item is created with the band as parent, so it belongs to that band. The default text height
// is 13.
TLRItem *addItem(QObject *band, const QRect &bounds, const QString &text = {}, int height = 13)
{
    auto *item = new TLRItem(band);
    item->setBounds(bounds);
    item->setText(text);
    item->setFont(TLRFont(QStringLiteral("ＭＳ ゴシック"), height));
    return item;
}

} // namespace

DemoListForm::DemoListForm(RowSource *rows, int rowsPerPage)
    : m_rows(rows)
{
    setWindowTitle(QStringLiteral("顧客一覧 [A4ﾀﾃ] １行表示"));
    setRecordSource(rows);
    TLightRep *rep = report();
    rep->setTitle(QStringLiteral("顧客一覧"));
    rep->setMargins(36, 54, 54, 68);

    // Content 684 × 1017: title 32, header 23, footer 42, the grid takes the rest (920).
    titleBand = new TLRLayoutPanel(rep);
    titleBand->setBounds(0, 0, 684, 32);
    titleItem = addItem(titleBand, {0, 0, 500, 30}, {}, 16);
    titleItem->setFont(TLRFont(QStringLiteral("ＭＳ ゴシック"), 16, true, QColor(Qt::darkBlue)));
    titleItem->setAlignment(taCenter);
    titleItem->setLayout(tlBottom);
    titleItem->setLineBottom(lsDouble);
    auto *dateItem = addItem(titleBand, {500, 0, 184, 30}, QStringLiteral("2026/12/12"));
    dateItem->setAlignment(taRightJustify);
    dateItem->setLayout(tlBottom);
    dateItem->setLineBottom(lsDouble);
    // Resetting the title text here runs before each title band is printed.
    titleBand->setBeforePrint([this](TCustomLRPanel *, const QRect &, int &) {
        events.append(QStringLiteral("title"));
        titleItem->setText(QStringLiteral("顧客一覧"));
    });

    grid = new TLRGridPanel(rep);
    grid->setLRAlign(laClient);
    grid->setBounds(0, 55, 684, 920);
    grid->setRowCount(rowsPerPage);
    // With 20 rows a page this is 920 / 20 = 46. The integer division can leave a few pixels
    // unused at the bottom for other counts.
    const int rowHeight = 920 / rowsPerPage;
    noItem = addItem(grid, {0, 0, 35, rowHeight}, {}, 12);
    noItem->setAlignment(taRightJustify);
    noItem->setLayout(tlCenter);
    noItem->setLines(lsSingle, lsSingle, lsSingle, lsNone);
    nameItem = addItem(grid, {35, 0, 200, rowHeight});
    nameItem->setLayout(tlCenter);
    nameItem->setLines(lsSingle, lsNone, lsHalf, lsNone);
    addressItem = addItem(grid, {235, 0, 449, rowHeight});
    addressItem->setLayout(tlCenter);
    addressItem->setLines(lsSingle, lsNone, lsSingle, lsNone);
    grid->setOnPrintPanel([this](TLRGridPanel *, int, int, const QRect &, int &status) {
        // Consecutive cell calls are logged as a single "cells" entry, so events shows the order
        // of the bands and not the number of rows.
        if (events.isEmpty() || events.last() != QStringLiteral("cells"))
            events.append(QStringLiteral("cells"));
        if (m_rows->eof()) {
            // LinesOnly is set and the row is not advanced, so an empty or finished table still
            // fills the page with lined empty rows.
            status = LRStatus::LinesOnly;
            return;
        }
        // The record number is taken before next, so it matches the text just set.
        drawnRecords.append(m_rows->currentNo());
        noItem->setText(m_rows->current()[0]);
        nameItem->setText(m_rows->current()[1]);
        addressItem->setText(m_rows->current()[2]);
        m_rows->next();
    });

    headerBand = new TLRLayoutPanel(rep);
    headerBand->setBounds(0, 32, 684, 23);
    const struct {
        int left, width;
        const char16_t *text;
    } headers[] = {{0, 35, u"Ｎｏ．"}, {35, 200, u"　氏 名"}, {235, 449, u"　住 所"}};
    for (const auto &h : headers) {
        TLRItem *item = addItem(headerBand, {h.left, 0, h.width, 23}, QString::fromUtf16(h.text));
        item->setFont(TLRFont(QStringLiteral("ＭＳ ゴシック"), 13, true, Qt::blue));
        item->setColor(Qt::lightGray);
        item->setTransparent(false);
        item->setLayout(tlCenter);
        item->setLines(lsSingle, lsSingle, lsSingle, lsNone);
    }
    headerBand->setBeforePrint([this](TCustomLRPanel *, const QRect &, int &) { events.append(QStringLiteral("header")); });

    footerBand = new TLRLayoutPanel(rep);
    footerBand->setLRAlign(laBottom);
    footerBand->setBounds(0, 975, 684, 42);
    pageItem = addItem(footerBand, {0, 4, 684, 20});
    pageItem->setAlignment(taCenter);
    // The mask turns page number 2 into "- 2 -".
    pageItem->setDisplayMask(QStringLiteral("- ### -"));
    pageItem->setLineTop(lsDouble);
    pageItem->setAlign(alTop);
    footerBand->setBeforePrint([this](TCustomLRPanel *, const QRect &, int &) {
        events.append(QStringLiteral("footer"));
        // The number is read from the report when the footer prints, so it is the page being
        // drawn.
        pageItem->setText(QString::number(report()->pageNumber()));
    });
}

DemoLabelForm::DemoLabelForm(RowSource *rows)
    : m_rows(rows)
{
    setWindowTitle(QStringLiteral("あて名ラベル  エーワン [２８３８６] Ａ４ ３列×８段"));
    setRecordSource(rows);
    TLightRep *rep = report();
    rep->setTitle(QStringLiteral("あて名ラベル"));
    rep->setMargins(50, 27, 1, 40);
    grid = new TLRGridPanel(rep);
    grid->setLRAlign(laClient);
    grid->setBounds(0, 0, 764, 1031);
    // 3 columns by 8 rows give 24 labels a page.
    grid->setColCount(3);
    grid->setRowCount(8);
    const TLRFont big(QStringLiteral("ＭＳ Ｐゴシック"), 15), small(QStringLiteral("ＭＳ Ｐゴシック"), 13);
    auto add = [this](const char *name, const QRect &bounds, const TLRFont &font) {
        auto *item = new TLRItem(grid);
        item->setObjectName(QString::fromLatin1(name));
        item->setBounds(bounds);
        item->setFont(font);
        return item;
    };
    TLRItem *post = add("ItemPostNo", {16, 12, 97, 17}, big);
    TLRItem *add1 = add("ItemAdd1", {16, 32, 225, 25}, small);
    TLRItem *add2 = add("ItemAdd2", {16, 51, 201, 17}, small);
    TLRItem *name = add("ItemName", {43, 76, 105, 25}, big);
    TLRItem *sama = add("LRItem1", {158, 76, 33, 17}, big);
    // The item pointers are captured by value. This is safe to use later because the items are
    // children of the grid.
    grid->setOnPrintPanel([=, this](TLRGridPanel *, int, int, const QRect &, int &status) {
        if (m_rows->eof()) {
            status = LRStatus::LinesOnly;
            return;
        }
        const QStringList &r = m_rows->current();
        // A row with an empty first field still uses up a label but prints nothing, not even 〒 or
        // 様.
        const bool filled = !r[0].isEmpty();
        post->setText(filled ? QStringLiteral("〒 ") + r[0] : QString());
        add1->setText(filled ? r[1] : QString());
        add2->setText(filled ? r[2] : QString());
        name->setText(filled ? r[3] : QString());
        sama->setText(filled ? QStringLiteral("様") : QString());
        m_rows->next();
    });
}

PdfPrinterScope::PdfPrinterScope(const QString &path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Every print job goes to this PDF until the scope ends.
    lr::usePrinter(&printer);
}

PdfPrinterScope::~PdfPrinterScope()
{
    // Uninstalling here keeps later tests from using the printer after this object is destroyed.
    lr::usePrinter(nullptr);
}

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to 60 seconds. Only standard output is returned, so a tool that is missing or fails
    // yields an empty string.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString &pdf, bool layout)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    // The "-" file name sends pdftotext's output to standard output, where runTool reads it.
    args << pdf << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args);
}
