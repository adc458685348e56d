#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace db {
class Dataset;
class Table;
} // namespace db

// The postal-code rules over the dictionary table ZIP.DB (ZIP_NO, KEN, ADDRESS, index ADDRESS):
// addresses find their code, codes fill an empty address, and the four (code, address) field pairs keep
// each other up to date. One fill-in guard is shared by all pairs: a code-to-address fill sets it, and
// the address change it causes clears it instead of deriving the code back.
class PostalRules {
public:
    enum class Variant {
        Home,    // KOKYAKU.DB POST_CODE / ADDRESS1
        General, // the employer's, maker's and insurance company's pairs
    };

    explicit PostalRules(db::Table *zipTable);

    // Address to seven digits; empty for an empty address, and empty after the beep and the message
    // "検索の結果、記入された住所は郵便番号辞書にはありません！" when fewer than two characters of the
    // town match the dictionary, or the dictionary fails.
    QString addressToCode(const QString &address);
    // KEN + ADDRESS of the first record with the code's number; nullopt when there is none.
    // Throws ConversionError when the code does not read as a number.
    std::optional<QString> codeToAddress(const QString &code);

    // Hangs the change rules on the pair's fields of the dataset.
    void attach(db::Dataset *dataset, const QString &codeField, const QString &addressField, Variant variant);

    // The rules themselves, for a dataset in edit or insert state.
    void codeChanged(db::Dataset &dataset, const QString &codeField, const QString &addressField, Variant variant);
    void addressChanged(db::Dataset &dataset, const QString &codeField, const QString &addressField);

    // Re-derives the postal codes of every customer of the table from ADDRESS1 and COMPANY_ADDRESS.
    // `progress` is called with the record count and the number of the record being processed.
    // A failure stops the loop (records already passed keep their new codes) and propagates.
    void rederiveAll(db::Table *customers, const std::function<void(int count, int current)> &progress);

    bool fillInGuard() const { return m_fillInGuard; }

private:
    void prepareAddressIndex();
    // Writes the address with the guard set, so that the address change rule leaves the code alone.
    void fillAddress(db::Dataset &dataset, const QString &addressField, const QString &address);

    db::Table *m_zip;
    bool m_fillInGuard = false;
};
