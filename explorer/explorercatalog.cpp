/*
 * Holds the explorer's catalogue as code: the tree nodes in one static list, and for each table
 * its grid columns, its lookup columns, its numbering field, plus the owner panel text. Each
 * per-table function first normalises the name with norm(), so any case, surrounding blanks or a
 * ".DB" suffix pick the same entry. An unknown table gets an empty result. Only INFO's extra
 * column titles and the owner lines are read at call time, from the program's INI file and from
 * OwnerData.
 */
#include "explorercatalog.h"

#include "home.h"
#include "inifile.h"
#include "ownerdata.h"


namespace explorer {

namespace {

// Turns UTF-8 literal pairs of field name and title into columns, keeping their order; lookup
// stays false.
QList<Column> titled(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    QList<Column> columns;
    for (const auto &[field, title] : pairs)
        columns.append({QString::fromUtf8(field), QString::fromUtf8(title)});
    return columns;
}

QString norm(const QString &tableName)
{
    QString name = tableName.trimmed().toUpper();
    // Upper-casing comes first, so "Kazoku.db" gives "KAZOKU"; only one suffix is removed.
    if (name.endsWith(QLatin1String(".DB")))
        name.chop(3);
    return name;
}

} // namespace

const QList<Node> &nodes()
{
    // Built once, on the first call. Each parent index points to an earlier entry, which the
    // form's tree building relies on when it fetches the parent item by position.
    static const QList<Node> list = {
        {QStringLiteral("顧客管理システム"), -1, {}},
        {QStringLiteral("顧客入力"), 0, QStringLiteral("KOKYAKU.DB")},
        {QStringLiteral("家族情報"), 1, QStringLiteral("Kazoku.db")},
        {QStringLiteral("情報"), 1, QStringLiteral("INFO.DB")},
        {QStringLiteral("車両メ－カ－"), 0, QStringLiteral("MAKER.DB")},
        {QStringLiteral("原付車籍カード"), 4, QStringLiteral("VOVA.db")},
        {QStringLiteral("自転車籍カード"), 4, QStringLiteral("BICYCLE.DB")},
        {QStringLiteral("検付バイク車籍カード"), 4, QStringLiteral("BIGBIKE.db")},
        {QStringLiteral("保険会社"), 0, QStringLiteral("HOKEN_CONP.DB")},
        {QStringLiteral("自賠責保険"), 8, QStringLiteral("HOKEN.DB")},
        {QStringLiteral("期限切れ自賠責保険"), 8, QStringLiteral("DELHOKEN.DB")},
    };
    return list;
}

QString infoFlagCaption(int number)
{
    // The INI file is opened afresh on each call, so each INFO grid set-up reads the current
    // captions.
    const IniFile ini(home::programIniPath());
    return ini.readString(QStringLiteral("InfoField_%1").arg(number), QStringLiteral("Caption"), QStringLiteral("Error"));
}

QList<Column> columnsFor(const QString &tableName, const QStringList &infoFields)
{
    const QString table = norm(tableName);
    if (table == QLatin1String("KOKYAKU"))
        return titled({{"ID", "顧客ｺｰﾄﾞ"}, {"NAME", "氏名"}, {"KANA", "フリガナ"}, {"BIRTHDAY", "誕生日"},
                       {"POST_CODE", "〒"}, {"ADDRESS1", "住所1"}, {"ADDRESS2", "住所2"}, {"TEL", "TEL"},
                       {"FAX", "FAX"}, {"CARRY_TEL", "携帯電話"}, {"COMPANY", "勤務先"},
                       {"COMP_POST_CODE", "勤務先〒"}, {"COMPANY_ADDRESS", "勤務先住所"},
                       {"COMPANY_TEL", "勤務先TEL"}, {"RGIST_DATE", "記載日"}, {"MEMO", "メモ"}});
    if (table == QLatin1String("KAZOKU"))
        return titled({{"ID", "顧客ｺｰﾄﾞ"}, {"KAZOKU_NO", "家族ID"}, {"NAME", "名前"}, {"KANA", "フリガナ"},
                       {"BIRTHDAY", "誕生日"}, {"ZOKUGARA", "続柄"}, {"MEMO", "メモ"}});
    if (table == QLatin1String("INFO")) {
        // Titles for the first eleven INFO fields, matched to infoFields by position, not by name.
        static const QStringList fixedTitles = {
            QStringLiteral("顧客ｺｰﾄﾞ"), QStringLiteral("検付Bike-趣味"), QStringLiteral("検付Bike-仕事"),
            QStringLiteral("検付Bike-家族"), QStringLiteral("原付-趣味"), QStringLiteral("原付-仕事"),
            QStringLiteral("原付-家族"), QStringLiteral("自転車-趣味"), QStringLiteral("自転車-仕事"),
            QStringLiteral("自転車-家族"), QStringLiteral("年賀・暑中")};
        QList<Column> columns;
        for (int i = 0; i < infoFields.size(); ++i) {
            // Position 11 (the twelfth field) asks for caption 1, position 12 for caption 2, and
            // so on.
            const QString title = i < fixedTitles.size() ? fixedTitles.at(i) : infoFlagCaption(i - int(fixedTitles.size()) + 1);
            columns.append({infoFields.at(i), title});
        }
        return columns;
    }
    if (table == QLatin1String("MAKER"))
        return titled({{"M_CODE", "ﾒｰｶｰｺｰﾄﾞ"}, {"MAKER", "ﾒｰｶｰ"}, {"AGN_GOODS", "商品分類"},
                       {"AGENT", "代理店・営業所"}, {"AGN_CHARGE", "担当者"}, {"M_POST_CODE", "郵便番号"},
                       {"AGN_ADDRESS", "住所"}, {"AGN_TEL", "TEL"}, {"AGN_FAX", "FAX"}, {"MEMO", "メモ"}});
    if (table == QLatin1String("VOVA"))
        return titled({{"SYARYOU_NO", "車両番号"}, {"SYASEKI_NO", "車籍番号"}, {"SYATAI_NO", "車体番号"},
                       {"ID", "顧客ｺｰﾄﾞ"}, {"TOUROKU_DATE", "登録年月日"}, {"MAKER", "メーカー名"},
                       {"SHAMEI", "車名"}, {"COLOR", "塗色"}, {"SYASYUBETU", "車種別"}, {"SINKOSYA", "新古車"},
                       {"HAISYA_DATE", "廃車年月日"}});
    if (table == QLatin1String("BICYCLE"))
        return titled({{"TOUROKU_NO", "登録番号"}, {"SYATAI_NO", "車体番号"}, {"ID", "顧客ｺｰﾄﾞ"},
                       {"TOUROKU_DATE", "登録年月日"}, {"MAKER", "メーカー名"}, {"SHAMEI", "車名"},
                       {"COLOR", "塗色"}, {"SYASHUBETU", "車種別"}, {"SIZE", "サイズ"}});
    if (table == QLatin1String("BIGBIKE"))
        return titled({{"SYARYOU_NO", "車両番号"}, {"SYATAI_NO", "車台番号"}, {"ID", "顧客ｺｰﾄﾞ"},
                       {"TOUROKU_DATE", "登録年月日"}, {"START_YEAR_MON", "初度登録年月"}, {"MAKER", "メーカー名"},
                       {"SHAMEI", "車名"}, {"SYAKEN_DATE", "車検有効期限"}, {"HAISYA_DATE", "廃車年月日"},
                       {"E_KEISIKI", "原動機の形式"}});
    if (table == QLatin1String("HOKEN_CONP"))
        return titled({{"HC_CODE", "保険会社ｺｰﾄﾞ"}, {"H_CONPANY", "保険会社名"}, {"H_AGENT", "代理店・営業所"},
                       {"AGN_CHAGE", "担当者"}, {"AGN_POST_CODE", "郵便番号"}, {"AGN_ADDRESS", "住所"},
                       {"AGN_TEL", "TEL"}, {"AGN_FAX", "FAX"}});
    // HOKEN and DELHOKEN share these eight columns; HOKEN adds two lookup columns, marked by true
    // in the third member.
    const QList<Column> policy = titled({{"SHOUMEI_NO", "証明書番号"}, {"SYARYOU_NO", "車両番号"},
                                         {"SYATAI_NO", "車体番号"}, {"ID", "顧客ｺｰﾄﾞ"}, {"HC_CODE", "保険会社ｺｰﾄﾞ"},
                                         {"HOKEN_START", "保険（自）"}, {"HOKEN_END", "保険（至）"},
                                         {"CONT_DATE", "契約日"}});
    if (table == QLatin1String("HOKEN"))
        return policy + QList<Column>{{QStringLiteral("NAME"), QStringLiteral("契約者"), true},
                                      {QStringLiteral("H_CONPANY"), QStringLiteral("保険会社名"), true}};
    if (table == QLatin1String("DELHOKEN"))
        return policy;
    // Any other table, the root's empty name included, has no columns, so its grid gets none.
    return {};
}

QList<LookupColumn> lookupsFor(const QString &tableName)
{
    // Only HOKEN has lookups: NAME taken from KOKYAKU by ID (size 32, read-only) and H_CONPANY
    // taken from HOKEN_CONP by HC_CODE (size 30, editable).
    if (norm(tableName) != QLatin1String("HOKEN"))
        return {};
    return {{QStringLiteral("NAME"), QStringLiteral("ID"), QStringLiteral("KOKYAKU.DB"), QStringLiteral("ID"),
             QStringLiteral("NAME"), 32, true},
            {QStringLiteral("H_CONPANY"), QStringLiteral("HC_CODE"), QStringLiteral("HOKEN_CONP.DB"),
             QStringLiteral("HC_CODE"), QStringLiteral("H_CONPANY"), 30, false}};
}

Numbering numberingFor(const QString &tableName)
{
    const QString table = norm(tableName);
    // The second member is the table name as written into the form's max() query.
    if (table == QLatin1String("KOKYAKU"))
        return {QStringLiteral("ID"), QStringLiteral("Kokyaku")};
    if (table == QLatin1String("MAKER"))
        return {QStringLiteral("M_CODE"), QStringLiteral("MAKER")};
    if (table == QLatin1String("HOKEN_CONP"))
        return {QStringLiteral("HC_CODE"), QStringLiteral("Hoken_Conp")};
    return {};
}

QStringList ownerDataLines()
{
    const OwnerData shop = OwnerData::read();
    QStringList lines = {QStringLiteral("登録内容"), QString()};
    // Each entry of OwnerData::values() names a member through a pointer to member, read here from
    // the one instance just loaded.
    for (const OwnerData::Value &value : OwnerData::values())
        lines.append(shop.*value.member);
    return lines;
}

} // namespace explorer
