/*
 * Exercises ItiranMForm, the ruled lists of customers, vehicles, insurance policies and sales
 * ranking, over a print table built from record(). Each test fills the table with makePrintTable,
 * opens a PrintTable over it, and constructs the form from a ListKind, a kind number and a
 * caption. It then checks rows per page, the title, column headers or the printed PDF text.
 * ListDates checks the era formatting of ItiranMForm::eraDate, and a missing column must make the
 * constructor throw AppError.
 */
#include "quillettest.h"

#include "listforms.h"
#include "printtable.h"
#include "reportfixtures.h"

#include <QDate>

namespace {

// Fields are in the order record() fills them, so a test that renames one entry keeps the values
// in place.
const QStringList kFields{"ID", "NAME", "KANA", "POST_CODE", "ADDRESS1", "ADDRESS2", "TEL", "CARRY_TEL", "SYARYOU_NO",
                          "SYASEKI_NO", "SYATAI_NO", "TOUROKU_DATE", "MAKER", "SHAMEI", "DAISUU"};

QVariantList record(int i)
{
    // Names are zero-padded to four digits so that 名前0002 never matches inside 名前0020, which keeps
    // the page-boundary checks exact. Record 2 has no TOUROKU_DATE, and DAISUU falls as i grows.
    return {i, QStringLiteral("名前%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("ナマエ"), QStringLiteral("430-0001"),
            QStringLiteral("浜松市"), QStringLiteral("中区"), QStringLiteral("053-000-0000"), QStringLiteral("090"),
            QStringLiteral("浜松あ%1").arg(i), QStringLiteral("S%1").arg(i), QStringLiteral("T%1").arg(i),
            i == 2 ? QVariant() : QVariant(QStringLiteral("2000-03-04")), QStringLiteral("ホンダ"), QStringLiteral("カブ"), 100 - i};
}

} // namespace

class ListsTest : public QuilletTest {
protected:
    // change, when given, edits each row after record() builds it, for example to append a value
    // or replace the whole row.
    void records(int n, QStringList fields = kFields, const std::function<void(QVariantList &)> &change = {})
    {
        QList<QVariantList> rows;
        for (int i = 1; i <= n; ++i) {
            QVariantList r = record(i);
            if (change)
                change(r);
            rows.append(r);
        }
        makePrintTable(fields, rows);
    }
};

TEST(ListDates, EraFormatsAndEmptyDates)
{
    // Judging by the cases, g gives one era character, gg the full era name, e the year within the
    // era, and quoted text is literal.
    const QString shortEra = QStringLiteral("g e\"年\"m\"月\"d\"日\"");
    const struct {
        QVariant stored;
        QString pattern;
        const char16_t *shown;
    } cases[] = {
        {QStringLiteral("2000-03-04"), shortEra, u"平 12年3月4日"},
        {QStringLiteral("2000-03-04"), QStringLiteral("gg e\"年\"m\"月\"d\"日\""), u"平成 12年3月4日"},
        {QStringLiteral("2023-04-01"), QStringLiteral("ge\"年\"m\"月\"d\"日\""), u"令5年4月1日"},
        {QVariant(), shortEra, u""},
        {QStringLiteral(""), shortEra, u""},
        {QStringLiteral("1899-12-30"), shortEra, u""},
    };
    // Null, empty and 1899-12-30 stored values all format to an empty string.
    for (const auto &c : cases)
        EXPECT_EQ(ItiranMForm::eraDate(c.stored, c.pattern), QString::fromUtf16(c.shown)) << c.stored.toString().toStdString();
}

TEST_F(ListsTest, RowsPerPageTitleDateAndFooter)
{
    const struct {
        ListKind list;
        int kind;
        const char16_t *caption;
        const char16_t *title;
        int rows;
    } cases[] = {
        {ListKind::KokyaItiran1, 0, u"顧客情報", u"顧客情報一覧", 40},
        {ListKind::KokyaItiran2, 0, u"顧客情報", u"顧客情報一覧", 20},
        {ListKind::KokyaItiran3, 0, u"顧客情報", u"顧客情報一覧", 25},
        {ListKind::SyaItiran1, 1, u"  原付登録  ", u"原付車籍一覧", 20},
        {ListKind::SyaItiran2, 3, u"軽二輪・自動二輪登録カード", u"軽二輪・検付き車籍一覧", 25},
        {ListKind::Rank, 5, u"販売台数ランキング", u"販売台数ランキング一覧", 40},
    };
    // today is taken before printing, so a run that crosses midnight would fail the date check.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    for (const auto &c : cases) {
        QStringList fields = kFields;
        // Kind 3 expects SYAKEN_DATE in place of SYASEKI_NO. Its values stay in the same column.
        if (c.kind == 3)
            fields[fields.indexOf("SYASEKI_NO")] = QStringLiteral("SYAKEN_DATE");
        // One record more than fits a page, so exactly two pages print: page 1 ends with record
        // rows, and page 2 starts with the next one.
        records(c.rows + 1, fields);
        PrintTable table(QStringLiteral("Vova"));
        ItiranMForm form(c.list, table, c.kind, QString::fromUtf16(c.caption));
        SCOPED_TRACE(form.objectName().toStdString());
        EXPECT_EQ(form.rowsPerPage(), c.rows);
        EXPECT_EQ(form.title(), QString::fromUtf16(c.title));
        const QString pdf = pdfPath(form.objectName());
        {
            PdfPrinterScope scope(pdf);
            form.printAll();
        }
        keep(pdf);
        ASSERT_EQ(pdfPageCount(pdf), 2);
        const QString first = pdfPageText(pdf, 1), second = pdfPageText(pdf, 2);
        const QString last = QStringLiteral("名前%1").arg(c.rows, 4, 10, QLatin1Char('0'));
        const QString next = QStringLiteral("名前%1").arg(c.rows + 1, 4, 10, QLatin1Char('0'));
        if (c.list != ListKind::Rank) {
            EXPECT_TRUE(first.contains(last));
            EXPECT_FALSE(first.contains(next));
            EXPECT_TRUE(second.contains(next));
        }
        EXPECT_TRUE(first.contains(QString::fromUtf16(c.title))) << first.toStdString();
        EXPECT_TRUE(first.contains(today));
        // Page numbers print as - n - on each page.
        EXPECT_TRUE(first.contains(QStringLiteral("- 1 -")));
        EXPECT_TRUE(second.contains(QStringLiteral("- 2 -")));
        // The record number of the first row of page 2.
        EXPECT_TRUE(second.contains(QString::number(c.rows + 1))) << second.toStdString();
    }
}

TEST_F(ListsTest, ColumnsFollowTheSelection)
{
    // A family selection: the family member's name in the last column.
    records(1, kFields + QStringList{"NAME_1"}, [](QVariantList &r) { r.append(QStringLiteral("家族名前")); });
    {
        PrintTable table(QStringLiteral("Vova"));
        ItiranMForm two(ListKind::KokyaItiran2, table, 0, QStringLiteral("顧客"));
        // The family column's header sits at index 4 in KokyaItiran2 and at index 6 in
        // KokyaItiran3.
        EXPECT_EQ(two.headers()[4], "  家族名");
        ItiranMForm wide(ListKind::KokyaItiran3, table, 0, QStringLiteral("顧客"));
        EXPECT_EQ(wide.headers()[6], "  家族名");
        const QString pdf = pdfPath(QStringLiteral("family"));
        {
            PdfPrinterScope scope(pdf);
            wide.printAll();
        }
        EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("家族名前")));
    }
    // A bicycle page: the registration number, no vehicle register; the address runs together.
    records(2, kFields + QStringList{"TOUROKU_NO"}, [](QVariantList &r) { r.append(QStringLiteral("自123")); });
    {
        PrintTable table(QStringLiteral("Vova"));
        ItiranMForm bicycles(ListKind::SyaItiran1, table, 2, QStringLiteral(" 自転車登録 "));
        // For kind 2, headers 1 to 3 are the registration number, an empty header, then the body
        // number.
        EXPECT_EQ(bicycles.headers().mid(1, 3), (QStringList{"登録番号", "", "　車体番号"}));
        const QString pdf = pdfPath(QStringLiteral("bicycles"));
        {
            PdfPrinterScope scope(pdf);
            bicycles.printAll();
        }
        const QString text = pdfPageText(pdf, 1);
        EXPECT_TRUE(text.contains(QStringLiteral("自123")));
        EXPECT_TRUE(text.contains(QStringLiteral("浜松市中区")));
        // TOUROKU_DATE 2000-03-04 prints in the short era form, with a space.
        EXPECT_TRUE(text.contains(QStringLiteral("平 12年3月4日")));
        // The header "登録年月日" and record 1's date: record 2 has no registration date.
        EXPECT_EQ(text.count(QStringLiteral("年")), 2);
    }
    // Insurance policies.
    records(1, {"ID", "NAME", "ADDRESS1", "ADDRESS2", "TEL", "SHOUMEI_NO", "SYARYOU_NO", "HOKEN_START", "HOKEN_END", "CONT_DATE"},
            [](QVariantList &r) {
                // The callback replaces the whole record to match this field list.
                r = {1, "名前", "浜松市", "中区", "053", "C-1", "浜松あ1", "2023-04-01", "2025-04-01", "2023-03-20"};
            });
    {
        PrintTable table(QStringLiteral("Vova"));
        ItiranMForm policies(ListKind::SyaItiran2, table, 4, QStringLiteral("保険"));
        EXPECT_EQ(policies.title(), "保険一覧");
        EXPECT_EQ(policies.headers().mid(1, 6),
                  (QStringList{"証明書番号", "車両番号", "保険期間(自)", "保険期間(至)", "", "契約日"}));
        const QString pdf = pdfPath(QStringLiteral("policies"));
        {
            PdfPrinterScope scope(pdf);
            policies.printAll();
        }
        const QString text = pdfPageText(pdf, 1);
        // Both dates fall in the same era, but HOKEN_START prints with a space after the era
        // character and CONT_DATE without one, so these columns use different patterns.
        EXPECT_TRUE(text.contains(QStringLiteral("令 5年4月1日"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("令5年3月20日")));
    }
    // A ranking by colour.
    records(1, {"MAKER", "SHAMEI", "COLOR", "DAISUU"}, [](QVariantList &r) { r = {"ホンダ", "カブ", "赤", 12}; });
    {
        PrintTable table(QStringLiteral("Vova"));
        ItiranMForm ranking(ListKind::Rank, table, 5, QStringLiteral("ランキング"));
        // The ranking headers keep their padding spaces exactly.
        EXPECT_EQ(ranking.headers(), (QStringList{"順位", "    車　名", "    塗　色", "    販売数 （台）"}));
    }
}

TEST_F(ListsTest, AMissingFieldOpensNoList)
{
    records(1, {"ID", "NAME", "POST_CODE", "ADDRESS1", "ADDRESS2"});
    PrintTable table(QStringLiteral("Vova"));
    try {
        // KANA is also absent here, yet the error names TEL.
        ItiranMForm form(ListKind::KokyaItiran1, table, 0, QString());
        FAIL() << "opened";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "Print.DB の項目 'TEL' が見つかりません");
    }
}
