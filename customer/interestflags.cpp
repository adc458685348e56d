/*
 * Reads and rewrites the shop's flag catalogue in the program's ini file, changes the matching
 * columns of the INFO table, and builds the SQL of the selection by flags. Catalogue::read and
 * write are the only code here that touches the ini sections. FlagColumns checks each new name
 * against the table's current columns and makes each schema change inside one transaction. It
 * rewrites the catalogue only after the commit, from the list of names it has just applied.
 * flagSelection turns the ticked flags into one statement for all or any of them, and
 * allCustomersStatement gives the plain customer list.
 */
#include "interestflags.h"

#include "database.h"
#include "errors.h"
#include "inifile.h"

namespace interest {

namespace {

const QString kHead = QStringLiteral("InfoField_0");
const QString kAddFailed = QStringLiteral("テーブルに項目の追加ができませんでした");
const QString kRenameFailed = QStringLiteral("テーブルに項目の変更ができませんでした");
const QString kDeleteFailed = QStringLiteral("テーブルに項目の削除ができませんでした");

// The section of flag k, e.g. 3 gives "InfoField_3"; section 0 is the head.
QString section(int k) { return QStringLiteral("InfoField_%1").arg(k); }

bool containsIgnoringCase(const QStringList &list, const QString &name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

} // namespace

const QString &brokenCatalogueMessage()
{
    static const QString text = QStringLiteral("VOVA.iniファイルが無いか、壊れています");
    return text;
}

// ------------------------------------------------------------------------------------------ catalogue

Catalogue::Catalogue(QString iniPath)
    : m_path(std::move(iniPath))
{
}

QList<ShopFlag> Catalogue::read() const
{
    const IniFile ini(m_path);
    // -1 marks a missing key, since a stored FieldCount is never negative; a count of 0 gives an
    // empty list.
    const int count = ini.readInteger(kHead, QStringLiteral("FieldCount"), -1);
    if (count < 0)
        throw AppError(brokenCatalogueMessage());
    QList<ShopFlag> flags;
    const QString error = QStringLiteral("Error");
    // With more than nine in the file only 1 ... 9 are read. A missing Caption or DataField reads
    // as "Error" and a missing Top as -1, so a gap shows up in the window instead of failing the
    // read.
    for (int k = 1; k <= std::min(count, kMaxShopFlags); ++k) {
        flags.append({ini.readString(section(k), QStringLiteral("Caption"), error),
                      ini.readString(section(k), QStringLiteral("DataField"), error),
                      ini.readInteger(section(k), QStringLiteral("Top"), -1)});
    }
    return flags;
}

int Catalogue::baseTop() const
{
    return IniFile(m_path).readInteger(kHead, QStringLiteral("Top"), -1);
}

void Catalogue::write(const QStringList &names) const
{
    IniFile ini(m_path);
    // The head's Top and the old count are read before the batch, which is then written in one
    // apply at the end.
    const int base = ini.readInteger(kHead, QStringLiteral("Top"), -1);
    const int old = ini.readInteger(kHead, QStringLiteral("FieldCount"), 0);
    IniFile::Batch batch;
    batch.writeInteger(kHead, QStringLiteral("FieldCount"), int(names.size()));
    for (int k = 1; k <= names.size(); ++k) {
        const QString name = names.at(k - 1);
        batch.eraseSection(section(k)); // no stale keys of a former flag k
        batch.writeInteger(section(k), QStringLiteral("Top"), base + kRowStep * k);
        batch.writeString(section(k), QStringLiteral("Name"), QStringLiteral("DBCheckBox_%1").arg(k));
        batch.writeString(section(k), QStringLiteral("Caption"), name);
        batch.writeInteger(section(k), QStringLiteral("Tag"), k);
        batch.writeString(section(k), QStringLiteral("DataField"), name);
    }
    // Erases from n + 1 up to the larger of the old count and nine: e.g. old count 5, names {"A",
    // "B"} and base 40 give FieldCount 2, section 1 with Top 64, section 2 with Top 88, and
    // sections 3 ... 9 erased.
    for (int k = int(names.size()) + 1; k <= std::max(old, kMaxShopFlags); ++k)
        batch.eraseSection(section(k));
    ini.apply(batch);
}

// --------------------------------------------------------------------------------------- the columns

QString columnName(const QString &name)
{
    // E.g. "8%off" becomes "[8%off]"; checkName keeps "]" out of names, so the bracket cannot
    // close early.
    return u'[' + name + u']';
}

FlagColumns::FlagColumns(db::Database &database, Catalogue catalogue)
    : m_database(database)
    , m_catalogue(std::move(catalogue))
{
}

QStringList FlagColumns::columns() const
{
    QStringList names;
    // One row per column; the count tells how many.
    const int count = m_database.selectValue(QStringLiteral("SELECT count(*) FROM pragma_table_info('INFO')")).toInt();
    for (int i = 0; i < count; ++i) {
        names.append(m_database
                         .selectValue(QStringLiteral("SELECT name FROM pragma_table_info('INFO') WHERE cid = :C"),
                                      {{QStringLiteral("C"), i}})
                         .toString());
    }
    return names;
}

void FlagColumns::checkName(const QString &name, const QStringList &taken, const QString &failure)
{
    // Empty names and leading or trailing blanks are refused first. The length test counts UTF-16
    // units, so "通勤 用" counts 4 and passes.
    if (name.isEmpty() || name.trimmed() != name)
        throw AppError(failure + QStringLiteral("\n項目名の前後に空白は使えません"));
    if (name.size() > kMaxNameLength)
        throw AppError(failure + QStringLiteral("\n文字数は８字以内にしてください。"));
    // "]" would end the quoted name; the row id's names would hide the rows' identity.
    if (name.contains(u']') || name.contains(u'\n'))
        throw AppError(failure + QStringLiteral("\n項目名に使えない文字があります"));
    static const QStringList reserved = {QStringLiteral("rowid"), QStringLiteral("oid"), QStringLiteral("_rowid_")};
    // The row id names are refused like taken columns, with the same message.
    if (containsIgnoringCase(taken, name) || containsIgnoringCase(reserved, name))
        throw AppError(failure + QStringLiteral("\n同じ名前の項目があります: ") + name);
}

void FlagColumns::addColumn(const QString &name)
{
    const QString column = columnName(name);
    // A column added this way holds NULL in existing rows; add() sets them to 'N' in the same
    // transaction.
    m_database.execute(QStringLiteral("ALTER TABLE \"Info.DB\" ADD %1 CHAR(1)").arg(column));
    // The index takes the column's own bracketed name, e.g. an index [Nenga] on column [Nenga].
    m_database.execute(QStringLiteral("CREATE INDEX %1 ON \"Info.DB\" (%1)").arg(column));
}

void FlagColumns::add(const QString &name)
{
    const QList<ShopFlag> flags = m_catalogue.read();
    // The count is checked before the name, so a tenth flag is refused whatever it is called.
    if (flags.size() >= kMaxShopFlags)
        throw AppError(QStringLiteral("項目の追加はできません"));
    checkName(name, columns(), kAddFailed);
    m_database.releaseStatements();
    try {
        db::Database::Transaction transaction(m_database);
        addColumn(name);
        m_database.execute(QStringLiteral("UPDATE \"Info.DB\" SET %1='N'").arg(columnName(name)));
        transaction.commit();
    } catch (const AppError &error) {
        // The database's message follows the failure line, so the user sees which change failed
        // and why.
        throw AppError(kAddFailed + u'\n' + error.message());
    }
    // The new catalogue is the old data fields plus the new name, so the new flag becomes the last
    // one.
    QStringList names;
    for (const ShopFlag &flag : flags)
        names.append(flag.dataField);
    names.append(name);
    m_catalogue.write(names);
}

void FlagColumns::apply(const QList<Entry> &entries)
{
    const QList<ShopFlag> flags = m_catalogue.read();
    QStringList kept;
    bool renamed = false;
    for (const Entry &entry : entries) {
        kept.append(entry.field);
        // A flag counts as renamed when its new name differs from its current column; one rename
        // makes the whole failure message the rename one.
        renamed = renamed || entry.name != entry.field;
    }
    QStringList dropped;
    // Only catalogue columns missing from the dialog's list are dropped; INFO's other columns,
    // such as the fixed flags, are never touched here.
    for (const ShopFlag &flag : flags) {
        if (!kept.contains(flag.dataField))
            dropped.append(flag.dataField);
    }
    const QString failure = renamed ? kRenameFailed : kDeleteFailed;

    // A new name may not equal a column that stays (the dropped ones go first), nor another new name.
    QStringList taken = columns();
    // Dropped columns leave `taken`, so a new name may reuse one. The renamed flag's own old
    // column stays in it, so renaming "C" to "c" is refused.
    for (const QString &field : std::as_const(dropped))
        taken.removeAll(field);
    for (const Entry &entry : entries) {
        if (entry.name == entry.field)
            continue;
        checkName(entry.name, taken, kRenameFailed);
        // Each accepted new name joins `taken`, so two entries renamed to the same name fail at
        // the second.
        taken.append(entry.name);
    }

    m_database.releaseStatements();
    try {
        db::Database::Transaction transaction(m_database);
        // Drops run before the renames, which lets a rename take a dropped column's name. E.g.
        // catalogue A, B, C with entries {A→A}, {C→D}: B is dropped, D is added with its index,
        // C's values are copied into D, C is dropped, and the catalogue becomes A, D.
        for (const QString &field : std::as_const(dropped))
            m_database.execute(QStringLiteral("ALTER TABLE \"Info.DB\" DROP %1").arg(columnName(field)));
        for (const Entry &entry : entries) {
            if (entry.name == entry.field)
                continue;
            addColumn(entry.name);
            m_database.execute(QStringLiteral("UPDATE \"Info.DB\" SET %1 = %2")
                                   .arg(columnName(entry.name), columnName(entry.field)));
            m_database.execute(QStringLiteral("ALTER TABLE \"Info.DB\" DROP %1").arg(columnName(entry.field)));
        }
        transaction.commit();
    } catch (const AppError &error) {
        throw AppError(failure + u'\n' + error.message());
    }
    // The catalogue takes the new names in the dialog's order, so removed flags leave no gap and
    // the rest move up.
    QStringList names;
    for (const Entry &entry : entries)
        names.append(entry.name);
    m_catalogue.write(names);
}

// -------------------------------------------------------------------------------- the flag selection

const QList<TickedFlag> &fixedFlags()
{
    // The order matches the window's checkboxes: three groups of three, then Nenga. Every title
    // but the first starts with a space because flagSelection joins the titles directly.
    static const QList<TickedFlag> flags = {
        {QStringLiteral("BB_Syumi"), QStringLiteral("検付きバイクを趣味で乗る")},
        {QStringLiteral("BB_Work"), QStringLiteral(" 検付きバイクを通勤・仕事で乗る")},
        {QStringLiteral("BB_Family"), QStringLiteral(" 検付きバイクを家族が乗る")},
        {QStringLiteral("SB_Syumi"), QStringLiteral(" バイクを趣味で乗る")},
        {QStringLiteral("SB_Work"), QStringLiteral(" バイクを通勤・仕事で乗る")},
        {QStringLiteral("SB_Family"), QStringLiteral(" バイクを家族が乗る")},
        {QStringLiteral("BY_Syumi"), QStringLiteral(" 自転車を趣味で乗る")},
        {QStringLiteral("BY_Work"), QStringLiteral(" 自転車を通勤・仕事で乗る")},
        {QStringLiteral("BY_Family"), QStringLiteral(" 自転車を家族が乗る")},
        {QStringLiteral("Nenga"), QStringLiteral(" 年賀・暑中")},
    };
    return flags;
}

FlagSelection flagSelection(const QList<TickedFlag> &ticked, bool all)
{
    if (ticked.isEmpty())
        throw AppError(QStringLiteral("選択したい項目をチェックしてから実行してください"));
    FlagSelection result;
    QStringList conditions;
    for (const TickedFlag &flag : ticked) {
        result.title += flag.title;
        // E.g. BB_Syumi gives "(I.[BB_Syumi] = 'Y')".
        conditions.append(QStringLiteral("(I.%1 = 'Y')").arg(columnName(flag.column)));
    }
    // With any, the INFO rows that match one condition are grouped by ID inside an IN subquery, so
    // each customer is listed once however many flags match.
    const QString head = QStringLiteral("SELECT K.ID, K.NAME, K.KANA, K.BIRTHDAY, K.POST_CODE,K.ADDRESS1, K.ADDRESS2, "
                                        "K.TEL,FAX, K.CARRY_TEL FROM KOKYAKU K");
    // With all, a join on ID needs every ticked column to be 'Y'. E.g. BB_Syumi and Nenga give
    // "... FROM KOKYAKU K, INFO I WHERE (I.ID=K.ID) AND (I.[BB_Syumi] = 'Y') AND (I.[Nenga] =
    // 'Y')" and the title "検付きバイクを趣味で乗る 年賀・暑中".
    if (all)
        result.sql = head + QStringLiteral(", INFO I WHERE (I.ID=K.ID) AND ") + conditions.join(QStringLiteral(" AND "));
    else
        result.sql = head + QStringLiteral(" WHERE K.ID IN (SELECT I.ID FROM INFO I WHERE ")
                     + conditions.join(QStringLiteral(" OR ")) + QStringLiteral(" GROUP BY I.ID)");
    return result;
}

QStringList allCustomersStatement()
{
    // The statement comes as three lines, and the list is handed to the query as it is.
    return {QStringLiteral("SELECT ID, NAME, KANA, BIRTHDAY, POST_CODE, ADDRESS1, ADDRESS2,"),
            QStringLiteral(" TEL, FAX, CARRY_TEL, COMPANY, COMP_POST_CODE, COMPANY_TEL,"),
            QStringLiteral(" RGIST_DATE  FROM KOKYAKU")};
}

} // namespace interest
