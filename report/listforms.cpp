/*
 * Builds six list reports that share one page design: a title band, a column-header band, a grid
 * with one row per record, and a footer with the page number. design() gives each list's geometry.
 * buildColumns picks the columns from the list, the caller's kind and the fields the print table
 * has, resolving field indices into closures that read the current record. buildBands then turns
 * those columns into header items and grid cells, and the grid callback fills one row per record
 * before advancing the table. buildColumns must run before buildBands and before the report title
 * is set, because it fills m_columns and may replace m_title.
 */
#include "listforms.h"

#include "eradate.h"
#include "printtable.h"

#include <QDate>

namespace {

const QString kGothic = QStringLiteral("ＭＳ ゴシック");
const QColor kNavy(0, 0, 0x80);
const QColor kSilver(0xc0, 0xc0, 0xc0);

// The era formats of the date cells: 平 12年3月4日, 平成 12年3月4日, 平12年3月4日.
const QString kShortEra = QStringLiteral("g e\"年\"m\"月\"d\"日\"");
const QString kLongEra = QStringLiteral("gg e\"年\"m\"月\"d\"日\"");
const QString kCloseEra = QStringLiteral("ge\"年\"m\"月\"d\"日\"");

// Creates an item on the given band with its bounds and font; callers set its name, text and
// lines.
TLRItem *addItem(QObject *band, const QRect &bounds, const TLRFont &font)
{
    auto *item = new TLRItem(band);
    item->setBounds(bounds);
    item->setFont(font);
    return item;
}

} // namespace

// Trims the stored text and parses its first 10 characters as an ISO date, so "2000-03-04
// 10:00:00" gives 2000-03-04. Text that does not parse comes back unchanged. Any date in 1899
// counts as empty, and any other date goes to eradate::format with the pattern.
QString ItiranMForm::eraDate(const QVariant &stored, const QString &pattern)
{
    const QString text = stored.toString().trimmed();
    if (text.isEmpty())
        return {};
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return text; // not a date: the stored text as it is
    if (date.year() == 1899)
        return {}; // the empty date
    return eradate::format(date, pattern);
}

ItiranMForm::Design ItiranMForm::design(ListKind list)
{
    switch (list) {
    case ListKind::KokyaItiran1:
        return {poPortrait, 36, 54, 54, 68, 32, 23, 40, 23, false, 0, 0, 0, lsSingle, false, 2};
    case ListKind::KokyaItiran2:
        return {poPortrait, 36, 54, 54, 68, 32, 46, 20, 45, true, 25, 24, 22, lsSingle, true, 4};
    case ListKind::KokyaItiran3:
        return {poLandscape, 36, 60, 61, 54, 45, 25, 25, 24, false, 0, 0, 0, lsSingle, true, 2};
    case ListKind::SyaItiran1:
        return {poPortrait, 36, 54, 54, 68, 32, 46, 20, 45, true, 24, 23, 22, lsDouble, true, 2};
    case ListKind::SyaItiran2:
        return {poLandscape, 36, 45, 45, 68, 45, 25, 25, 24, false, 0, 0, 0, lsSingle, false, 2};
    case ListKind::Rank:
        break;
    }
    return {poPortrait, 36, 54, 54, 68, 32, 23, 40, 23, false, 0, 0, 0, lsSingle, false, 2};
}

ItiranMForm::ItiranMForm(ListKind list, PrintTable &table, int kind, const QString &caption, QWidget *parent)
    : LRPreviewForm(parent)
    , m_table(table)
{
    // Both arrays are indexed by the ListKind value, so they must keep the enum's order with one
    // entry per kind.
    static const char *const names[] = {"KokyaItiran1Form", "KokyaItiran2Form", "KokyaItiran3Form",
                                        "SyaItiran1Form",   "SyaItiran2Form",   "RankForm"};
    static const char16_t *const captions[] = {u"顧客一覧 [A4ﾀﾃ] １行表示", u"顧客一覧 [A4ﾀﾃ] ２行表示",
                                               u"顧客一覧 [A4ﾖｺ] ２行表示", u"車籍一覧 [A4ﾀﾃ] ２行表示",
                                               u"車籍一覧 [A4 ﾖｺ] ２行表示", u"RankForm"};
    setObjectName(QString::fromLatin1(names[int(list)]));
    setWindowTitle(QString::fromUtf16(captions[int(list)]));
    // This is the default title. buildColumns replaces it for vehicle kinds 1 to 3, and setTitle
    // comes after that.
    m_title = caption + QStringLiteral("一覧");
    buildColumns(list, kind);
    const Design d = design(list);
    report()->setOrientation(d.orientation);
    report()->setMargins(d.top, d.left, d.right, d.bottom);
    report()->setTitle(m_title);
    buildBands(d);
    // One page takes d.rows records, for example 40 for KokyaItiran1.
    m_table.setPageSize(d.rows);
    setRecordSource(&m_table);
}

int ItiranMForm::rowsPerPage() const
{
    // Reports the report's own records per page.
    return report()->recordsPerPage();
}

QStringList ItiranMForm::headers() const
{
    QStringList texts;
    for (const TLRItem *item : m_headerItems)
        texts.append(item->text());
    return texts;
}

void ItiranMForm::buildColumns(ListKind list, int kind)
{
    PrintTable &t = m_table;
    // Each helper resolves its field index now and returns a closure that reads the current record
    // later. The closures hold the table by reference, as the form itself does.
    auto field = [&t](const QString &name) {
        const int index = t.fieldIndex(name);
        return [&t, index] { return t.text(index); };
    };
    auto date = [&t](const QString &name, const QString &pattern) {
        const int index = t.fieldIndex(name);
        return [&t, index, pattern] { return eraDate(t.value(index), pattern); };
    };
    auto postCode = [&t] {
        const int index = t.fieldIndex(QStringLiteral("POST_CODE"));
        return [&t, index] { return QStringLiteral("〒 ") + t.text(index); };
    };
    auto address = [&t](const QString &between) {
        const int one = t.fieldIndex(QStringLiteral("ADDRESS1")), two = t.fieldIndex(QStringLiteral("ADDRESS2"));
        return [&t, one, two, between] { return t.text(one) + between + t.text(two); };
    };
    auto empty = [] { return QString(); };
    const bool family = t.hasField(QStringLiteral("NAME_1"));
    // The number column fills left 0 to 35 over both lines. Because number is true, buildBands
    // prints the record number and never calls its empty content.
    const Column number{0, QStringLiteral("Ｎｏ．"), 0, 35, taRightJustify, {}, true};

    switch (list) {
    case ListKind::KokyaItiran1:
        // Each list requires the fields its columns read before building them.
        t.requireFields({"NAME", "POST_CODE", "ADDRESS1", "ADDRESS2", "TEL"});
        m_columns = {number,
                     {0, QStringLiteral("　氏 名"), 35, 100, taLeftJustify, field("NAME")},
                     {0, QStringLiteral("　〒"), 135, 80, taLeftJustify, postCode()},
                     {0, QStringLiteral("　住 所"), 215, 357, taLeftJustify, address(QStringLiteral(" "))},
                     {0, QStringLiteral("　ＴＥＬ"), 572, 112, taLeftJustify, field("TEL")}};
        break;
    case ListKind::KokyaItiran2:
        t.requireFields({"NAME", "KANA", "TEL", "POST_CODE", "ADDRESS1", "ADDRESS2"});
        // With NAME_1 present, the fifth column shows the family name instead of the mobile phone,
        // and CARRY_TEL is not required.
        if (!family)
            t.requireFields({"CARRY_TEL"});
        m_columns = {{0, QStringLiteral("NO."), 0, 35, taRightJustify, {}, true},
                     {1, QStringLiteral("　氏 名"), 35, 194, taLeftJustify, field("NAME")},
                     {1, QStringLiteral("　フリガナ"), 229, 200, taLeftJustify, field("KANA")},
                     {1, QStringLiteral("　ＴＥＬ"), 429, 120, taLeftJustify, field("TEL")},
                     {1, family ? QStringLiteral("  家族名") : QStringLiteral("　携帯電話"), 549, 135, taLeftJustify,
                      field(family ? "NAME_1" : "CARRY_TEL")},
                     {2, QStringLiteral("　郵便番号"), 35, 87, taLeftJustify, postCode()},
                     {2, QStringLiteral("　住所１"), 121, 307, taLeftJustify, field("ADDRESS1")},
                     {2, QStringLiteral("　住所２"), 429, 255, taLeftJustify, field("ADDRESS2")}};
        break;
    case ListKind::KokyaItiran3:
        t.requireFields({"NAME", "KANA", "POST_CODE", "ADDRESS1", "ADDRESS2", "TEL"});
        if (!family)
            t.requireFields({"CARRY_TEL"});
        m_columns = {number,
                     {0, QStringLiteral("  氏 名"), 35, 120, taLeftJustify, field("NAME")},
                     {0, QStringLiteral("　フリガナ"), 155, 120, taLeftJustify, field("KANA")},
                     {0, QStringLiteral("  〒"), 275, 90, taLeftJustify, postCode()},
                     {0, QStringLiteral("  住 所"), 365, 441, taLeftJustify, address(QStringLiteral(" "))},
                     {0, QStringLiteral("　ＴＥＬ"), 806, 100, taLeftJustify, field("TEL")},
                     {0, family ? QStringLiteral("  家族名") : QStringLiteral("  携帯電話"), 906, 94, taLeftJustify,
                      field(family ? "NAME_1" : "CARRY_TEL")}};
        break;
    case ListKind::SyaItiran1:
    case ListKind::SyaItiran2: {
        // Slots A to F follow the page the vehicle browser showed; the customer's slots are fixed.
        struct Slot {
            QString header;
            std::function<QString()> content;
        };
        // Every slot starts with its default header and empty content; each branch below replaces
        // only the slots it can fill.
        Slot a{QStringLiteral("　車両番号"), empty}, b{QStringLiteral("　車籍番号"), empty},
            c{QStringLiteral("　車体番号"), empty}, d{QStringLiteral("　登録年月日"), empty},
            e{QStringLiteral("　メーカー"), empty}, f{QStringLiteral("　車　名"), empty};
        auto vehicleSlots = [&] {
            // Fills slots d, e and f with the registration date in the short era format, the maker
            // and the vehicle name.
            t.requireFields({"TOUROKU_DATE", "MAKER", "SHAMEI"});
            d.content = date("TOUROKU_DATE", kShortEra);
            e.content = field("MAKER");
            f.content = field("SHAMEI");
        };
        t.requireFields({"ID", "NAME", "ADDRESS1", "ADDRESS2", "TEL"});
        // Kinds 1, 2 and 3 each have their own title, which replaces the caption-based one.
        if (kind == 1) {
            m_title = QStringLiteral("原付車籍一覧");
            t.requireFields({"SYARYOU_NO", "SYASEKI_NO", "SYATAI_NO"});
            a.content = field("SYARYOU_NO");
            b.content = field("SYASEKI_NO");
            c.content = field("SYATAI_NO");
            vehicleSlots();
        } else if (kind == 2) {
            m_title = QStringLiteral("自転車登録一覧");
            t.requireFields({"TOUROKU_NO", "SYATAI_NO"});
            a = {QStringLiteral("登録番号"), field("TOUROKU_NO")};
            // Kind 2 prints slot b with no header and no content.
            b = {QString(), empty};
            c.content = field("SYATAI_NO");
            vehicleSlots();
        } else if (kind == 3) {
            m_title = QStringLiteral("軽二輪・検付き車籍一覧");
            t.requireFields({"SYARYOU_NO", "SYAKEN_DATE", "SYATAI_NO"});
            a.content = field("SYARYOU_NO");
            b = {QStringLiteral("車検の有効期限"), date("SYAKEN_DATE", kLongEra)};
            c.content = field("SYATAI_NO");
            vehicleSlots();
        } else if (t.hasField(QStringLiteral("SHOUMEI_NO"))) {
            // Insurance policies.
            t.requireFields({"SYARYOU_NO", "HOKEN_START", "HOKEN_END", "CONT_DATE"});
            a = {QStringLiteral("証明書番号"), field("SHOUMEI_NO")};
            b = {QStringLiteral("車両番号"), field("SYARYOU_NO")};
            c = {QStringLiteral("保険期間(自)"), date("HOKEN_START", kShortEra)};
            d = {QStringLiteral("保険期間(至)"), date("HOKEN_END", kShortEra)};
            e = {QString(), empty};
            f = {QStringLiteral("契約日"), date("CONT_DATE", kCloseEra)};
        } else {
            // Any other selection: the vehicle numbers that the selection has.
            if (t.hasField(QStringLiteral("SYARYOU_NO")))
                a.content = field("SYARYOU_NO");
            else if (t.hasField(QStringLiteral("TOUROKU_NO")))
                a = {QStringLiteral("登録番号"), field("TOUROKU_NO")};
            if (t.hasField(QStringLiteral("SYASEKI_NO")))
                b.content = field("SYASEKI_NO");
            else if (t.hasField(QStringLiteral("SYAKEN_DATE")))
                b = {QStringLiteral("車検の有効期限"), date("SYAKEN_DATE", kShortEra)};
            if (t.hasField(QStringLiteral("SYATAI_NO")))
                c.content = field("SYATAI_NO");
            vehicleSlots();
        }
        const bool portrait = list == ListKind::SyaItiran1;
        auto col = [&](int line, const Slot &slot, int pLeft, int pWidth, int lLeft, int lWidth,
                       TLRAlignment alignment = taLeftJustify) {
            return portrait ? Column{line, slot.header, pLeft, pWidth, alignment, slot.content}
                            : Column{0, slot.header, lLeft, lWidth, alignment, slot.content};
        };
        m_columns = {number,
                     col(1, a, 35, 140, 35, 110),
                     col(1, b, 175, 140, 145, 110),
                     col(1, c, 315, 140, 255, 110),
                     col(1, d, 455, 125, 365, 110),
                     col(1, e, 580, 104, 475, 70),
                     col(2, f, 35, 110, 545, 80),
                     col(2, {portrait ? QStringLiteral("顧客ＩＤ") : QStringLiteral("ＩＤ"), field("ID")}, 145, 52, 625, 35,
                         portrait ? taRightJustify : taLeftJustify),
                     col(2, {QStringLiteral("　氏 名"), field("NAME")}, 197, 118, 660, 90),
                     col(2, {QStringLiteral("　住  所"), address(QString())}, 315, 265, 750, 191),
                     col(2, {QStringLiteral("　ＴＥＬ"), field("TEL")}, 580, 104, 941, 90)};
        break;
    }
    case ListKind::Rank: {
        // With COLOR present the columns are vehicle name and colour; without it they are maker
        // and vehicle name, and only then is MAKER required.
        const bool colour = t.hasField(QStringLiteral("COLOR"));
        t.requireFields({"SHAMEI", "DAISUU"});
        if (!colour)
            t.requireFields({"MAKER"});
        const QString five(5, QLatin1Char(' '));
        auto padded = [&](const char *name) {
            const int index = t.fieldIndex(QString::fromLatin1(name));
            return [&t, index, five] { return five + t.text(index); };
        };
        const int count = t.fieldIndex(QStringLiteral("DAISUU"));
        // The rank is the current record number plus two spaces, and the count gets ten trailing
        // spaces, so both right-justified values sit in from the cell's right edge.
        m_columns = {{0, QStringLiteral("順位"), 0, 60, taRightJustify, [&t] { return QString::number(t.currentRecord()) + QStringLiteral("  "); }},
                     {0, colour ? QStringLiteral("    車　名") : QStringLiteral("    メーカー"), 60, 220, taLeftJustify,
                      padded(colour ? "SHAMEI" : "MAKER")},
                     {0, colour ? QStringLiteral("    塗　色") : QStringLiteral("    車　　名"), 280, 220, taLeftJustify,
                      padded(colour ? "COLOR" : "SHAMEI")},
                     {0, QStringLiteral("    販売数 （台）"), 500, 184, taRightJustify,
                      [&t, count] { return t.text(count) + QString(10, QLatin1Char(' ')); }}};
        break;
    }
    }
}

void ItiranMForm::buildBands(const Design &d)
{
    TLightRep *rep = report();
    const int width = rep->contentRect().width();

    auto *titleBand = new TLRLayoutPanel(rep);
    titleBand->setObjectName(QStringLiteral("TitleBand"));
    titleBand->setBounds(0, 0, width, d.titleHeight);
    // The title takes the width minus 150, and the date takes the last 150. Both are 2 shorter
    // than the band, with a double bottom line.
    auto *titleItem = addItem(titleBand, {0, 0, width - 150, d.titleHeight - 2}, TLRFont(kGothic, 16, true, kNavy));
    titleItem->setObjectName(QStringLiteral("TitleItem"));
    titleItem->setAlignment(taCenter);
    titleItem->setLayout(tlBottom);
    titleItem->setLineBottom(lsDouble);
    auto *dateItem = addItem(titleBand, {width - 150, 0, 150, d.titleHeight - 2}, TLRFont(kGothic, 13));
    dateItem->setObjectName(QStringLiteral("DateItem"));
    dateItem->setAlignment(taRightJustify);
    dateItem->setLayout(tlBottom);
    dateItem->setLineBottom(lsDouble);
    // Sets today's date as yyyy/MM/dd and the current m_title each time the title band prints.
    titleBand->setBeforePrint([this, titleItem, dateItem](TCustomLRPanel *, const QRect &, int &) {
        dateItem->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
        titleItem->setText(m_title);
    });

    auto *grid = new TLRGridPanel(rep);
    grid->setObjectName(QStringLiteral("GridBand"));
    // The grid starts below the title and header and is rows × rowHeight tall. For KokyaItiran1 it
    // starts at 32 + 23 = 55 and is 40 × 23 = 920 tall.
    grid->setBounds(0, d.titleHeight + d.headerHeight, width, d.rows * d.rowHeight);
    grid->setRowCount(d.rows);

    auto *headerBand = new TLRLayoutPanel(rep);
    headerBand->setObjectName(QStringLiteral("HeaderBand"));
    headerBand->setBounds(0, d.titleHeight, width, d.headerHeight);

    const TLRFont data(kGothic, 13);
    const TLRFont number(kGothic, 12, false, d.navyNumber ? kNavy : QColor(Qt::black));
    const TLRFont header(kGothic, 13, true, Qt::blue);
    QList<TLRItem *> cells;
    for (const Column &c : m_columns) {
        const int half = d.headerHeight / 2;
        const QRect headerRect = c.line == 0   ? QRect(c.left, 0, c.width, d.headerHeight)
                                 : c.line == 1 ? QRect(c.left, 0, c.width, half)
                                               : QRect(c.left, half, c.width, d.headerHeight - half);
        TLRItem *h = addItem(headerBand, headerRect, header);
        h->setText(c.header);
        h->setColor(kSilver);
        h->setTransparent(false);
        h->setLayout(tlCenter);
        // The column at left 0, the number column, has a centred header; all others are
        // left-justified.
        h->setAlignment(c.left == 0 ? taCenter : taLeftJustify);
        h->setLines(lsSingle, lsSingle, lsSingle, lsSingle);
        m_headerItems.append(h);

        const QRect cellRect = c.line == 0   ? QRect(c.left, 0, c.width, d.rowHeight)
                               : c.line == 1 ? QRect(c.left, 0, c.width, d.line1Height)
                                             : QRect(c.left, d.line2Top, c.width, d.line2Height);
        TLRItem *cell = addItem(grid, cellRect, c.number ? number : data);
        cell->setAlignment(c.alignment);
        cell->setLayout(tlCenter);
        cell->setHMargin(d.cellMargin);
        cell->setLines(c.line == 2 ? lsHalf : d.recordLine, c.left == 0 ? lsSingle : lsNone, lsSingle, lsNone);
        cells.append(cell);
    }
    // The cells are captured by value in m_columns order, so index i of one matches index i of the
    // other. When the table is exhausted, the status LRStatus::LinesOnly is returned without
    // setting text.
    grid->setOnPrintPanel([this, cells](TLRGridPanel *, int, int, const QRect &, int &status) {
        if (m_table.eof()) {
            status = LRStatus::LinesOnly;
            return;
        }
        for (size_t i = 0; i < m_columns.size(); ++i)
            cells[qsizetype(i)]->setText(m_columns[i].number ? QString::number(m_table.currentRecord())
                                                             : m_columns[i].content());
        // One record per grid row; the table advances only after every column has been read.
        m_table.next();
    });

    auto *footerBand = new TLRLayoutPanel(rep);
    footerBand->setObjectName(QStringLiteral("FooterBand"));
    footerBand->setLRAlign(laClient);
    auto *pageItem = addItem(footerBand, {0, 4, width, 20}, TLRFont(kGothic, 13));
    pageItem->setObjectName(QStringLiteral("PageItem"));
    pageItem->setAlignment(taCenter);
    // The mask places the page number between dashes.
    pageItem->setDisplayMask(QStringLiteral("- ### -"));
    pageItem->setLineTop(lsDouble);
    footerBand->setBeforePrint([this, pageItem](TCustomLRPanel *, const QRect &, int &) {
        // Reads the report's page number each time the footer prints.
        pageItem->setText(QString::number(report()->pageNumber()));
    });
}
