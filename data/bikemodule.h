#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class CustomerChooser;
class FormSite;
class PostalRules;

namespace db {
class BatchMove;
class Database;
class DataSource;
class Dataset;
class Field;
class Query;
class Table;
} // namespace db

// The program's data module: it owns every table, query, data source and batch move, declares the links
// and lookups between them, and carries the record rules (numbering, required fields, the owner of a new
// vehicle, era dates, postal codes, status reporting). Forms bind to its components and own no data.
//
// The components are children of the module with their Qt objectName set to the names below, so a form
// or a test may also find them with findChild. Every table and query is bound to Database1 (local name
// DB, alias "Vova" or "DadaVira"), except ZIPTable, which reads the postal-code dictionary of the alias
// "Zip" through ZipDatabase.
//
//   BikeModule module;                 // one per program run
//   module.start(/*sampleData*/ false); // opens the database and the twelve standing tables
//   module.KokyakuTable()->append();   // numbered by the module: ID and RGIST_DATE are set
class BikeModule : public QObject {
    Q_OBJECT

public:
    explicit BikeModule(QObject *parent = nullptr);
    ~BikeModule() override; // closes every table and both databases

    // --- Starting and switching the data set
    // Creates the shop's database "Vova" and an empty postal dictionary "Zip" where missing, binds
    // Database1 to "DadaVira" (sample data) or "Vova", opens it and opens the twelve standing tables.
    // Throws AppError "サンプルデータが無いか壊れています" when the sample data cannot be opened.
    void start(bool sampleData = false);
    // Closes the twelve tables and Database1, rebinds it to the alias ("Vova" or "DadaVira"), opens it and
    // opens the twelve tables. Failing for "DadaVira", throws "サンプルデータが無いか壊れています" and leaves
    // the tables and Database1 closed.
    void switchDataSet(const QString &aliasName);
    QString aliasName() const;

    // --- Components
    db::Database *Database1() const;
    db::Database *ZipDatabase() const;

    db::Table *KokyakuTable() const;
    db::Table *KokyaBikeTable() const;    // owner of the current moped
    db::Table *KokyaBETable() const;      // owner of the current bicycle
    db::Table *BigBikeKokyaTable() const; // owner of the current motorcycle
    db::Table *KazokuTable() const;
    db::Table *BikeTable() const;
    db::Table *BICYCLETable() const;
    db::Table *BigBikeTable() const;
    db::Table *HokenTable() const;
    db::Table *DelHokenTable() const;
    db::Table *InfoTable() const;
    db::Table *MakerTable() const;
    db::Table *HoKenConpTable() const;
    db::Table *ZokugaraTable() const;
    db::Table *IDImageTable() const;
    db::Table *PrnTable() const;
    db::Table *ZIPTable() const;

    db::Query *KokyakuQuery() const;   // scratch query of nextCode()
    db::Query *KazokuQuery() const;    // scratch query of family numbering
    db::Query *KazokuJyoQuery() const; // family rows of the browser's current customer (live)
    db::Query *KokJyoQuery() const;    // the customer browser's selection (live)
    db::Query *InfoQuery() const;
    db::Query *SyasekiQuery() const;   // vehicle selections and expiry lists (live)

    db::DataSource *KokyakuDataSource() const;
    db::DataSource *KokyaBikeDataSource() const;
    db::DataSource *KokyaBEDataSource() const;
    db::DataSource *BigBikeKokyaDataSource() const;
    db::DataSource *KazokuDataSource() const;
    db::DataSource *BikeDataSource() const;
    db::DataSource *BICYCLEDataSource() const;
    db::DataSource *BigBikeDataSource() const;
    db::DataSource *HokenDataSource() const; // auto-edit
    db::DataSource *DelHokenDataSource() const;
    db::DataSource *InfoDataSource() const; // auto-edit
    db::DataSource *MakerDataSource() const;
    db::DataSource *HoKenConpDataSource() const;
    db::DataSource *ZokugaraDataSource() const;
    db::DataSource *IDImageDataSource() const; // auto-edit
    db::DataSource *PrnDataSource() const;     // auto-edit
    db::DataSource *ZIPDataSource() const;
    db::DataSource *KokJyoDataSource() const;
    db::DataSource *KazokuJyoDataSource() const;
    db::DataSource *InfoQueryDataSource() const;
    db::DataSource *SyasekiDataSource() const;

    db::BatchMove *PrnBatchMove() const; // copy mode into PrnTable unless a caller changes it

    // The twelve tables that are opened and closed together, in their order.
    QList<db::Table *> standingTables() const;

    // --- Routines for the forms
    // Opens (true) or closes (false) the twelve standing tables in order, under the hourglass cursor.
    void openCloseAll(bool open);
    // The largest value of the field plus one ("select max(field) from table" on KokyakuQuery); 1 when
    // the table is empty. Other failures of the query propagate.
    int nextCode(const QString &tableName, const QString &fieldName);
    // The field's value in the record `offset` positions away (the system passes -1), without moving;
    // nullopt when there is no such record. Throws AppError "<component>がOpenされていない" for a closed
    // dataset and "FieldKindが fkDataでない" for a lookup or calculated field.
    std::optional<QVariant> previousValue(db::Dataset *dataset, int offset, const QString &fieldName);

    // --- Postal codes (dictionary through ZIPTable)
    // Address to seven digits, or empty after the beep and "検索の結果、記入された住所は郵便番号辞書には
    // ありません！" when the address is not found (no message for an empty address).
    QString addressToCode(const QString &address);
    // Prefecture + address of the first dictionary record of the code ("460-0008"); nullopt when none.
    // Throws ConversionError when the code is not a number.
    std::optional<QString> codeToAddress(const QString &code);
    // The main menu's "住所→郵便番号自動変換(&A)": asks, then re-derives every customer's postal codes
    // from the addresses, showing the progress in the main window's status panel.
    void rederivePostalCodes();
    // Fills every empty reading of the customers and family members from their names in one
    // transaction, with progress in the main window's status panel and a summary; without the reading
    // dictionary it says what to install.
    void fillEmptyReadings();
    // Set by a code-to-address fill just before it writes the address, so that the address does not
    // derive a postal code again.
    bool fillInGuard() const;

    // --- The forms (see formsite.h for their contract)
    // Registers a form under its formName() (not owned); a later registration of the same name replaces
    // it. The form unregisters before it goes.
    void registerForm(FormSite *site);
    void unregisterForm(FormSite *site);
    // The registered form of that name, or nullptr.
    FormSite *form(const QString &formName) const;

    // --- Hooks
    // The customer search dialog used by the new-vehicle rule (not owned; nullptr: none, and a new
    // vehicle outside the customer entry form is cancelled).
    void setCustomerChooser(CustomerChooser *chooser);
    CustomerChooser *customerChooser() const;

private:
    struct Components;
    std::unique_ptr<Components> c;
    std::unique_ptr<PostalRules> m_postal;
    CustomerChooser *m_customerChooser = nullptr;
    QList<FormSite *> m_forms;
    bool m_fieldsConfigured = false;

    void createComponents();
    void wireEvents();
    void configureFields();
    void configureDateFields();
    void configureChecks();
    void configureLookups();

    // Record rules, named after component and event.
    void KokyakuTableNewRecord();
    void KazokuTableNewRecord();
    void KazokuJyoQueryNewRecord();
    void MakerTableNewRecord();
    void HoKenConpTableNewRecord();
    void VehicleTableNewRecord(db::Table *table);
    void VehicleTableBeforeInsert(db::Table *table);
    void KazokuTableBeforeInsert();
    void BeforePostChecks(db::Dataset &dataset);
    void BICYCLETableBeforePost();

    void KokyakuTableAfterEdit();
    void KokyakuTableAfterPostOrCancel();
    void KokyakuTableAfterDelete();
    void KokyakuTableAfterScroll();
    void KazokuTableAfterEdit();
    void KazokuTableAfterPostOrCancel();
    void VehicleTableAfterEdit();
    void VehicleTableAfterPost(db::Table *table, bool clearEditing);
    void VehicleTableAfterCancel();
    void VehicleTableAfterScroll(db::Table *table);
    void TorihikiTableAfterScroll(db::Table *table);
    void KokJyoQueryAfterScroll();
    void SyasekiQueryAfterScroll();
    void MakerTableAfterChange();

    // Field checks: run when the field is set and again before a post.
    using FieldCheck = std::function<void(db::Field &field)>;
    void addCheck(db::Dataset *dataset, const QString &fieldName, FieldCheck check);
    void runChecks(db::Dataset &dataset, bool focusInActiveForm);
    void fillEmptyReading(db::Dataset &dataset);
    int nextFamilyNumber(qint64 customerId);

    // Status texts, focus and grid columns of a registered form; nothing when the form is not registered.
    // setProgress shows a long loop's progress at once, without the event loop.
    void setPanel(const QString &formName, int panel, const QString &text) const;
    // The same with a text made only when that form is there to show it: a count or position reads
    // the whole table, which is wasted while no window shows it (every table opening at start).
    void setPanel(const QString &formName, int panel, const std::function<QString()> &makeText) const;
    void setProgress(const QString &formName, int panel, const QString &text) const;
    bool focusField(const QString &formName, const db::Dataset &dataset, const QString &fieldName) const;
    void moveToColumn(const QString &formName, const db::Dataset &dataset, int column) const;
    bool isShown(const QString &formName) const;
};
