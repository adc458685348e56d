/*
 * BikeModule builds the shop's databases, tables, queries and data sources, links detail tables to
 * their masters, and wires dataset events to handlers that number new records, fill defaults, run
 * field checks and write status panels. The constructor only creates and wires; start or
 * switchDataSet opens the databases, runs configureFields (era dates, required checks, lookups
 * once, postal masks and rules) and then activates the standing tables. Forms register a FormSite
 * under their form name, and every panel, focus or column request is routed by that name, so a
 * request for an unregistered form does nothing. Field checks are kept per dataset by upper-case
 * field name, so runChecks can run them again before a post and focus the failing field.
 */
#include "bikemodule.h"

#include "aliases.h"
#include "batchmove.h"
#include "catalogue.h"
#include "customerchooser.h"
#include "database.h"
#include "datafields.h"
#include "datasource.h"
#include "engineerrors.h"
#include "formsite.h"
#include "messages.h"
#include "postalrules.h"
#include "reading.h"
#include "readingfill.h"
#include "query.h"
#include "shopdatabase.h"
#include "statustexts.h"
#include "table.h"

#include <QDate>

namespace {

// Form names the rules compare ActiveFormName with and write status panels into.
const QString kKokyakuForm = QStringLiteral("KokyakuForm");
const QString kKokJyoForm = QStringLiteral("KokJyoForm");
const QString kSyaJyoForm = QStringLiteral("SyaJyoForm");
const QString kBikeRegistForm = QStringLiteral("BikeRegistForm");
const QString kHokenForm = QStringLiteral("HokenForm");
const QString kTorihikiForm = QStringLiteral("TorihikiForm");
const QString kMainForm = QStringLiteral("MainForm");

// Both texts are read once, at static initialisation, and reused by every handler that marks a
// record as being edited or inserted.
const QString kEditing = statustexts::editing();
const QString kInserted = statustexts::inserted();

// Counts the dataset's records; callers pass it inside a lambda to the setPanel overload, so it is
// computed only when the target form is registered.
QString countText(const db::Dataset *dataset)
{
    return statustexts::count(dataset->recordCount());
}

// Builds the position text from the record count and the current record number, e.g. the 3rd of 40
// records.
QString positionText(const db::Dataset *dataset)
{
    return statustexts::position(dataset->recordCount(), dataset->recNo());
}

// Null or an empty string counts as missing; a value of only spaces is not empty here, unlike the
// trimmed test in fillEmptyReading.
bool isEmptyValue(const db::Field &field)
{
    return field.isNull() || field.asString().isEmpty();
}

// The message is the field's display label plus the suffix, so configureChecks must set the label
// first; the field name travels with the error so a handler can find the field.
[[noreturn]] void throwRequired(const db::Field &field)
{
    throw db::RequiredFieldError(field.displayLabel() + QStringLiteral("が未入力です"), field.fieldName());
}

} // namespace

// Holds plain pointers only: every object is created with the module as its parent, so the
// module's destruction frees them and nothing here deletes.
struct BikeModule::Components {
    db::Database *Database1 = nullptr;
    db::Database *ZipDatabase = nullptr;

    db::Table *KokyakuTable = nullptr;
    db::Table *KokyaBikeTable = nullptr;
    db::Table *KokyaBETable = nullptr;
    db::Table *BigBikeKokyaTable = nullptr;
    db::Table *KazokuTable = nullptr;
    db::Table *BikeTable = nullptr;
    db::Table *BICYCLETable = nullptr;
    db::Table *BigBikeTable = nullptr;
    db::Table *HokenTable = nullptr;
    db::Table *DelHokenTable = nullptr;
    db::Table *InfoTable = nullptr;
    db::Table *MakerTable = nullptr;
    db::Table *HoKenConpTable = nullptr;
    db::Table *ZokugaraTable = nullptr;
    db::Table *IDImageTable = nullptr;
    db::Table *PrnTable = nullptr;
    db::Table *ZIPTable = nullptr;

    db::Query *KokyakuQuery = nullptr;
    db::Query *KazokuQuery = nullptr;
    db::Query *KazokuJyoQuery = nullptr;
    db::Query *KokJyoQuery = nullptr;
    db::Query *InfoQuery = nullptr;
    db::Query *SyasekiQuery = nullptr;

    db::DataSource *KokyakuDataSource = nullptr;
    db::DataSource *KokyaBikeDataSource = nullptr;
    db::DataSource *KokyaBEDataSource = nullptr;
    db::DataSource *BigBikeKokyaDataSource = nullptr;
    db::DataSource *KazokuDataSource = nullptr;
    db::DataSource *BikeDataSource = nullptr;
    db::DataSource *BICYCLEDataSource = nullptr;
    db::DataSource *BigBikeDataSource = nullptr;
    db::DataSource *HokenDataSource = nullptr;
    db::DataSource *DelHokenDataSource = nullptr;
    db::DataSource *InfoDataSource = nullptr;
    db::DataSource *MakerDataSource = nullptr;
    db::DataSource *HoKenConpDataSource = nullptr;
    db::DataSource *ZokugaraDataSource = nullptr;
    db::DataSource *IDImageDataSource = nullptr;
    db::DataSource *PrnDataSource = nullptr;
    db::DataSource *ZIPDataSource = nullptr;
    db::DataSource *KokJyoDataSource = nullptr;
    db::DataSource *KazokuJyoDataSource = nullptr;
    db::DataSource *InfoQueryDataSource = nullptr;
    db::DataSource *SyasekiDataSource = nullptr;

    db::BatchMove *PrnBatchMove = nullptr;

    // Field checks per dataset, by upper-case field name.
    QHash<const db::Dataset *, QHash<QString, FieldCheck>> checks;
};

namespace {
}

// Order matters: createComponents must run before PostalRules is built, because the rules keep the
// ZIPTable pointer; nothing is opened until start is called.
BikeModule::BikeModule(QObject *parent)
    : QObject(parent)
    , c(std::make_unique<Components>())
{
    setObjectName(QStringLiteral("BikeModule"));
    createComponents();
    m_postal = std::make_unique<PostalRules>(c->ZIPTable);
    wireEvents();
}

// Tables are closed before their databases; a std::exception raised while closing is swallowed so
// the destructor does not throw.
BikeModule::~BikeModule()
{
    try {
        openCloseAll(false);
        c->Database1->close();
        c->ZipDatabase->close();
    } catch (const std::exception &) {
        // Closing releases files; nothing is left to save.
    }
}

// ---------------------------------------------------------------------------------------------------
// Components

void BikeModule::createComponents()
{
    // Each helper creates one component with the module as parent and gives it the object name
    // used by the rest of the program to find it.
    auto database = [this](const char *name) {
        auto *d = new db::Database(this);
        d->setObjectName(QString::fromLatin1(name));
        return d;
    };
    c->Database1 = database("Database1");
    // Database1 starts on the "Vova" alias; switchDataSet changes only this alias, never
    // ZipDatabase's.
    c->Database1->setProperty("databaseName", QStringLiteral("DB"));
    c->Database1->setAliasName(QStringLiteral("Vova"));
    c->ZipDatabase = database("ZipDatabase");
    c->ZipDatabase->setAliasName(QStringLiteral("Zip"));

    // Without a database argument a table lives in Database1; only ZIPTable passes ZipDatabase.
    auto table = [this](const char *name, const char *file, db::Database *db = nullptr) {
        auto *t = new db::Table(db ? db : c->Database1, this);
        t->setObjectName(QString::fromLatin1(name));
        t->setTableName(QString::fromLatin1(file));
        return t;
    };
    // autoEdit stays off unless asked for; here only Info, IDImage, Hoken and Prn data sources
    // turn it on.
    auto source = [this](const char *name, db::Dataset *dataset, bool autoEdit = false) {
        auto *s = new db::DataSource(dataset, this);
        s->setObjectName(QString::fromLatin1(name));
        s->setAutoEdit(autoEdit);
        return s;
    };
    auto query = [this](const char *name, const QStringList &sql, bool live) {
        auto *q = new db::Query(c->Database1, this);
        q->setObjectName(QString::fromLatin1(name));
        q->setSql(sql);
        q->setRequestLive(live);
        return q;
    };

    c->KokyakuTable = table("KokyakuTable", "KOKYAKU.DB");
    c->KokyakuDataSource = source("KokyakuDataSource", c->KokyakuTable);
    c->BikeTable = table("BikeTable", "VOVA.db");
    c->BikeDataSource = source("BikeDataSource", c->BikeTable);
    c->BICYCLETable = table("BICYCLETable", "BICYCLE.DB");
    c->BICYCLEDataSource = source("BICYCLEDataSource", c->BICYCLETable);
    c->BigBikeTable = table("BigBikeTable", "BIGBIKE.db");
    c->BigBikeDataSource = source("BigBikeDataSource", c->BigBikeTable);

    // The owner views: the customer of the current vehicle.
    c->KokyaBikeTable = table("KokyaBikeTable", "KOKYAKU.DB");
    // Three separate tables on the same KOKYAKU.DB file each follow one vehicle table by ID, so
    // scrolling a vehicle moves only its own owner view and leaves KokyakuTable's cursor alone.
    c->KokyaBikeTable->setMasterSource(c->BikeDataSource, QStringLiteral("ID"));
    c->KokyaBikeDataSource = source("KokyaBikeDataSource", c->KokyaBikeTable);
    c->KokyaBETable = table("KokyaBETable", "KOKYAKU.DB");
    c->KokyaBETable->setMasterSource(c->BICYCLEDataSource, QStringLiteral("ID"));
    c->KokyaBEDataSource = source("KokyaBEDataSource", c->KokyaBETable);
    c->BigBikeKokyaTable = table("BigBikeKokyaTable", "KOKYAKU.DB");
    c->BigBikeKokyaTable->setMasterSource(c->BigBikeDataSource, QStringLiteral("ID"));
    c->BigBikeKokyaDataSource = source("BigBikeKokyaDataSource", c->BigBikeKokyaTable);
    // A vehicle being registered shows its owner as soon as it names one.
    for (db::Table *owner : {c->KokyaBikeTable, c->KokyaBETable, c->BigBikeKokyaTable})
        owner->setFollowsNewMasterRecord(true);

    // The customer's details.
    c->KazokuTable = table("KazokuTable", "Kazoku.db");
    // KazokuTable, InfoTable and IDImageTable follow KokyakuDataSource by ID; KazokuTableNewRecord
    // relies on this link having set ID on a new row.
    c->KazokuTable->setMasterSource(c->KokyakuDataSource, QStringLiteral("ID"));
    c->KazokuDataSource = source("KazokuDataSource", c->KazokuTable);
    c->InfoTable = table("InfoTable", "INFO.DB");
    c->InfoTable->setMasterSource(c->KokyakuDataSource, QStringLiteral("ID"));
    c->InfoDataSource = source("InfoDataSource", c->InfoTable, true);
    c->IDImageTable = table("IDImageTable", "IDImage.db");
    c->IDImageTable->setMasterSource(c->KokyakuDataSource, QStringLiteral("ID"));
    c->IDImageDataSource = source("IDImageDataSource", c->IDImageTable, true);

    c->HokenTable = table("HokenTable", "HOKEN.DB");
    c->HokenDataSource = source("HokenDataSource", c->HokenTable, true);
    c->DelHokenTable = table("DelHokenTable", "DELHOKEN.DB");
    c->DelHokenDataSource = source("DelHokenDataSource", c->DelHokenTable);
    c->MakerTable = table("MakerTable", "MAKER.DB");
    c->MakerDataSource = source("MakerDataSource", c->MakerTable);
    c->HoKenConpTable = table("HoKenConpTable", "HOKEN_CONP.DB");
    c->HoKenConpDataSource = source("HoKenConpDataSource", c->HoKenConpTable);
    c->ZokugaraTable = table("ZokugaraTable", "Zokugara.db");
    c->ZokugaraDataSource = source("ZokugaraDataSource", c->ZokugaraTable);
    c->PrnTable = table("PrnTable", "Print.DB");
    c->PrnDataSource = source("PrnDataSource", c->PrnTable, true);
    // The postal dictionary sits in its own database and is opened read-only; PostalRules reads it
    // through this table.
    c->ZIPTable = table("ZIPTable", "ZIP.DB", c->ZipDatabase);
    c->ZIPTable->setReadOnly(true);
    c->ZIPDataSource = source("ZIPDataSource", c->ZIPTable);

    // KokyakuQuery is a scratch query: nextCode replaces its SQL on every call, so the text set
    // here is not kept.
    c->KokyakuQuery = query("KokyakuQuery", {QStringLiteral("select ID From KOKYAKU ;")}, false);
    // Left without SQL on purpose: nextFamilyNumber writes its SQL before each open.
    c->KazokuQuery = query("KazokuQuery", {}, false);
    // KokJyoQuery is live and one-way, for a browse grid that edits and walks forward through the
    // rows.
    c->KokJyoQuery = query("KokJyoQuery",
                           {QStringLiteral("SELECT ID, NAME, KANA, BIRTHDAY, POST_CODE, ADDRESS1,"),
                            QStringLiteral(" ADDRESS2, TEL, FAX, CARRY_TEL, COMPANY, COMP_POST_CODE,"),
                            QStringLiteral(" COMPANY_TEL, RGIST_DATE"), QStringLiteral(" FROM KOKYAKU")},
                           true);
    c->KokJyoQuery->setUniDirectional(true);
    c->KokJyoDataSource = source("KokJyoDataSource", c->KokJyoQuery);
    // KazokuJyoQuery is linked to KokJyoDataSource for its :ID parameter, giving the family rows
    // of the current browse row.
    c->KazokuJyoQuery = query("KazokuJyoQuery", {QStringLiteral("select * From KAZOKU WHERE ID= :ID;")}, true);
    c->KazokuJyoQuery->setDataSource(c->KokJyoDataSource);
    c->KazokuJyoDataSource = source("KazokuJyoDataSource", c->KazokuJyoQuery);
    c->InfoQuery = query("InfoQuery", {QStringLiteral("select * From INFO ;")}, false);
    c->InfoQueryDataSource = source("InfoQueryDataSource", c->InfoQuery);
    c->SyasekiQuery = query("SyasekiQuery", {QStringLiteral("SELECT * FROM Vova ;")}, true);
    c->SyasekiQuery->setUniDirectional(true);
    c->SyasekiDataSource = source("SyasekiDataSource", c->SyasekiQuery);

    // The batch move copies into PrnTable; its source is not set here, so a caller must set one
    // before executing it.
    c->PrnBatchMove = new db::BatchMove(this);
    c->PrnBatchMove->setObjectName(QStringLiteral("PrnBatchMove"));
    c->PrnBatchMove->setDestination(c->PrnTable);
    c->PrnBatchMove->setMode(db::BatchMode::Copy);
}

// The accessors hand out components the module owns; callers must not delete them.
db::Database *BikeModule::Database1() const { return c->Database1; }
db::Database *BikeModule::ZipDatabase() const { return c->ZipDatabase; }
db::Table *BikeModule::KokyakuTable() const { return c->KokyakuTable; }
db::Table *BikeModule::KokyaBikeTable() const { return c->KokyaBikeTable; }
db::Table *BikeModule::KokyaBETable() const { return c->KokyaBETable; }
db::Table *BikeModule::BigBikeKokyaTable() const { return c->BigBikeKokyaTable; }
db::Table *BikeModule::KazokuTable() const { return c->KazokuTable; }
db::Table *BikeModule::BikeTable() const { return c->BikeTable; }
db::Table *BikeModule::BICYCLETable() const { return c->BICYCLETable; }
db::Table *BikeModule::BigBikeTable() const { return c->BigBikeTable; }
db::Table *BikeModule::HokenTable() const { return c->HokenTable; }
db::Table *BikeModule::DelHokenTable() const { return c->DelHokenTable; }
db::Table *BikeModule::InfoTable() const { return c->InfoTable; }
db::Table *BikeModule::MakerTable() const { return c->MakerTable; }
db::Table *BikeModule::HoKenConpTable() const { return c->HoKenConpTable; }
db::Table *BikeModule::ZokugaraTable() const { return c->ZokugaraTable; }
db::Table *BikeModule::IDImageTable() const { return c->IDImageTable; }
db::Table *BikeModule::PrnTable() const { return c->PrnTable; }
db::Table *BikeModule::ZIPTable() const { return c->ZIPTable; }
db::Query *BikeModule::KokyakuQuery() const { return c->KokyakuQuery; }
db::Query *BikeModule::KazokuQuery() const { return c->KazokuQuery; }
db::Query *BikeModule::KazokuJyoQuery() const { return c->KazokuJyoQuery; }
db::Query *BikeModule::KokJyoQuery() const { return c->KokJyoQuery; }
db::Query *BikeModule::InfoQuery() const { return c->InfoQuery; }
db::Query *BikeModule::SyasekiQuery() const { return c->SyasekiQuery; }
db::DataSource *BikeModule::KokyakuDataSource() const { return c->KokyakuDataSource; }
db::DataSource *BikeModule::KokyaBikeDataSource() const { return c->KokyaBikeDataSource; }
db::DataSource *BikeModule::KokyaBEDataSource() const { return c->KokyaBEDataSource; }
db::DataSource *BikeModule::BigBikeKokyaDataSource() const { return c->BigBikeKokyaDataSource; }
db::DataSource *BikeModule::KazokuDataSource() const { return c->KazokuDataSource; }
db::DataSource *BikeModule::BikeDataSource() const { return c->BikeDataSource; }
db::DataSource *BikeModule::BICYCLEDataSource() const { return c->BICYCLEDataSource; }
db::DataSource *BikeModule::BigBikeDataSource() const { return c->BigBikeDataSource; }
db::DataSource *BikeModule::HokenDataSource() const { return c->HokenDataSource; }
db::DataSource *BikeModule::DelHokenDataSource() const { return c->DelHokenDataSource; }
db::DataSource *BikeModule::InfoDataSource() const { return c->InfoDataSource; }
db::DataSource *BikeModule::MakerDataSource() const { return c->MakerDataSource; }
db::DataSource *BikeModule::HoKenConpDataSource() const { return c->HoKenConpDataSource; }
db::DataSource *BikeModule::ZokugaraDataSource() const { return c->ZokugaraDataSource; }
db::DataSource *BikeModule::IDImageDataSource() const { return c->IDImageDataSource; }
db::DataSource *BikeModule::PrnDataSource() const { return c->PrnDataSource; }
db::DataSource *BikeModule::ZIPDataSource() const { return c->ZIPDataSource; }
db::DataSource *BikeModule::KokJyoDataSource() const { return c->KokJyoDataSource; }
db::DataSource *BikeModule::KazokuJyoDataSource() const { return c->KazokuJyoDataSource; }
db::DataSource *BikeModule::InfoQueryDataSource() const { return c->InfoQueryDataSource; }
db::DataSource *BikeModule::SyasekiDataSource() const { return c->SyasekiDataSource; }
db::BatchMove *BikeModule::PrnBatchMove() const { return c->PrnBatchMove; }

// openCloseAll switches exactly these twelve tables; DelHokenTable, HoKenConpTable, ZokugaraTable,
// IDImageTable, PrnTable and all queries are not in the list and are left as they are.
QList<db::Table *> BikeModule::standingTables() const
{
    return {c->KokyakuTable, c->KokyaBikeTable, c->BikeTable, c->BICYCLETable, c->BigBikeTable,
            c->KokyaBETable, c->KazokuTable, c->InfoTable, c->ZIPTable, c->BigBikeKokyaTable,
            c->HokenTable, c->MakerTable};
}

// ---------------------------------------------------------------------------------------------------
// Start and data sets

void BikeModule::start(bool sampleData)
{
    // The database files are ensured first; with sample data the opening is left to switchDataSet,
    // otherwise the two databases open under the current alias, fields are configured and only
    // then are the tables activated.
    shopdata::ensureShopDatabase();
    shopdata::ensureZipDatabase();
    if (sampleData) {
        switchDataSet(QStringLiteral("DadaVira"));
        return;
    }
    c->ZipDatabase->open();
    c->Database1->open();
    configureFields();
    openCloseAll(true);
}

// Every table and Database1 are closed before the alias changes, because an alias cannot be
// switched under open datasets; ZipDatabase is only opened again.
void BikeModule::switchDataSet(const QString &aliasName)
{
    msg::BusyCursor busy;
    openCloseAll(false);
    c->Database1->close();
    c->Database1->setAliasName(aliasName);
    // The comparison ignores case, so "dadavira" also selects the sample data.
    const bool sample = aliasName.compare(QStringLiteral("DadaVira"), Qt::CaseInsensitive) == 0;
    const QString damaged = QStringLiteral("サンプルデータが無いか壊れています");
    // A missing sample folder is not created empty: it is reported.
    if (sample && !shopdata::hasDatabase(aliasName))
        throw AppError(damaged);
    // A failure on the sample data closes everything again and becomes the single damaged-sample
    // message; on any other alias the original error propagates unchanged.
    try {
        c->ZipDatabase->open();
        c->Database1->open();
        configureFields();
        openCloseAll(true);
    } catch (const std::exception &) {
        if (!sample)
            throw;
        openCloseAll(false);
        c->Database1->close();
        throw AppError(damaged);
    }
}

QString BikeModule::aliasName() const
{
    return c->Database1->aliasName();
}

// Sets every standing table active or inactive in list order, under a busy cursor.
void BikeModule::openCloseAll(bool open)
{
    msg::BusyCursor busy;
    for (db::Table *table : standingTables())
        table->setActive(open);
}

// ---------------------------------------------------------------------------------------------------
// Routines

int BikeModule::nextCode(const QString &tableName, const QString &fieldName)
{
    // Uses the shared scratch query, so its previous SQL and rows are lost; table and field names
    // go into the SQL text as given and must be real names.
    db::Query *q = c->KokyakuQuery;
    q->close();
    q->setSql(QStringLiteral("select max(") + fieldName + QStringLiteral(") from ") + tableName);
    q->open();
    // Result is the maximum plus one, else 1: max 41 gives 42, an empty table or a null maximum
    // gives 1, and so does a non-numeric maximum.
    int code = 1;
    const QVariant maximum = q->isEmpty() ? QVariant() : q->field(0)->value();
    bool ok = false;
    const qint64 value = maximum.toLongLong(&ok);
    // The bound keeps the +1 inside int: a maximum of 2147483647 falls back to 1 instead of
    // overflowing.
    if (!maximum.isNull() && ok && value < std::numeric_limits<qint32>::max())
        code = int(value) + 1;
    q->close();
    return code;
}

std::optional<QVariant> BikeModule::previousValue(db::Dataset *dataset, int offset, const QString &fieldName)
{
    // Preconditions: the dataset must be open and the field must be a data field, not a lookup or
    // calculated one; otherwise an AppError is thrown before any value is read.
    if (!dataset->isOpen())
        throw AppError(dataset->objectName() + QStringLiteral("がOpenされていない"));
    if (dataset->fieldByName(fieldName)->kind() != db::FieldKind::Data)
        throw AppError(QStringLiteral("FieldKindが fkDataでない"));
    return dataset->valueAt(offset, fieldName);
}

// The postal helpers below only delegate to the PostalRules built on ZIPTable.
QString BikeModule::addressToCode(const QString &address)
{
    return m_postal->addressToCode(address);
}

std::optional<QString> BikeModule::codeToAddress(const QString &code)
{
    return m_postal->codeToAddress(code);
}

bool BikeModule::fillInGuard() const
{
    return m_postal->fillInGuard();
}

void BikeModule::rederivePostalCodes()
{
    // Any answer but Yes returns before anything is touched.
    if (msg::ask(QStringLiteral("顧客の住所→郵便番号の再置換をします,よろしいでしょうか？")) != msg::Answer::Yes)
        return;
    msg::BusyCursor busy;
    db::Table *customers = c->KokyakuTable;
    // The total record count comes first and the current number second, and both show on MainForm
    // panel 0.
    auto progress = [this](int count, int current) {
        setProgress(kMainForm, 0,
                    QStringLiteral("置換中しばらくお待ちください.総レコード数 ") + QString::number(count)
                        + QStringLiteral(" 処理番号 ") + QString::number(current) + QStringLiteral("です."));
    };
    try {
        // On success the cursor goes back to the first customer before the end message.
        m_postal->rederiveAll(customers, progress);
        customers->first();
        msg::beep(msg::Beep::Information);
        msg::show(msg::Kind::Information, QStringLiteral("顧客の住所→郵便番号の再置換を終了しました."), msg::Buttons::Ok);
    } catch (...) {
        // The record that failed is left as it was; records already passed keep their new codes.
        try {
            // A pending edit of the failing record is cancelled in its own try, so an error while
            // cancelling cannot hide the failure message.
            if (customers->isEditing())
                customers->cancel();
        } catch (const std::exception &) {
        }
        msg::error(QStringLiteral("郵便番号の再置換が正常に終了しません、郵便番号辞書にデータガ無いか\n"
                                  "住所１のデータが間違っている可能性があります."));
    }
    // Panel 0 of MainForm is cleared after success and failure alike.
    setPanel(kMainForm, 0, QString());
}

void BikeModule::fillEmptyReadings()
{
    const ReadingService &readings = ReadingService::shared();
    // Without a reading service the clerk is told why and nothing is changed.
    if (!readings.available()) {
        msg::show(msg::Kind::Warning, QStringLiteral("フリガナを設定できません。\n") + readings.unavailableReason(),
                  msg::Buttons::Ok);
        return;
    }
    // An edit in progress is posted first, so the fill sees what the clerk typed.
    c->KokyakuTable->checkBrowseMode();
    // checkBrowseMode posts a pending edit on both tables before the fill reads the database
    // directly.
    c->KazokuTable->checkBrowseMode();
    msg::BusyCursor busy;
    // The lambda receives done then count, but the text shows count first: 3 done of 10 reads as
    // 10 then 3.
    auto progress = [this](int done, int count) {
        setProgress(kMainForm, 0, QStringLiteral("フリガナを設定しています。対象 %1 件中 %2 件").arg(count).arg(done));
    };
    ReadingFillResult result;
    try {
        // The leading :: reaches the free function, not this member; on failure the progress panel
        // is cleared and the error rethrown.
        result = ::fillEmptyReadings(*c->Database1, readings, progress);
    } catch (...) {
        setPanel(kMainForm, 0, QString());
        throw;
    }
    setPanel(kMainForm, 0, QString());
    // Both tables are refreshed because the fill wrote to the database behind them, and their rows
    // would otherwise show the old readings.
    c->KokyakuTable->refresh();
    c->KazokuTable->refresh();
    msg::show(msg::Kind::Information,
              QStringLiteral("空のフリガナを %1 件設定しました。\n顧客 %2 件、家族 %3 件")
                  .arg(result.total())
                  .arg(result.customers)
                  .arg(result.family),
              msg::Buttons::Ok);
}

void BikeModule::setCustomerChooser(CustomerChooser *chooser)
{
    // The chooser is not owned; it may be null, in which case VehicleTableNewRecord aborts outside
    // the customer form.
    m_customerChooser = chooser;
}

CustomerChooser *BikeModule::customerChooser() const
{
    return m_customerChooser;
}

// One site per form name: a site with a name already present replaces the old one in place,
// keeping its position in the list.
void BikeModule::registerForm(FormSite *site)
{
    for (FormSite *&existing : m_forms) {
        if (existing->formName() == site->formName()) {
            existing = site;
            return;
        }
    }
    m_forms.append(site);
}

void BikeModule::unregisterForm(FormSite *site)
{
    // Removes by pointer, so a site already replaced by a newer one with the same name leaves the
    // list unchanged.
    m_forms.removeAll(site);
}

// First site with that name, or null when none is registered; every helper below then does
// nothing.
FormSite *BikeModule::form(const QString &formName) const
{
    for (FormSite *site : m_forms) {
        if (site->formName() == formName)
            return site;
    }
    return nullptr;
}

void BikeModule::setPanel(const QString &formName, int panel, const QString &text) const
{
    if (FormSite *site = form(formName))
        site->showStatus(panel, text);
}

// The text is built only when the form is registered, so counts are not computed for closed forms.
void BikeModule::setPanel(const QString &formName, int panel, const std::function<QString()> &makeText) const
{
    if (FormSite *site = form(formName))
        site->showStatus(panel, makeText());
}

void BikeModule::setProgress(const QString &formName, int panel, const QString &text) const
{
    if (FormSite *site = form(formName))
        site->showProgress(panel, text);
}

bool BikeModule::focusField(const QString &formName, const db::Dataset &dataset, const QString &fieldName) const
{
    // False when the form is not registered or its site could not focus the field.
    FormSite *site = form(formName);
    return site && site->focusField(dataset, fieldName);
}

void BikeModule::moveToColumn(const QString &formName, const db::Dataset &dataset, int column) const
{
    if (FormSite *site = form(formName))
        site->moveToColumn(dataset, column);
}

bool BikeModule::isShown(const QString &formName) const
{
    const FormSite *site = form(formName);
    return site && site->isShown();
}

// ---------------------------------------------------------------------------------------------------
// Fields: era dates, postal codes, checks, lookups

void BikeModule::configureFields()
{
    // Fields belong to their datasets for good; handlers are set again after a switch of the data set
    // (setting one replaces the previous), lookups only once.
    configureDateFields();
    // Checks and date handlers are attached on every configuration, replacing the earlier ones;
    // lookups only on the first.
    configureChecks();
    if (!m_fieldsConfigured)
        configureLookups();

    // The same edit mask is given to the four postal code fields.
    const QString mask = QStringLiteral("000\\-9999;1;_");
    for (auto [table, field] : {std::pair{c->KokyakuTable, "POST_CODE"}, {c->KokyakuTable, "COMP_POST_CODE"},
                                {c->MakerTable, "M_POST_CODE"}, {c->HoKenConpTable, "AGN_POST_CODE"}})
        table->fieldByName(QString::fromLatin1(field))->setEditMask(mask);
    // Each postal code field is paired with an address field; only the customer's home code uses
    // the Home variant, the others General.
    m_postal->attach(c->KokyakuTable, QStringLiteral("POST_CODE"), QStringLiteral("ADDRESS1"), PostalRules::Variant::Home);
    m_postal->attach(c->KokyakuTable, QStringLiteral("COMP_POST_CODE"), QStringLiteral("COMPANY_ADDRESS"),
                     PostalRules::Variant::General);
    m_postal->attach(c->MakerTable, QStringLiteral("M_POST_CODE"), QStringLiteral("AGN_ADDRESS"),
                     PostalRules::Variant::General);
    m_postal->attach(c->HoKenConpTable, QStringLiteral("AGN_POST_CODE"), QStringLiteral("AGN_ADDRESS"),
                     PostalRules::Variant::General);

    // E_KEISIKI is forced to upper case as it is typed.
    datafields::attachUpperCase(c->BigBikeTable->fieldByName(QStringLiteral("E_KEISIKI")));
    // The flag is set only after everything above succeeded, so a failed configuration tries the
    // lookups again on the next one.
    m_fieldsConfigured = true;
}

void BikeModule::configureDateFields()
{
    const struct {
        db::Table *table;
        const char *field;
        bool restrictKeys;
    } dates[] = {
        {c->KokyakuTable, "BIRTHDAY", true},     {c->KokyakuTable, "RGIST_DATE", false},
        {c->KazokuTable, "BIRTHDAY", true},      {c->BikeTable, "TOUROKU_DATE", true},
        {c->BikeTable, "HAISYA_DATE", true},     {c->BICYCLETable, "TOUROKU_DATE", true},
        {c->BigBikeTable, "TOUROKU_DATE", true}, {c->BigBikeTable, "SYAKEN_DATE", true},
        {c->BigBikeTable, "HAISYA_DATE", true},  {c->HokenTable, "HOKEN_START", true},
        {c->HokenTable, "HOKEN_END", true},      {c->HokenTable, "CONT_DATE", true},
    };
    // Each of the twelve listed dates gets the era date handling; only RGIST_DATE leaves keys
    // unrestricted.
    for (const auto &d : dates)
        datafields::attachEraDate(d.table->fieldByName(QString::fromLatin1(d.field)), d.restrictKeys);
    // START_YEAR_MON holds a year and month only, so it gets the era year-month handling instead.
    datafields::attachEraYearMonth(c->BigBikeTable->fieldByName(QStringLiteral("START_YEAR_MON")));
}

void BikeModule::addCheck(db::Dataset *dataset, const QString &fieldName, FieldCheck check)
{
    // The check is stored under the upper-case field name for runChecks and also set as the
    // field's OnValidate; adding a check for the same field again replaces both.
    db::Field *field = dataset->fieldByName(fieldName);
    c->checks[dataset].insert(field->fieldName().toUpper(), check);
    field->setOnValidate(check);
}

void BikeModule::configureChecks()
{
    // Throws the required-field error when the value is null or an empty string; anything else
    // passes.
    auto required = [](db::Field &field) {
        if (isEmptyValue(field))
            throwRequired(field);
    };
    // The label names the field in the message ("氏名が未入力です"), as the forms caption it.
    const struct {
        db::Table *table;
        const char *field;
        const char *label;
    } requiredFields[] = {
        {c->KokyakuTable, "NAME", "氏名"},
        {c->KazokuTable, "NAME", "氏名"},
        {c->BikeTable, "SYARYOU_NO", "車両番号"}, // the key: never posted empty
        {c->BikeTable, "SYASEKI_NO", "車籍番号"},
        {c->BikeTable, "TOUROKU_DATE", "登録年月日"},
        {c->BICYCLETable, "TOUROKU_NO", "登録番号"},
        {c->BigBikeTable, "SYATAI_NO", "車台番号"},
        {c->BigBikeTable, "SYARYOU_NO", "車両番号"},
        {c->BigBikeTable, "TOUROKU_DATE", "登録年月日"},
        {c->MakerTable, "MAKER", "ﾒｰｶｰ名"},
        {c->MakerTable, "AGN_GOODS", "商品分類"},
        {c->HoKenConpTable, "H_CONPANY", "保険会社名"},
        {c->HokenTable, "HOKEN_START", "保険（自）"},
        {c->HokenTable, "HOKEN_END", "保険（至）"},
        {c->HokenTable, "CONT_DATE", "契約日"},
    };
    // The label is set before the check is added, because throwRequired builds its message from
    // it.
    for (const auto &r : requiredFields) {
        r.table->fieldByName(QString::fromLatin1(r.field))->setDisplayLabel(QString::fromUtf8(r.label));
        addCheck(r.table, QString::fromLatin1(r.field), required);
    }
    // SHOUMEI_NO gets only a label here; its check is the conditional one below.
    c->HokenTable->fieldByName(QStringLiteral("SHOUMEI_NO"))->setDisplayLabel(QStringLiteral("証明書番号"));

    // The certificate number is asked for only in the insurance form, and not for the first policy.
    db::Table *hoken = c->HokenTable;
    // HokenTable is not among the tables whose BeforePost runs runChecks, so this check runs only
    // as the field's OnValidate.
    addCheck(hoken, QStringLiteral("SHOUMEI_NO"), [hoken](db::Field &field) {
        // Required only when the table already shows at least one record, the insurance form is
        // active and the value is empty: with no record yet, an empty number passes.
        if (hoken->recordCount() >= 1 && forms::activeFormName() == kHokenForm && isEmptyValue(field))
            throwRequired(field);
    });

    // An empty address asks Yes/No; No lets the post go on with the address empty.
    addCheck(c->KokyakuTable, QStringLiteral("ADDRESS1"), [](db::Field &field) {
        if (!isEmptyValue(field))
            return;
        const msg::Answer answer = msg::show(msg::Kind::Warning, QStringLiteral("住所１が未入力ですが、再入力しますか"),
                                             msg::Buttons::YesNo);
        if (answer == msg::Answer::Yes)
            throw Abort(); // the record stays in edit state for the address to be filled in
    });
}

void BikeModule::configureLookups()
{
    // Adds a string lookup field that maps the key in the table to the matching source key and
    // shows the result field; a name already present is skipped, so running twice never duplicates
    // a field.
    auto lookup = [](db::Table *table, const char *name, const char *key, db::Dataset *source,
                     const char *sourceKey, const char *result, int size, bool cached, bool visible = true,
                     bool readOnly = false) {
        if (table->findField(QString::fromLatin1(name)))
            return;
        db::LookupDef def;
        def.keyFields = QString::fromLatin1(key);
        def.lookupDataset = source;
        def.lookupKeyFields = QString::fromLatin1(sourceKey);
        def.resultField = QString::fromLatin1(result);
        def.cached = cached;
        db::Field *f = table->addLookupField(QString::fromLatin1(name), db::FieldType::String, size, def);
        f->setVisible(visible);
        f->setReadOnly(readOnly);
    };
    // The maker-name lookups are hidden; the Name lookup on BigBikeTable is visible and read-only.
    lookup(c->BikeTable, "MakerName", "MAKER", c->MakerTable, "MAKER", "MAKER", 20, true, false);
    lookup(c->BikeTable, "Name", "ID", c->KokyakuTable, "ID", "NAME", 16, true);
    lookup(c->BICYCLETable, "MakerName", "MAKER", c->MakerTable, "MAKER", "MAKER", 20, false, false);
    lookup(c->BICYCLETable, "Name", "ID", c->KokyakuTable, "ID", "NAME", 16, true);
    lookup(c->BigBikeTable, "BIG_MAKER", "MAKER", c->MakerTable, "MAKER", "MAKER", 20, true, false);
    lookup(c->BigBikeTable, "Name", "ID", c->KokyakuTable, "ID", "NAME", 16, true, true, true);
    lookup(c->KazokuTable, "ZOKUGARA2", "ZOKUGARA", c->ZokugaraTable, "ZOKUGARA", "ZOKUGARA", 4, false);
    lookup(c->HokenTable, "H_CONPANY", "HC_CODE", c->HoKenConpTable, "HC_CODE", "H_CONPANY", 30, false);
}

void BikeModule::runChecks(db::Dataset &dataset, bool focusInActiveForm)
{
    // value() gives an empty hash for a dataset without checks, and then every field is skipped.
    const auto checks = c->checks.value(&dataset);
    // Fields are checked in the dataset's field order, so the first failing field in that order is
    // the one reported and focused.
    for (db::Field *field : dataset.fields()) {
        const auto check = checks.constFind(field->fieldName().toUpper());
        if (check == checks.constEnd())
            continue;
        // The lookup uses the upper-case name, matching the key stored by addCheck.
        try {
            (*check)(*field);
        } catch (const Abort &) {
            throw; // the address question's silent stop: nothing to point at
        } catch (...) {
            if (focusInActiveForm) {
                // The editor is sought in the active form only; if that form does not show the
                // field, nothing gets focus and the error still propagates.
                focusField(forms::activeFormName(), dataset, field->fieldName());
            } else {
                // The field's own editor, in whichever form shows it.
                for (FormSite *site : m_forms) {
                    if (site->focusField(dataset, field->fieldName()))
                        break;
                }
            }
            // Rethrowing stops the post, which leaves the record in edit state.
            throw;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Events

void BikeModule::wireEvents()
{
    using E = db::DatasetEvent;
    // Adapts a handler without arguments to the dataset callback; handlers are wired once, in the
    // constructor, and survive data set switches.
    auto on = [](db::Dataset *dataset, E event, std::function<void()> handler) {
        dataset->on(event, [handler](db::Dataset &) { handler(); });
    };

    // Numbering and defaults of new records.
    on(c->KokyakuTable, E::OnNewRecord, [this] { KokyakuTableNewRecord(); });
    on(c->KazokuTable, E::OnNewRecord, [this] { KazokuTableNewRecord(); });
    on(c->KazokuJyoQuery, E::OnNewRecord, [this] { KazokuJyoQueryNewRecord(); });
    on(c->MakerTable, E::OnNewRecord, [this] { MakerTableNewRecord(); });
    on(c->HoKenConpTable, E::OnNewRecord, [this] { HoKenConpTableNewRecord(); });
    // KazokuTable's BeforeInsert marks the entry form as editing before the new record exists.
    on(c->KazokuTable, E::BeforeInsert, [this] { KazokuTableBeforeInsert(); });

    // Checks before posting.
    for (db::Table *table : {c->KokyakuTable, c->KazokuTable, c->BikeTable, c->BigBikeTable, c->MakerTable,
                             c->HoKenConpTable})
        table->on(E::BeforePost, [this](db::Dataset &dataset) { BeforePostChecks(dataset); });
    // BICYCLETable runs its checks without restricting focus to the active form.
    on(c->BICYCLETable, E::BeforePost, [this] { BICYCLETableBeforePost(); });

    // Customers.
    on(c->KokyakuTable, E::AfterEdit, [this] { KokyakuTableAfterEdit(); });
    on(c->KokyakuTable, E::AfterPost, [this] { KokyakuTableAfterPostOrCancel(); });
    on(c->KokyakuTable, E::AfterCancel, [this] { KokyakuTableAfterPostOrCancel(); });
    on(c->KokyakuTable, E::AfterDelete, [this] { KokyakuTableAfterDelete(); });
    on(c->KokyakuTable, E::AfterScroll, [this] { KokyakuTableAfterScroll(); });
    on(c->KazokuTable, E::AfterEdit, [this] { KazokuTableAfterEdit(); });
    on(c->KazokuTable, E::AfterPost, [this] { KazokuTableAfterPostOrCancel(); });
    on(c->KazokuTable, E::AfterCancel, [this] { KazokuTableAfterPostOrCancel(); });

    // Vehicles.
    for (db::Table *table : {c->BikeTable, c->BICYCLETable, c->BigBikeTable}) {
        // Each vehicle table gets its own handlers, bound to that table; AfterDelete reuses the
        // post handler without clearing the editing mark.
        on(table, E::BeforeInsert, [this, table] { VehicleTableBeforeInsert(table); });
        on(table, E::OnNewRecord, [this, table] { VehicleTableNewRecord(table); });
        on(table, E::AfterEdit, [this] { VehicleTableAfterEdit(); });
        on(table, E::AfterPost, [this, table] { VehicleTableAfterPost(table, true); });
        on(table, E::AfterCancel, [this] { VehicleTableAfterCancel(); });
        on(table, E::AfterDelete, [this, table] { VehicleTableAfterPost(table, false); });
        on(table, E::AfterScroll, [this, table] { VehicleTableAfterScroll(table); });
    }

    // Trading partners.
    for (db::Table *table : {c->MakerTable, c->HoKenConpTable})
        on(table, E::AfterScroll, [this, table] { TorihikiTableAfterScroll(table); });
    // A posted or deleted maker refreshes the maker list of every registered form.
    on(c->MakerTable, E::AfterPost, [this] { MakerTableAfterChange(); });
    on(c->MakerTable, E::AfterDelete, [this] { MakerTableAfterChange(); });

    // Browser selections.
    on(c->KokJyoQuery, E::AfterScroll, [this] { KokJyoQueryAfterScroll(); });
    on(c->SyasekiQuery, E::AfterScroll, [this] { SyasekiQueryAfterScroll(); });
}

void BikeModule::KokyakuTableNewRecord()
{
    db::Table *t = c->KokyakuTable;
    // ID is the highest existing ID plus one, read from the database: with 120 as the highest, the
    // new customer gets 121.
    t->fieldByName(QStringLiteral("ID"))->setAsInteger(nextCode(QStringLiteral("KOKYAKU"), QStringLiteral("ID")));
    t->fieldByName(QStringLiteral("RGIST_DATE"))->setAsDate(QDate::currentDate());
    // Outside the browse form the entry form is marked and, if shown, NAME gets focus; in the
    // browse form the grid moves to column 1.
    if (forms::activeFormName() != kKokJyoForm) {
        setPanel(kKokyakuForm, 1, kEditing);
        if (isShown(kKokyakuForm))
            focusField(kKokyakuForm, *t, QStringLiteral("NAME"));
    } else {
        moveToColumn(kKokJyoForm, *t, 1);
        setPanel(kKokJyoForm, 1, kEditing);
    }
}

int BikeModule::nextFamilyNumber(qint64 customerId)
{
    // Uses its own scratch query, so nextCode's scratch query is not disturbed; the customer ID is
    // written into the SQL as a number.
    db::Query *q = c->KazokuQuery;
    q->close();
    q->setSql(QStringList{QStringLiteral("SELECT DISTINCT D.KAZOKU_NO FROM \"KAZOKU.DB\" D, \"KOKYAKU.DB\" D1"),
                          QStringLiteral("WHERE (D1.ID = D.ID) AND (D1.ID = ") + QString::number(customerId)
                              + QStringLiteral(" )ORDER BY  D.KAZOKU_NO")});
    q->open();
    int number = 1;
    if (!q->isEmpty()) {
        q->last();
        // Rows come sorted ascending, so the last one holds the highest number: numbers 1, 2 and 5
        // give 6; no rows gives 1.
        number = q->field(0)->asInteger() + 1;
    }
    q->close();
    return number;
}

void BikeModule::KazokuTableNewRecord()
{
    db::Table *t = c->KazokuTable;
    // The detail link has set ID from the master customer already.
    QVariant id = t->fieldValue(QStringLiteral("ID"));
    // Falls back to the current customer when the link has left ID null.
    if (id.isNull())
        id = c->KokyakuTable->fieldValue(QStringLiteral("ID"));
    t->fieldByName(QStringLiteral("KAZOKU_NO"))->setAsInteger(nextFamilyNumber(id.toLongLong()));
}

void BikeModule::KazokuJyoQueryNewRecord()
{
    db::Query *q = c->KazokuJyoQuery;
    // The family member belongs to the current browse row of KokJyoQuery; its ID is stored as a
    // 32-bit integer.
    const qint64 id = c->KokJyoQuery->fieldValue(QStringLiteral("ID")).toLongLong();
    q->fieldByName(QStringLiteral("ID"))->setAsInteger(qint32(id));
    q->fieldByName(QStringLiteral("KAZOKU_NO"))->setAsInteger(nextFamilyNumber(id));
    // The grid moves to column 2, past the ID and number just filled.
    moveToColumn(kKokJyoForm, *q, 2);
}

void BikeModule::MakerTableNewRecord()
{
    // The maker code is the highest M_CODE plus one, then the grid moves past it to column 1.
    c->MakerTable->fieldByName(QStringLiteral("M_CODE"))
        ->setAsInteger(nextCode(QStringLiteral("MAKER"), QStringLiteral("M_CODE")));
    moveToColumn(kTorihikiForm, *c->MakerTable, 1);
}

void BikeModule::HoKenConpTableNewRecord()
{
    // Same numbering as makers, on HC_CODE of HOKEN_CONP.
    c->HoKenConpTable->fieldByName(QStringLiteral("HC_CODE"))
        ->setAsInteger(nextCode(QStringLiteral("HOKEN_CONP"), QStringLiteral("HC_CODE")));
    moveToColumn(kTorihikiForm, *c->HoKenConpTable, 1);
}

void BikeModule::VehicleTableBeforeInsert(db::Table *table)
{
    // Only the vehicle browse and registration forms are marked; inserts from any other form
    // change no panel.
    const QString active = forms::activeFormName();
    if (active == kSyaJyoForm) {
        setPanel(kSyaJyoForm, 1, kEditing);
    } else if (active == kBikeRegistForm) {
        setPanel(kBikeRegistForm, 1, kEditing);
        // The register number of a moped, not the first field of its page.
        const QString first = table == c->BikeTable      ? QStringLiteral("SYASEKI_NO")
                              : table == c->BICYCLETable ? QStringLiteral("TOUROKU_NO")
                                                         : QStringLiteral("SYARYOU_NO");
        focusField(kBikeRegistForm, *table, first);
    }
}

void BikeModule::VehicleTableNewRecord(db::Table *table)
{
    try {
        // A vehicle needs an existing customer, so an empty customer table refuses the insert with
        // a message.
        if (c->KokyakuTable->isEmpty())
            throw AppError(QStringLiteral("顧客の登録を済ましてから車籍を登録してください"));
        if (forms::activeFormName() == kKokyakuForm)
            return; // the customer entry form supplies the owner
        // A missing chooser or a cancelled choice aborts the insert silently.
        if (!m_customerChooser || !m_customerChooser->chooseCustomer())
            throw Abort();
        // The owner is whatever record is current in KokyakuTable once the chooser returns true.
        table->fieldByName(QStringLiteral("ID"))->setValue(c->KokyakuTable->fieldValue(QStringLiteral("ID")));
        if (table == c->BikeTable) {
            // Only BikeTable records get the default type and new-vehicle values.
            table->fieldByName(QStringLiteral("SYASYUBETU"))->setAsString(QStringLiteral("単車型"));
            table->fieldByName(QStringLiteral("SINKOSYA"))->setAsString(QStringLiteral("新車"));
        }
    } catch (...) {
        // No record is inserted: the editing mark set before the insert must not stay.
        const QString active = forms::activeFormName();
        // The rethrow cancels the insert, so the editing mark set in BeforeInsert is cleared
        // first.
        if (active == kSyaJyoForm || active == kBikeRegistForm)
            setPanel(active, 1, QString());
        throw;
    }
}

void BikeModule::KazokuTableBeforeInsert()
{
    // In the entry form the panel is marked and NAME focused; in the browse form only the panel is
    // marked.
    const QString active = forms::activeFormName();
    if (active == kKokyakuForm) {
        setPanel(kKokyakuForm, 1, kEditing);
        focusField(kKokyakuForm, *c->KazokuTable, QStringLiteral("NAME"));
    } else if (active == kKokJyoForm) {
        setPanel(kKokJyoForm, 1, kEditing);
    }
}

void BikeModule::BeforePostChecks(db::Dataset &dataset)
{
    // Checks run first, so a record failing them throws before its reading is filled.
    runChecks(dataset, true);
    if (&dataset == c->KokyakuTable || &dataset == c->KazokuTable)
        fillEmptyReading(dataset);
}

// A customer or family member posted with a name and no reading gets the reading of the name; a reading
// that is there (typed, or given by the input method) is kept.
void BikeModule::fillEmptyReading(db::Dataset &dataset)
{
    db::Field *name = dataset.findField(QStringLiteral("NAME"));
    db::Field *kana = dataset.findField(QStringLiteral("KANA"));
    // Skips when either field is missing, the reading has any non-blank text, or the name is blank
    // after trimming: a name of only spaces gets no reading.
    if (!name || !kana || !kana->asString().trimmed().isEmpty() || name->asString().trimmed().isEmpty())
        return;
    const ReadingService &readings = ReadingService::shared();
    // Without the service the reading stays empty and the post goes on; the result is bounded by
    // the reading field's size.
    if (readings.available())
        kana->setAsString(readings.readingOf(name->asString(), kana->size()));
}

void BikeModule::BICYCLETableBeforePost()
{
    // Passing false searches every registered form for the failing field's editor instead of only
    // the active one.
    runChecks(*c->BICYCLETable, false);
}

void BikeModule::KokyakuTableAfterEdit()
{
    // Every form other than the entry form routes the mark to the browse form.
    setPanel(forms::activeFormName() == kKokyakuForm ? kKokyakuForm : kKokJyoForm, 1, kEditing);
}

void BikeModule::KokyakuTableAfterPostOrCancel()
{
    // After a post or cancel the browse form also loses its inserted mark on panel 2.
    if (forms::activeFormName() == kKokyakuForm) {
        setPanel(kKokyakuForm, 1, QString());
    } else {
        setPanel(kKokJyoForm, 1, QString());
        setPanel(kKokJyoForm, 2, QString());
    }
}

void BikeModule::KokyakuTableAfterDelete()
{
    // The count is written to the entry form's panel 2 even when another form is active.
    setPanel(kKokyakuForm, 2, [this] { return countText(c->KokyakuTable); });
}

void BikeModule::KokyakuTableAfterScroll()
{
    db::Table *t = c->KokyakuTable;
    // During an insert the browse form shows the inserted mark; otherwise it shows the position
    // and clears the editing mark.
    if (t->state() == db::DatasetState::Insert) {
        setPanel(kKokJyoForm, 2, kInserted);
    } else {
        setPanel(kKokJyoForm, 2, [t] { return positionText(t); });
        setPanel(kKokJyoForm, 1, QString());
    }
}

void BikeModule::KazokuTableAfterEdit()
{
    // Family edits mark the same panel as customer edits, in the entry form or else the browse
    // form.
    setPanel(forms::activeFormName() == kKokyakuForm ? kKokyakuForm : kKokJyoForm, 1, kEditing);
}

void BikeModule::KazokuTableAfterPostOrCancel()
{
    setPanel(forms::activeFormName() == kKokyakuForm ? kKokyakuForm : kKokJyoForm, 1, QString());
}

void BikeModule::VehicleTableAfterEdit()
{
    const QString active = forms::activeFormName();
    // Edits from other forms change no panel.
    if (active == kSyaJyoForm || active == kBikeRegistForm)
        setPanel(active, 1, kEditing);
}

void BikeModule::VehicleTableAfterPost(db::Table *table, bool clearEditing)
{
    // In the browse form the count goes to its panel 2; otherwise to the registration form, whose
    // editing mark is cleared only after a post, not after a delete.
    if (forms::activeFormName() == kSyaJyoForm) {
        setPanel(kSyaJyoForm, 2, [table] { return countText(table); });
    } else {
        setPanel(kBikeRegistForm, 2, [table] { return countText(table); });
        if (clearEditing)
            setPanel(kBikeRegistForm, 1, QString());
    }
}

void BikeModule::VehicleTableAfterCancel()
{
    const QString active = forms::activeFormName();
    // The browse form clears both panels; the registration form only its editing mark.
    if (active == kSyaJyoForm) {
        setPanel(kSyaJyoForm, 1, QString());
        setPanel(kSyaJyoForm, 2, QString());
    } else if (active == kBikeRegistForm) {
        setPanel(kBikeRegistForm, 1, QString());
    }
}

void BikeModule::VehicleTableAfterScroll(db::Table *table)
{
    // Always written to the vehicle browse form, whichever form is active.
    if (table->state() == db::DatasetState::Insert) {
        setPanel(kSyaJyoForm, 2, kInserted);
    } else {
        setPanel(kSyaJyoForm, 2, [table] { return positionText(table); });
        setPanel(kSyaJyoForm, 1, QString());
    }
}

void BikeModule::TorihikiTableAfterScroll(db::Table *table)
{
    // Browse shows position and clears the mark; Insert shows the mark and the count; any other
    // state, such as Edit, leaves the panels as they are.
    if (table->state() == db::DatasetState::Browse) {
        setPanel(kTorihikiForm, 2, [table] { return positionText(table); });
        setPanel(kTorihikiForm, 1, QString());
    } else if (table->state() == db::DatasetState::Insert) {
        setPanel(kTorihikiForm, 1, kEditing);
        setPanel(kTorihikiForm, 2, [table] { return countText(table); });
    }
}

void BikeModule::KokJyoQueryAfterScroll()
{
    // The query positions are read when the panel is written, after each scroll.
    setPanel(kKokJyoForm, 2, [this] { return positionText(c->KokJyoQuery); });
}

void BikeModule::SyasekiQueryAfterScroll()
{
    setPanel(kSyaJyoForm, 2, [this] { return positionText(c->SyasekiQuery); });
}

void BikeModule::MakerTableAfterChange()
{
    // Each registered site refreshes its maker list, so a changed maker shows in every open form.
    for (FormSite *site : m_forms)
        site->refreshMakerList();
}
