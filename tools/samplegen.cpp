/*
 * Fills a new shop database with invented but plausible records: lookup tables of relationships,
 * makers and insurers first, then customers with their families, vehicles, insurance policies and
 * mailing flags. generate chooses the address pool, opens the database through
 * shopdata::buildDatabaseFolder and hands it to a Writer, whose run drives every insert. All
 * randomness comes from one Random seeded from Options and drawn in a fixed order, so the same
 * seed, day and customer count give the same rows. Adding, removing or reordering any draw shifts
 * every record written after it. Keys that must not repeat are tracked in one set for the whole
 * run.
 */
#include "samplegen.h"

#include "cp932.h"
#include "database.h"

#include <QSet>
#include <QVariantMap>

namespace sample {

namespace {

// splitmix64: the same sequence on every platform and compiler, unlike the standard distributions.
class Random {
public:
    // The whole generator state is this one number, so two generators with the same seed return
    // the same sequence.
    explicit Random(quint64 seed) : m_state(seed) {}
    // Each call advances the state by a fixed step and scrambles the result with shifts and
    // multiplications; quint64 arithmetic wraps around, so overflow is part of the method rather
    // than an error.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Returns 0 to n-1 by taking the draw modulo n; for n of zero or less it returns 0 without
    // consuming a draw, which leaves the sequence unchanged.
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // Both ends are included: between(1, 12) is 1 + below(12), so 1 to 12.
    int between(int low, int high) { return low + below(high - low + 1); } // inclusive
    // True for percent of the 100 equally likely values of below(100): chance(65) is true when the
    // draw is 0 to 64, so chance(0) is never true and chance(100) always is.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty; the index comes from below(size).
    template <typename T>
    const T &pick(const QList<T> &list) { return list.at(below(int(list.size()))); }

private:
    quint64 m_state;
};

// A given or family name with its reading; readings are joined and turned into half-width kana for
// the KANA columns.
struct Name {
    QString kanji;
    QString reading; // full-width katakana
};

const QList<Name> &familyNames()
{
    static const QList<Name> names = {
        {"鈴木", "スズキ"}, {"佐藤", "サトウ"}, {"高橋", "タカハシ"}, {"田中", "タナカ"}, {"伊藤", "イトウ"},
        {"渡辺", "ワタナベ"}, {"山本", "ヤマモト"}, {"中村", "ナカムラ"}, {"小林", "コバヤシ"}, {"加藤", "カトウ"},
        {"山田", "ヤマダ"}, {"太田", "オオタ"}, {"松下", "マツシタ"}, {"杉山", "スギヤマ"}, {"望月", "モチヅキ"},
        {"村松", "ムラマツ"}, {"袴田", "ハカマタ"}, {"河合", "カワイ"}, {"竹内", "タケウチ"}, {"石川", "イシカワ"},
        {"内山", "ウチヤマ"}, {"野口", "ノグチ"}, {"大石", "オオイシ"}, {"増田", "マスダ"}, {"平野", "ヒラノ"},
        {"寺田", "テラダ"}, {"夏目", "ナツメ"}, {"中山", "ナカヤマ"}, {"池谷", "イケヤ"}, {"森", "モリ"},
    };
    return names;
}

const QList<Name> &maleNames()
{
    static const QList<Name> names = {
        {"太郎", "タロウ"}, {"一郎", "イチロウ"}, {"健", "ケン"}, {"誠", "マコト"}, {"大輔", "ダイスケ"},
        {"翔太", "ショウタ"}, {"拓也", "タクヤ"}, {"和夫", "カズオ"}, {"茂", "シゲル"}, {"博", "ヒロシ"},
        {"悠斗", "ユウト"}, {"蓮", "レン"}, {"隆", "タカシ"}, {"浩二", "コウジ"}, {"勇気", "ユウキ"},
    };
    return names;
}

const QList<Name> &femaleNames()
{
    static const QList<Name> names = {
        {"花子", "ハナコ"}, {"恵子", "ケイコ"}, {"陽子", "ヨウコ"}, {"美咲", "ミサキ"}, {"由美", "ユミ"},
        {"直美", "ナオミ"}, {"結衣", "ユイ"}, {"さくら", "サクラ"}, {"幸子", "サチコ"}, {"真由美", "マユミ"},
        {"葵", "アオイ"}, {"陽菜", "ヒナ"}, {"久美子", "クミコ"}, {"明美", "アケミ"}, {"舞", "マイ"},
    };
    return names;
}

// Fallback pool of ten local addresses, used by localAddresses when the dictionary has fewer than
// twenty records.
const QList<shopdata::ZipRecord> &builtInAddresses()
{
    static const QList<shopdata::ZipRecord> list = {
        {4300946, "静岡県", "浜松市中区元城町"}, {4300947, "静岡県", "浜松市中区松城町"},
        {4328023, "静岡県", "浜松市中区鴨江"},   {4350042, "静岡県", "浜松市東区篠ケ瀬町"},
        {4348555, "静岡県", "浜松市浜北区貴布祢"}, {4320000, "静岡県", "浜松市西区"},
        {4300821, "静岡県", "浜松市南区西町"},   {4338119, "静岡県", "浜松市中区高丘北"},
        {4328031, "静岡県", "浜松市中区平田町"}, {4350025, "静岡県", "浜松市南区老間町"},
    };
    return list;
}

// Chooses the address pool: the 浜松市 town records of 静岡県 when there are at least twenty, otherwise
// the whole dictionary when it has twenty or more, otherwise the built-in list.
QList<shopdata::ZipRecord> localAddresses(const QList<shopdata::ZipRecord> &dictionary)
{
    QList<shopdata::ZipRecord> local;
    for (const shopdata::ZipRecord &r : dictionary) {
        // Plain town names only: the dictionary also has notes such as "…の次に番地がくる場合".
        if (r.ken == QStringLiteral("静岡県") && r.address.startsWith(QStringLiteral("浜松市"))
            && !r.address.contains(QStringLiteral("場合")) && !r.address.contains(u'（'))
            local.append(r);
    }
    if (local.size() >= 20)
        return local;
    return dictionary.size() >= 20 ? dictionary : builtInAddresses();
}

QString halfWidth(const QString &reading)
{
    return cp932::toHalfWidthKatakana(reading);
}

// Appends count random decimal digits, one draw each; a count of 0 gives an empty text. Leading
// zeros are kept because the result is text.
QString digits(Random &random, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + random.below(10));
    return s;
}

// Landline in the form 053-ddd-dddd, using seven draws.
QString phone(Random &random)
{
    return QStringLiteral("053-") + digits(random, 3) + u'-' + digits(random, 4);
}

// Mobile number: one of three prefixes followed by two groups of four digits, such as
// 090-1234-5678.
QString mobile(Random &random)
{
    static const QStringList heads = {"090", "080", "070"};
    return heads.at(random.below(3)) + u'-' + digits(random, 4) + u'-' + digits(random, 4);
}

// House number of three parts drawn from 1–12, 1–30 and 1–20, such as 3-14-7.
QString houseNumber(Random &random)
{
    return QString::number(random.between(1, 12)) + u'-' + QString::number(random.between(1, 30)) + u'-'
        + QString::number(random.between(1, 20));
}

// Picks a day from from to to with both ends included. span is the number of days between them,
// and the draw is taken modulo span + 1, so from the first to the third of a month gives span 2
// and offsets 0 to 2. When to is not after from, the result is from and no draw is consumed.
QDate randomDate(Random &random, const QDate &from, const QDate &to)
{
    const qint64 span = from.daysTo(to);
    return from.addDays(span <= 0 ? 0 : random.next() % quint64(span + 1));
}

// A maker as written to MAKER; goods is the category that makerOf matches against, and models
// supplies the SHAMEI of each vehicle.
struct Maker {
    QString name;
    QString goods;
    QString agent;
    QStringList models;
};

const QList<Maker> &makers()
{
    static const QList<Maker> list = {
        {"ホンダ", "バイク", "ホンダモーターサイクル浜松", {"スーパーカブ", "ディオ", "タクト", "CB400SF", "PCX", "レブル250"}},
        {"ヤマハ", "バイク", "ヤマハ発動機販売", {"ジョグ", "ビーノ", "ギア", "MT-07", "YZF-R25", "SR400"}},
        {"スズキ", "バイク", "スズキ二輪販売", {"アドレスV50", "レッツ", "ジクサー", "Vストローム250", "GSX-S750"}},
        {"カワサキ", "バイク", "カワサキモータース", {"Ninja250", "Z900RS", "W800", "エストレヤ"}},
        {"ブリヂストン", "自転車", "ブリヂストンサイクル", {"アルベルト", "ビッケ", "アシスタ", "エクスプレスジュニア"}},
        {"パナソニック", "自転車", "パナソニックサイクル", {"ビビ", "ティモ", "ジェッター"}},
        {"ミヤタ", "自転車", "ミヤタサイクル", {"クルーズ", "リッジランナー"}},
        {"ルイガノ", "自転車", "アキコーポレーション", {"マルチウェイ", "シティローム"}},
    };
    return list;
}

// Insurer names; their positions become HC_CODE 1 to 5 in writeInsurers, which is the range
// writePolicy draws from.
const QStringList &insurers()
{
    static const QStringList list = {"東京海上日動火災保険", "損害保険ジャパン", "三井住友海上火災保険",
                                     "あいおいニッセイ同和損保", "共栄火災海上保険"};
    return list;
}

// Writes every sample row into one database, keeping the generator, the used-key set and the row
// counters for one run. Calling run twice would insert the lookup tables again and keep counting
// from the first run's totals.
class Writer {
public:
    // Copies the address pool and takes the day and seed from the options; the database is only
    // referenced, so it must outlive the Writer.
    Writer(db::Database &database, const QList<shopdata::ZipRecord> &addresses, const Options &options)
        : m_db(database), m_addresses(addresses), m_today(options.today), m_random(options.seed)
    {
    }

    // Writes the lookup tables before any customer, so customer rows can refer to maker and
    // insurer codes. Customers are numbered 1 to customerCount; a count of zero or less writes
    // only the lookup tables.
    Summary run(int customerCount)
    {
        writeZokugara();
        writeMakers();
        writeInsurers();
        for (int id = 1; id <= customerCount; ++id)
            writeCustomer(id);
        return m_summary;
    }

private:
    // Builds a named-parameter INSERT from the map's keys, which QVariantMap keeps sorted: {ID: 1,
    // NAME: x} becomes INSERT INTO table (ID, NAME) VALUES (:ID, :NAME). The keys become column
    // names in the statement text, so they must be fixed identifiers and never generated data; the
    // values travel separately to m_db.execute.
    void insert(const QString &table, const QVariantMap &values)
    {
        QStringList names;
        QStringList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names << it.key();
            params << u':' + it.key();
        }
        m_db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                     values);
    }

    // An invalid date becomes a null QVariant instead of text; a valid one becomes yyyy-MM-dd ISO
    // text.
    static QVariant date(const QDate &d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); }

    // Each call draws one record from the pool chosen by localAddresses.
    const shopdata::ZipRecord &address() { return m_random.pick(m_addresses); }
    // Zero-pads the code to seven digits and splits it 3-4: 4300946 gives 430-0946, and 123 gives
    // 000-0123.
    static QString code(const shopdata::ZipRecord &r)
    {
        const QString seven = QStringLiteral("%1").arg(r.zipNo, 7, 10, QLatin1Char('0'));
        return seven.left(3) + u'-' + seven.right(4);
    }

    // The relationship table; writeFamily writes four of these words (妻, 夫, 息子, 娘) into
    // KAZOKU.ZOKUGARA.
    void writeZokugara()
    {
        for (const char *word : {"妻", "夫", "祖父", "祖母", "息子", "父", "母", "娘"})
            insert(QStringLiteral("ZOKUGARA"), {{"ZOKUGARA", QString::fromUtf8(word)}});
    }

    // Maker codes run from 1 in the order of makers(). Each maker gets a random contact surname, a
    // pooled address with a house number, a phone number and a fax number.
    void writeMakers()
    {
        int code = 0;
        for (const Maker &m : makers()) {
            const shopdata::ZipRecord &a = address();
            insert(QStringLiteral("MAKER"),
                   {{"M_CODE", ++code}, {"MAKER", m.name}, {"AGN_GOODS", m.goods}, {"AGENT", m.agent},
                    {"AGN_CHARGE", m_random.pick(familyNames()).kanji}, {"M_POST_CODE", this->code(a)},
                    {"AGN_ADDRESS", cp932::cut(a.ken + a.address + houseNumber(m_random), 50)},
                    {"AGN_TEL", phone(m_random)}, {"AGN_FAX", phone(m_random)}});
            ++m_summary.makers;
        }
    }

    void writeInsurers()
    {
        int code = 0;
        for (const QString &name : insurers()) {
            const shopdata::ZipRecord &a = address();
            insert(QStringLiteral("HOKEN_CONP"),
                   {{"HC_CODE", ++code}, {"H_CONPANY", name}, {"H_AGENT", QStringLiteral("浜松支店")},
                    {"AGN_CHAGE", m_random.pick(familyNames()).kanji}, {"AGN_POST_CODE", this->code(a)},
                    {"AGN_ADDRESS", cp932::cut(a.ken + a.address + houseNumber(m_random), 50)},
                    {"AGN_TEL", phone(m_random)}, {"AGN_FAX", phone(m_random)}});
            ++m_summary.insurers;
        }
    }

    // Writes one customer and everything attached to them. About 65 of 100 customers are male,
    // which also decides the given-name list and the partner's sex. The birthday is 18 to 85 years
    // before today, and the registration date falls in the ten years up to yesterday. Optional
    // columns are added only when their chance succeeds, so absent keys stay out of the INSERT.
    void writeCustomer(int id)
    {
        const Name &family = m_random.pick(familyNames());
        const bool male = m_random.chance(65);
        const Name &given = m_random.pick(male ? maleNames() : femaleNames());
        // Customers are adults from 18 to 85.
        const QDate birthday = randomDate(m_random, m_today.addYears(-85), m_today.addYears(-18));
        const shopdata::ZipRecord &home = address();
        // NAME joins the kanji with a full-width space, while KANA joins the readings with an
        // ASCII space before the half-width conversion.
        QVariantMap customer{
            {"ID", id},
            {"NAME", family.kanji + QStringLiteral("　") + given.kanji},
            {"KANA", halfWidth(family.reading + QStringLiteral(" ") + given.reading)},
            {"BIRTHDAY", date(birthday)},
            {"POST_CODE", code(home)},
            {"ADDRESS1", cp932::cut(home.ken + home.address + houseNumber(m_random), 60)},
            {"TEL", phone(m_random)},
            {"RGIST_DATE", date(randomDate(m_random, m_today.addYears(-10), m_today.addDays(-1)))},
        };
        if (m_random.chance(30))
            customer.insert("ADDRESS2", QStringLiteral("コーポ") + m_random.pick(familyNames()).kanji
                                            + QString::number(m_random.between(101, 305)) + QStringLiteral("号室"));
        if (m_random.chance(70))
            customer.insert("CARRY_TEL", mobile(m_random));
        // For 40 of 100 customers, the workplace columns are drawn together from their own pooled
        // address.
        if (m_random.chance(40)) {
            static const QStringList companies = {"ヤマハ発動機", "スズキ", "浜松ホトニクス", "遠州鉄道",
                                                  "浜松市役所", "河合楽器製作所", "ローランド"};
            const shopdata::ZipRecord &work = address();
            customer.insert("COMPANY", companies.at(m_random.below(int(companies.size()))));
            customer.insert("COMP_POST_CODE", code(work));
            customer.insert("COMPANY_ADDRESS", cp932::cut(work.ken + work.address + houseNumber(m_random), 50));
            customer.insert("COMPANY_TEL", phone(m_random));
        }
        // The mail address embeds the customer id, so it is unique without going through
        // uniqueKey.
        if (m_random.chance(20))
            customer.insert("MAIL_ADDRESS", QStringLiteral("user%1@example.jp").arg(id));
        static const QStringList jobs = {"会社員", "自営業", "学生", "公務員", "主婦", "無職", "パート"};
        customer.insert("SYOKUGYOU", jobs.at(m_random.below(int(jobs.size()))));
        insert(QStringLiteral("KOKYAKU"), customer);
        ++m_summary.customers;

        // These run after the KOKYAKU insert and in this order; they share the generator, so
        // reordering them changes every later record.
        writeFamily(id, family, male, birthday);
        writeVehicles(id);
        writeFlags(id);
    }

    // members (0 to 4) counts everyone in the household besides the customer. When there is at
    // least one member, a partner takes KAZOKU_NO 1 with a chance of 75 of 100, and children fill
    // the remaining numbers. With members 3 and a partner, the partner is 1 and the children are 2
    // and 3; without a partner, all three are children. The partner's birthday lies within 1500
    // days of the customer's.
    void writeFamily(int id, const Name &family, bool male, const QDate &birthday)
    {
        const int members = m_random.below(5); // 0 to 4
        int number = 0;
        if (members > 0 && m_random.chance(75)) {
            const Name &partner = m_random.pick(male ? femaleNames() : maleNames());
            insert(QStringLiteral("KAZOKU"),
                   {{"ID", id}, {"KAZOKU_NO", ++number}, {"NAME", cp932::cut(family.kanji + partner.kanji, 16)},
                    {"KANA", cp932::cut(halfWidth(family.reading + partner.reading), 16)},
                    {"BIRTHDAY", date(birthday.addDays(m_random.between(-1500, 1500)))},
                    {"ZOKUGARA", male ? QStringLiteral("妻") : QStringLiteral("夫")}});
            ++m_summary.familyMembers;
        }
        // Children of every school age: from toddlers to those coming of age.
        while (number < members) {
            const bool son = m_random.chance(50);
            const Name &child = m_random.pick(son ? maleNames() : femaleNames());
            // Child birthdays fall one to twenty-two years before today, independent of the
            // parents' ages.
            const QDate childBirthday = randomDate(m_random, m_today.addYears(-22), m_today.addYears(-1));
            insert(QStringLiteral("KAZOKU"),
                   {{"ID", id}, {"KAZOKU_NO", ++number}, {"NAME", cp932::cut(family.kanji + child.kanji, 16)},
                    {"KANA", cp932::cut(halfWidth(family.reading + child.reading), 16)},
                    {"BIRTHDAY", date(childBirthday)},
                    {"ZOKUGARA", son ? QStringLiteral("息子") : QStringLiteral("娘")}});
            ++m_summary.familyMembers;
        }
    }

    // Chooses uniformly among the makers whose goods equal the given text; callers pass only
    // categories that occur in makers().
    const Maker &makerOf(const QString &goods)
    {
        QList<const Maker *> fitting;
        for (const Maker &m : makers()) {
            if (m.goods == goods)
                fitting.append(&m);
        }
        return *fitting.at(m_random.below(int(fitting.size())));
    }

    // Calls make until it returns a key not yet in m_keys, then records that key. The set spans
    // the whole run and every kind of key, so plate, chassis, registration and policy numbers
    // never repeat. Each retry uses more draws, which shifts the rest of the sequence.
    QString uniqueKey(const std::function<QString()> &make)
    {
        QString key;
        do
            key = make();
        while (m_keys.contains(key));
        m_keys.insert(key);
        return key;
    }

    // A customer may own any combination of a moped (35 of 100), a bicycle (45) and a larger
    // motorcycle (30). Mopeds and motorcycles each get one insurance policy; bicycles get none.
    void writeVehicles(int id)
    {
        static const QStringList colours = {"黒", "白", "赤", "青", "銀", "黄", "緑", "紺"};
        static const QStringList kana = {"あ", "い", "う", "え", "か", "き", "く", "け", "こ", "さ"};
        if (m_random.chance(35)) {
            const Maker &maker = makerOf(QStringLiteral("バイク"));
            const QString plate = uniqueKey([&] {
                return QStringLiteral("浜松市") + kana.at(m_random.below(int(kana.size()))) + digits(m_random, 4);
            });
            static const QStringList bodies = {"単車型", "ｽｸｰﾀｰ型", "その他"};
            const QDate registered = randomDate(m_random, m_today.addYears(-8), m_today.addDays(-7));
            // SYASEKI_NO is numbered from the moped count before it is incremented, so the first
            // moped gets S-000001. HAISYA_DATE is set three years after registration for 5 of 100
            // mopeds and is null otherwise.
            insert(QStringLiteral("VOVA"),
                   {{"SYARYOU_NO", plate}, {"SYASEKI_NO", QStringLiteral("S-%1").arg(m_summary.mopeds + 1, 6, 10, QLatin1Char('0'))},
                    {"SYATAI_NO", QStringLiteral("AF%1-%2").arg(m_random.between(16, 79)).arg(digits(m_random, 7))},
                    {"ID", id}, {"TOUROKU_DATE", date(registered)}, {"MAKER", maker.name},
                    {"SHAMEI", m_random.pick(maker.models)},
                    {"COLOR", colours.at(m_random.below(int(colours.size())))},
                    {"SYASYUBETU", bodies.at(m_random.below(3))},
                    {"SINKOSYA", m_random.chance(70) ? QStringLiteral("新車") : QStringLiteral("中古")},
                    {"HAISYA_DATE", m_random.chance(5) ? date(registered.addYears(3)) : QVariant()}});
            ++m_summary.mopeds;
            // A moped policy has no chassis number; writePolicy stores null for the empty text.
            writePolicy(id, plate, QString());
        }
        if (m_random.chance(45)) {
            const Maker &maker = makerOf(QStringLiteral("自転車"));
            static const QStringList bodies = {"実用", "婦人", "軽快", "ｽﾎﾟｰﾂ", "ミニ", "子供", "その他"};
            insert(QStringLiteral("BICYCLE"),
                   {{"TOUROKU_NO", uniqueKey([&] { return QStringLiteral("静岡") + digits(m_random, 8); })},
                    {"SYATAI_NO", QStringLiteral("BS") + digits(m_random, 8)}, {"ID", id},
                    {"TOUROKU_DATE", date(randomDate(m_random, m_today.addYears(-6), m_today.addDays(-1)))},
                    {"MAKER", maker.name}, {"SHAMEI", m_random.pick(maker.models)},
                    {"COLOR", colours.at(m_random.below(int(colours.size())))},
                    {"SYASHUBETU", bodies.at(m_random.below(int(bodies.size())))},
                    {"SIZE", m_random.between(16, 27)}});
            ++m_summary.bicycles;
        }
        if (m_random.chance(30)) {
            const Maker &maker = makerOf(QStringLiteral("バイク"));
            const QString chassis = uniqueKey([&] { return QStringLiteral("JH2") + digits(m_random, 11); });
            const QString plate = uniqueKey([&] {
                return QStringLiteral("浜松") + kana.at(m_random.below(int(kana.size()))) + digits(m_random, 2)
                    + u'-' + digits(m_random, 2);
            });
            const QDate first = randomDate(m_random, m_today.addYears(-15), m_today.addMonths(-2));
            // Inspections fall due over the coming two years, most of them within the next months.
            const QDate inspection = m_random.chance(60) ? randomDate(m_random, m_today.addDays(-20), m_today.addMonths(4))
                                                         : randomDate(m_random, m_today, m_today.addYears(2));
            static const QStringList engines = {"sc59e", "rh13e", "j515e", "zr900be", "h402e"};
            // START_YEAR_MON is year/month without padding, so a March first registration gives
            // yyyy/3. TOUROKU_DATE follows the first registration by 0 to 30 days. Engine codes
            // are stored in upper case.
            insert(QStringLiteral("BIGBIKE"),
                   {{"SYATAI_NO", chassis}, {"SYARYOU_NO", plate}, {"ID", id},
                    {"TOUROKU_DATE", date(first.addDays(m_random.between(0, 30)))},
                    {"START_YEAR_MON", QStringLiteral("%1/%2").arg(first.year()).arg(first.month())},
                    {"MAKER", maker.name}, {"SHAMEI", m_random.pick(maker.models)},
                    {"SYAKEN_DATE", date(inspection)},
                    {"E_KEISIKI", engines.at(m_random.below(int(engines.size()))).toUpper()},
                    {"SINKOSYA", m_random.chance(60) ? QStringLiteral("新車") : QStringLiteral("中古")}});
            ++m_summary.motorcycles;
            writePolicy(id, plate, chassis);
        }
    }

    // Draws a term of 1 to 5 years and an end day chosen by kind, a draw from 0 to 9. Kinds 0–4
    // end within six months from today, 5–7 between six months and three years ahead, and 8–9 in
    // the two years before today. The start is the day after the same date years earlier, so a
    // one-year policy ending on 30 June starts on 1 July of the year before.
    void writePolicy(int id, const QString &plate, const QString &chassis)
    {
        // Policies run one to five years; most end in the coming months, some ended long ago and wait to
        // be moved out by the automatic processing.
        const int years = m_random.between(1, 5);
        QDate end;
        const int kind = m_random.below(10);
        if (kind < 5)
            end = randomDate(m_random, m_today, m_today.addMonths(6));
        else if (kind < 8)
            end = randomDate(m_random, m_today.addMonths(6), m_today.addYears(3));
        else
            end = randomDate(m_random, m_today.addYears(-2), m_today.addDays(-1));
        const QDate start = end.addYears(-years).addDays(1);
        // HC_CODE is drawn from 1 to the number of insurers, matching the codes writeInsurers
        // wrote. The contract date is 0 to 9 days before the start.
        insert(QStringLiteral("HOKEN"),
               {{"SHOUMEI_NO", uniqueKey([&] { return QStringLiteral("JB") + digits(m_random, 10); })},
                {"SYARYOU_NO", plate}, {"SYATAI_NO", chassis.isEmpty() ? QVariant() : QVariant(chassis)},
                {"ID", id}, {"HC_CODE", m_random.between(1, int(insurers().size()))},
                {"HOKEN_START", date(start)}, {"HOKEN_END", date(end)}, {"CONT_DATE", date(start.addDays(-m_random.below(10)))}});
        ++m_summary.policies;
    }

    // About 60 of 100 customers get an INFO row with ten Y/N flags, each Y with a chance of 30 of
    // 100; for the others, the early return skips all ten draws.
    void writeFlags(int id)
    {
        if (!m_random.chance(60))
            return;
        QVariantMap flags{{"ID", id}};
        for (const char *name : {"BB_Syumi", "BB_Work", "BB_Family", "SB_Syumi", "SB_Work", "SB_Family", "BY_Syumi",
                                 "BY_Work", "BY_Family", "Nenga"})
            flags.insert(QString::fromLatin1(name), m_random.chance(30) ? QStringLiteral("Y") : QStringLiteral("N"));
        insert(QStringLiteral("INFO"), flags);
        ++m_summary.flags;
    }

    db::Database &m_db;
    QList<shopdata::ZipRecord> m_addresses;
    QDate m_today;
    Random m_random;
    // Every key issued by uniqueKey during this run.
    QSet<QString> m_keys;
    // Row counts returned by run; the SYASEKI_NO numbering also reads mopeds.
    Summary m_summary;
};

} // namespace

// The summary stays all zero unless buildDatabaseFolder calls the callback; the writer and its
// database reference exist only within that call.
Summary generate(const QString &folder, const QList<shopdata::ZipRecord> &dictionary, const Options &options)
{
    const QList<shopdata::ZipRecord> addresses = localAddresses(dictionary);
    Summary summary;
    shopdata::buildDatabaseFolder(folder, false, [&](db::Database &database) {
        Writer writer(database, addresses, options);
        summary = writer.run(options.customers);
    });
    return summary;
}

} // namespace sample
