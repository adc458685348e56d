#include "postalrules.h"

#include "errors.h"

#include "database.h"
#include "messages.h"
#include "postal.h"
#include "table.h"

namespace {

const QString kNotInDictionary = QStringLiteral("検索の結果、記入された住所は郵便番号辞書にはありません！");
const QString kNoAddressHome = QStringLiteral("記入されました郵便番号は該当する住所がありません");
const QString kNoAddressGeneral = QStringLiteral("記入されました郵便番号は該当する住所はありません");
const QString kSlightlyDifferent = QStringLiteral("郵便番号が辞書登録と少し違っていますが変更しますか？");
const QString kAddressIndex = QStringLiteral("ADDRESS");

bool hasDigit(const QString &text)
{
    for (QChar c : text) {
        if (c.isDigit())
            return true;
    }
    return false;
}

} // namespace

PostalRules::PostalRules(db::Table *zipTable)
    : m_zip(zipTable)
{
}

void PostalRules::prepareAddressIndex()
{
    // The dictionary is searched on its ADDRESS index; switching the order only when it differs keeps
    // each search to a few index look-ups.
    if (m_zip->isOpen() && m_zip->indexName().compare(kAddressIndex, Qt::CaseInsensitive) == 0)
        return;
    m_zip->close();
    m_zip->setIndexName(kAddressIndex);
    m_zip->open();
}

QString PostalRules::addressToCode(const QString &address)
{
    if (address.isEmpty())
        return {};
    QString text = postal::searchText(address);
    const QString zipNo = QStringLiteral("ZIP_NO");
    std::optional<qint64> found;
    try {
        prepareAddressIndex();
        // Shorten the town character by character until it matches; a match of fewer than two
        // characters counts as not found, so shorter texts are not searched at all. Each search is one
        // look-up on the ADDRESS index that leaves the dictionary's cursor where it is.
        while (text.size() >= 2) {
            const QVariant number = m_zip->lookup(kAddressIndex, {text}, zipNo);
            if (!number.isNull()) {
                found = number.toLongLong();
                break;
            }
            text.chop(1);
        }
    } catch (const std::exception &) {
        found.reset();
    }
    if (!found) {
        msg::beep();
        msg::info(kNotInDictionary);
        return {};
    }
    return postal::sevenDigits(*found);
}

std::optional<QString> PostalRules::codeToAddress(const QString &code)
{
    const int number = postal::codeToNumber(code);
    if (!m_zip->isOpen())
        m_zip->open();
    const QString zipNo = QStringLiteral("ZIP_NO");
    const QVariant ken = m_zip->lookup(zipNo, {number}, QStringLiteral("KEN"));
    const QVariant town = m_zip->lookup(zipNo, {number}, QStringLiteral("ADDRESS"));
    if (ken.isNull() && town.isNull())
        return std::nullopt;
    return ken.toString() + town.toString();
}

void PostalRules::fillAddress(db::Dataset &dataset, const QString &addressField, const QString &address)
{
    m_fillInGuard = true;
    try {
        dataset.setFieldValue(addressField, address);
    } catch (...) {
        m_fillInGuard = false;
        throw;
    }
    // The change rule of the address has cleared the guard; should the field not have reported a change
    // (the same text written again), the guard must not stay set and swallow the next real change.
    m_fillInGuard = false;
}

void PostalRules::codeChanged(db::Dataset &dataset, const QString &codeField, const QString &addressField,
                              Variant variant)
{
    if (!dataset.fieldText(addressField).isEmpty())
        return;
    const QString code = dataset.fieldText(codeField);
    // A cleared code (nothing but the mask's hyphen and blanks) has no address to fill in.
    if (!hasDigit(code))
        return;
    if (variant == Variant::Home) {
        if (const auto address = codeToAddress(code))
            fillAddress(dataset, addressField, *address);
        else
            msg::info(kNoAddressHome);
        return;
    }
    QString address;
    if (postal::tryCodeToNumber(code)) {
        if (const auto found = codeToAddress(code))
            address = *found;
        else
            msg::info(kNoAddressGeneral);
    }
    fillAddress(dataset, addressField, address);
}

void PostalRules::addressChanged(db::Dataset &dataset, const QString &codeField, const QString &addressField)
{
    if (m_fillInGuard) {
        m_fillInGuard = false;
        return;
    }
    const QString digits = addressToCode(dataset.fieldText(addressField));
    if (digits.isEmpty())
        return;
    const QString derived = postal::hyphenated(digits);
    const QString current = dataset.fieldText(codeField);
    if (current == derived)
        return;
    if (postal::differsSlightly(current, derived) && msg::ask(kSlightlyDifferent) != msg::Answer::Yes)
        return;
    dataset.setFieldValue(codeField, derived);
}

void PostalRules::attach(db::Dataset *dataset, const QString &codeField, const QString &addressField,
                         Variant variant)
{
    dataset->fieldByName(codeField)->setOnChange([this, codeField, addressField, variant](db::Field &field) {
        codeChanged(*field.dataset(), codeField, addressField, variant);
    });
    dataset->fieldByName(addressField)->setOnChange([this, codeField, addressField](db::Field &field) {
        addressChanged(*field.dataset(), codeField, addressField);
    });
}

void PostalRules::rederiveAll(db::Table *customers, const std::function<void(int, int)> &progress)
{
    // Without a dictionary every customer would fail the same way, one message each, while the loop
    // holds the database: it says so once and changes nothing.
    bool dictionaryEmpty = true;
    try {
        if (!m_zip->isOpen())
            m_zip->open();
        dictionaryEmpty = m_zip->isEmpty();
    } catch (const AppError &) {
    }
    if (dictionaryEmpty)
        throw AppError(QStringLiteral("郵便番号辞書にデータがありません。"));
    const QString address1 = QStringLiteral("ADDRESS1");
    const QString companyAddress = QStringLiteral("COMPANY_ADDRESS");
    // The family, flags and picture of each customer need not follow the loop record by record; they
    // catch up with the current customer when the loop ends.
    struct ControlsOff {
        db::Table *table;
        explicit ControlsOff(db::Table *t) : table(t) { table->disableControls(); }
        ~ControlsOff() { table->enableControls(); }
    } controlsOff(customers);
    // One transaction around the loop: each post joins it instead of committing to disk by itself. A
    // failure keeps what was posted before it.
    db::Database::Transaction batch(*customers->database());
    try {
        customers->first();
        const int count = customers->recordCount();
        for (int i = 0; i < count; ++i) {
            if (progress)
                progress(count, customers->recNo());
            if (!customers->fieldText(address1).isEmpty()) {
                customers->edit();
                const QString digits = addressToCode(customers->fieldText(address1));
                if (!digits.isEmpty())
                    customers->setFieldValue(QStringLiteral("POST_CODE"), postal::hyphenated(digits));
            }
            if (!customers->fieldText(companyAddress).isEmpty()) {
                if (!customers->isEditing())
                    customers->edit();
                const QString digits = addressToCode(customers->fieldText(companyAddress));
                if (!digits.isEmpty())
                    customers->setFieldValue(QStringLiteral("COMP_POST_CODE"), postal::hyphenated(digits));
            }
            // Moving on posts the record; the last record is posted here as well.
            customers->checkBrowseMode();
            customers->next();
        }
    } catch (...) {
        if (customers->isEditing())
            customers->cancel();
        batch.commit();
        throw;
    }
    batch.commit();
}
