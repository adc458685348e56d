/*
 * Builds the per-test shop environment in the temporary home folder and implements the recorded
 * form that stands in for a window. The constructor copies the shipped INI files, creates the shop
 * database and writes the fixture postal dictionary. module() starts the data module lazily, and
 * addForm registers forms with it. The destructor tears the module down before the forms.
 */
#include "datatest.h"

#include "aliases.h"
#include "bikemodule.h"
#include "database.h"
#include "dataset.h"

#include <QDir>
#include <QFile>

DataTest::DataTest()
{
    // The name is cleared at both ends of the test so no earlier test's active form name carries
    // over.
    forms::setActiveFormName(QString());
    // The shipped INI files, as the program's home folder has them.
    const QDir dist(QStringLiteral(BIKE_DIST_DIR));
    for (const QString &name : dist.entryList({QStringLiteral("*.INI"), QStringLiteral("*.ini")}, QDir::Files))
        QFile::copy(dist.filePath(name), homePath(name));
    shopdata::ensureShopDatabase();
    shopdata::writeZipDatabase(db::aliases::folder(QStringLiteral("Zip")), fixtureDictionary());
}

DataTest::~DataTest()
{
    // The module goes first because it holds raw pointers to the registered forms, which must
    // outlive it.
    m_module.reset();
    m_forms.clear();
    forms::setActiveFormName(QString());
}

void RecordedForm::showStatus(int panel, const QString &text)
{
    // Panels outside 0 .. panels - 1 are dropped: with 3 panels, a text for panel 3 or -1 is never
    // stored.
    if (panel >= 0 && panel < m_panels)
        m_texts[panel] = text;
}

bool RecordedForm::focusField(const db::Dataset &dataset, const QString &fieldName)
{
    for (const Focus &f : shownFields) {
        if (f.dataset == &dataset && f.field.compare(fieldName, Qt::CaseInsensitive) == 0) {
            // A field is matched ignoring case but recorded in upper case, so "name" is logged as
            // NAME; unshown fields are refused and not logged.
            focused.append({&dataset, fieldName.toUpper()});
            return true;
        }
    }
    return false;
}

void RecordedForm::moveToColumn(const db::Dataset &dataset, int column)
{
    columnMoves.append({&dataset, column});
}

const QList<shopdata::ZipRecord> &DataTest::fixtureDictionary()
{
    static const QList<shopdata::ZipRecord> records = {
        {4600008, QStringLiteral("愛知県"), QStringLiteral("名古屋市中区栄")},
        {4600012, QStringLiteral("愛知県"), QStringLiteral("名古屋市中区千代田")},
        {4600099, QStringLiteral("愛知県"), QStringLiteral("名古屋市中区栄")},
        {4300946, QStringLiteral("静岡県"), QStringLiteral("浜松市中区元城町")},
        {4300947, QStringLiteral("静岡県"), QStringLiteral("浜松市中区松城町")},
        {600001, QStringLiteral("北海道"), QStringLiteral("札幌市中央区北一条西")},
        {10000, QStringLiteral("北海道"), QStringLiteral("札幌市北区")},
        {1000001, QStringLiteral("東京都"), QStringLiteral("千代田区千代田")},
        {5300001, QStringLiteral("大阪府"), QStringLiteral("大阪市北区梅田")},
        {6060000, QStringLiteral("京都府"), QStringLiteral("京都市左京区")},
        {28089, QStringLiteral("北海道"), QStringLiteral("石狩郡当別町ビトエ")},
        {28089, QStringLiteral("北海道"), QStringLiteral("石狩郡当別町ビトエ中島")},
        {9999999, QStringLiteral("愛知県"), QStringLiteral("栄")},
    };
    return records;
}

BikeModule &DataTest::module()
{
    // The module is created on first use only, so tests that never touch it do not start it.
    if (!m_module) {
        m_module = std::make_unique<BikeModule>();
        m_module->start(false);
    }
    return *m_module;
}

void DataTest::sql(const QString &statement, const QVariantMap &params)
{
    module().Database1()->execute(statement, params);
}

RecordedForm &DataTest::addForm(const QString &formName, int panels)
{
    m_forms.push_back(std::make_unique<RecordedForm>(formName, panels));
    module().registerForm(m_forms.back().get());
    return *m_forms.back();
}

QString DataTest::panel(const QString &formName, int panel) const
{
    // Only an existing module is consulted, so asking for a panel never starts one.
    const FormSite *site = m_module ? m_module->form(formName) : nullptr;
    return site ? site->statusText(panel) : QString();
}
