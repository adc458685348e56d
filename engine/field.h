#pragma once

#include "fieldtype.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

// A field of a dataset: one column of the current record, with its metadata and events.
//
// Contract:
// - Fields belong to their dataset and live as long as it does; they persist across close and open, so
//   events and metadata may be set once (a Table loads its fields from the database on fieldByName even
//   while closed). Never delete a Field.
// - Reading gives the current record's value: the edit buffer in edit or insert state, otherwise the
//   stored row; every read of a closed or empty dataset gives null.
// - Writing (setValue, setAsString, setText, clear ...) needs edit or insert state, else it throws
//   DatasetStateError. A write converts to the field's type, cuts String texts at size() bytes of code page
//   932 at a whole character, stores an empty text as null, runs the validate handler (which may throw to
//   refuse: the value is then unchanged), stores the value and runs the change handler.
// - Null reads as "" (asString), 0 (asInteger), invalid QDate (asDate), false (asBoolean).
// - Lookup fields (kind() == Lookup) are computed: the result field of the first record of the lookup
//   dataset whose lookup key equals this dataset's key field(s); null when there is none. They are read-only.
// - The handlers are plain callables; an AppError thrown from one refuses the operation that ran it.
namespace db {

class Dataset;
namespace detail {
struct LookupCacheKey;
class RowView;
}

enum class FieldKind { Data, Lookup, Calculated };

struct LookupDef {
    QString keyFields;          // this dataset's key field(s), ';'-separated: "MAKER"
    Dataset *lookupDataset = nullptr;
    QString lookupKeyFields;    // the lookup dataset's key field(s): "MAKER"
    QString resultField;        // the lookup dataset's field whose value is shown: "MAKER"
    bool cached = false;        // remember results per key (see Field::lookupValueFor)
};

class Field {
public:
    using Handler = std::function<void(Field &field)>;
    // Get text: fills text for display (displayText == true) or for editing.
    using GetTextHandler = std::function<void(Field &field, QString &text, bool displayText)>;
    // Set text: receives the typed text and stores what it means (for example through setAsDate).
    using SetTextHandler = std::function<void(Field &field, const QString &text)>;
    // Text format: how a value of this field reads as text in controls (era dates), given the value as
    // value() gives it; the same for the current record and for the other records a grid shows. May
    // throw (ConversionError) for a stored value it cannot read.
    using TextFormat = std::function<QString(const QVariant &value)>;

    Field(Dataset *dataset, QString name, FieldType type, int size, FieldKind kind = FieldKind::Data);
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    Dataset *dataset() const { return m_dataset; }
    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; } // bytes of a String
    FieldKind kind() const { return m_kind; }
    int index() const;                  // position in the dataset's field list
    bool isLookup() const { return m_kind == FieldKind::Lookup; }
    bool isBlob() const; // Memo, Graphic, Blob

    // Values
    bool isNull() const;
    QVariant value() const; // null QVariant for null; QString, int, QDate, double, bool, QByteArray ...
    void setValue(const QVariant &value);
    void clear(); // sets null

    QString asString() const; // dates as "yyyy/MM/dd", flags and texts as stored
    void setAsString(const QString &text);
    qint32 asInteger() const; // throws ConversionError::notInteger for a text that is no integer
    void setAsInteger(qint32 value);
    double asFloat() const;
    void setAsFloat(double value);
    bool asBoolean() const;
    void setAsBoolean(bool value);
    QDate asDate() const; // invalid QDate when null
    void setAsDate(const QDate &date); // an invalid date sets null
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime &value);
    QByteArray asBytes() const; // Graphic, Blob, or the UTF-8 of a text
    void setAsBytes(const QByteArray &bytes);

    // The stored value of the record before editing began (the same as value() in browse state).
    QVariant oldValue() const;

    // Texts for controls: the text format's text of value() when a format is set, else asString(); then
    // the get-text handler, when set, may change it.
    QString displayText() const;
    QString editText() const;
    // The text of a value of this field read from any record (a grid's other rows): the text format's
    // when set, else as asString() reads a stored value. The get-text handler, which reads the current
    // record, does not run.
    QString textOf(const QVariant &value) const;
    // The same for this data field's value as stored in a row of its dataset: a stored text, whole
    // number or date is read from its cell without a QVariant in between.
    QString textOfStored(const detail::RowView &row) const;
    // Stores a typed text: through the set-text handler when set, else converted by type
    // (dates accept "yyyy/M/d", "yyyy-M-d" and "yyyyMMdd"; throws ConversionError for bad text).
    void setText(const QString &text);

    // Metadata
    QString displayLabel() const; // the field name unless set
    void setDisplayLabel(const QString &label);
    bool isRequired() const;
    void setRequired(bool required);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    bool isVisible() const;
    void setVisible(bool visible);
    int displayWidth() const; // characters; the size for Strings unless set
    void setDisplayWidth(int width);
    // Accepted characters: an empty set accepts every character.
    QString validChars() const;
    void setValidChars(const QString &characters);
    bool isValidChar(QChar character) const;
    QString editMask() const; // e.g. "000\\-9999;1;_"; applied by the edit controls
    void setEditMask(const QString &mask);

    // Lookup fields only
    const LookupDef &lookup() const { return m_lookup; }
    // The looked-up value for the given key values (another record's keys); null when a key is null.
    // A cached lookup remembers at most kLookupCacheSize results, and only while nothing was written
    // through the lookup dataset's database since they were read.
    QVariant lookupValueFor(const QVariantList &keyValues) const;
    static constexpr int kLookupCacheSize = 1024;
    // A cached lookup on one key field: the remembered result for the key value (null for a null key;
    // nullopt when not remembered), and looking up the results of many key values at once (one statement
    // per Dataset::kLookupBatch values) to remember them.
    std::optional<QVariant> cachedLookup(const QVariant &keyValue) const;
    // The same for a key that is a whole number (as an integer key field's stored value reads).
    std::optional<QVariant> cachedLookupOfNumber(qint64 keyValue) const;
    void prefetchLookups(const QVariantList &keyValues) const;
    void setLookup(const LookupDef &lookup);
    void clearLookupCache() const;

    // Events
    void setOnValidate(Handler handler);
    void setOnChange(Handler handler);
    void setOnGetText(GetTextHandler handler);
    void setOnSetText(SetTextHandler handler);
    void setTextFormat(TextFormat format);

    // For the dataset: the type may change when a table's structure is re-read.
    void resetDefinition(FieldType type, int size);
    int columnIndex() const { return m_column; } // the column in the dataset's rows; -1 for computed
    void setColumnIndex(int column) { m_column = column; }

private:
    QVariant convertForStore(const QVariant &value) const;
    QVariant lookupValue() const;
    bool lookupCacheValid() const; // empties a cache that is no longer valid
    std::optional<QVariant> rememberedLookup(const detail::LookupCacheKey &key) const;
    void rememberLookup(const detail::LookupCacheKey &key, const QVariant &result) const;

    Dataset *m_dataset;
    QString m_name;
    FieldType m_type;
    int m_size;
    FieldKind m_kind;
    int m_column = -1;

    QString m_displayLabel;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
    int m_displayWidth = 0;
    QString m_validChars;
    QString m_editMask;

    LookupDef m_lookup;
    // Remembered lookups: by the key's number, or by the key values' text; kLookupCacheSize in all.
    mutable QHash<qint64, QVariant> m_lookupByNumber;
    mutable QHash<QString, QVariant> m_lookupByText;
    mutable qint64 m_lookupCacheStamp = -1; // the lookup database's change count when the cache was filled

    Handler m_onValidate;
    Handler m_onChange;
    GetTextHandler m_onGetText;
    SetTextHandler m_onSetText;
    TextFormat m_textFormat;
};

} // namespace db
