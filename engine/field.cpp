/*
 * Reads and writes one column of its dataset's current record, converting between the stored form
 * and typed values or text. Reads of data fields take a fast path through the dataset's browsed
 * row view when one exists and otherwise use the edit buffer. Lookup fields compute their value by
 * looking up their key fields' values in another dataset. An optional per-field cache keeps those
 * answers in two maps, one keyed by whole numbers and one by text, and drops them whenever the
 * lookup dataset's change count moves; prefetchLookups fills the cache for many keys with one
 * batch query. Writes go through setValue, which checks state, converts, validates with rollback,
 * then notifies the dataset.
 */
#include "field.h"

#include "dataset.h"
#include "engineerrors.h"
#include "fieldvalue_p.h"
#include "rowcache_p.h"

#include <QSet>

#include <algorithm>

namespace db {

Field::Field(Dataset *dataset, QString name, FieldType type, int size, FieldKind kind)
    : m_dataset(dataset), m_name(std::move(name)), m_type(type), m_size(size), m_kind(kind)
{
}

// A linear search of the dataset's field list; it gives -1 if the field is not in the list.
int Field::index() const { return int(m_dataset->fields().indexOf(const_cast<Field *>(this))); }

bool Field::isBlob() const
{
    return m_type == FieldType::Memo || m_type == FieldType::Graphic || m_type == FieldType::Blob;
}

// Only type and size change here; name, kind and lookup settings stay as they were.
void Field::resetDefinition(FieldType type, int size)
{
    m_type = type;
    m_size = size;
}

// ---------------------------------------------------------------- reading

QVariant Field::lookupValue() const
{
    // A field with no lookup dataset reads as null.
    if (!m_lookup.lookupDataset)
        return {};
    // A cached lookup of a browsed record is read as the other records' are, so that the rows near it are
    // looked up together with it.
    if (m_lookup.cached && m_dataset->isOpen() && m_dataset->state() == DatasetState::Browse) {
        // When the dataset has no value for this row, the key fields are read one by one below
        // instead.
        if (const std::optional<QVariant> value = m_dataset->valueAt(0, *const_cast<Field *>(this)))
            return *value;
    }
    QVariantList values;
    // Key names are separated by ';' and trimmed. "Cust; Branch" gives two keys, and an empty part
    // is skipped. An unknown key name makes the value null rather than throwing.
    for (const QString &key : m_lookup.keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        Field *keyField = m_dataset->findField(key.trimmed());
        if (!keyField)
            return {};
        values.append(keyField->value());
    }
    return lookupValueFor(values);
}

// How a key list is remembered: a single whole number as itself (the usual customer or vehicle number),
// any other list by the text of its values. A list with a null value is never looked up.
struct detail::LookupCacheKey {
    // None marks a list that is neither cached nor looked up.
    enum Kind { None, Number, Text } kind = None;
    qint64 number = 0;
    QString text;
};

namespace {

using CacheKey = detail::LookupCacheKey;

// Only the four integer types listed become Number keys. A double 5.0 becomes the text "5" plus
// the separator, so it lands in the text map, not beside an integer 5.
CacheKey cacheKeyOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
        return {CacheKey::Number, value.toLongLong(), {}};
    default:
        break;
    }
    return {CacheKey::Text, 0, value.toString() + QChar(0x1f)};
}

// A one-value list is delegated so that it shares a key with the bare value. That lets
// cachedLookup(v) find what lookupValueFor({v}) stored. In longer lists each value's text is
// followed by a separator, so ("ab","c") and ("a","bc") stay apart.
CacheKey cacheKeyOf(const QVariantList &keyValues)
{
    if (keyValues.size() == 1)
        return cacheKeyOf(keyValues.first());
    CacheKey key{CacheKey::Text, 0, {}};
    for (const QVariant &value : keyValues) {
        if (value.isNull())
            return {};
        key.text += value.toString() + QChar(0x1f);
    }
    return key;
}

} // namespace

bool Field::lookupCacheValid() const
{
    // A negative stamp means answers cannot be kept: the cache is emptied on every call and
    // reported invalid. Any other change of stamp means the lookup dataset changed since the
    // answers were stored, so all of them are dropped.
    const qint64 stamp = m_lookup.lookupDataset->changeCount();
    if (stamp < 0 || stamp != m_lookupCacheStamp) {
        clearLookupCache();
        m_lookupCacheStamp = stamp;
    }
    return stamp >= 0;
}

template<typename Key>
static void remember(QHash<Key, QVariant> &cache, qsizetype others, const Key &key, const QVariant &result)
{
    // The two maps share one limit. When their sizes together reach kLookupCacheSize, only the map
    // being written to is cleared. With a limit of 8, a number map of 6 and a text map of 2,
    // adding a number empties the number map first.
    if (cache.size() + others >= Field::kLookupCacheSize)
        cache.clear();
    if (cache.isEmpty()) // room for a full cache at once rather than growing it step by step
        cache.reserve(Field::kLookupCacheSize);
    cache.insert(key, result);
}

// A None key finds nothing.
std::optional<QVariant> Field::rememberedLookup(const CacheKey &key) const
{
    if (key.kind == CacheKey::Number) {
        const auto it = m_lookupByNumber.constFind(key.number);
        if (it != m_lookupByNumber.cend())
            return *it;
    } else if (key.kind == CacheKey::Text) {
        const auto it = m_lookupByText.constFind(key.text);
        if (it != m_lookupByText.cend())
            return *it;
    }
    return std::nullopt;
}

void Field::rememberLookup(const CacheKey &key, const QVariant &result) const
{
    if (key.kind == CacheKey::Number)
        remember(m_lookupByNumber, m_lookupByText.size(), key.number, result);
    else if (key.kind == CacheKey::Text)
        remember(m_lookupByText, m_lookupByNumber.size(), key.text, result);
}

QVariant Field::lookupValueFor(const QVariantList &keyValues) const
{
    if (!m_lookup.lookupDataset)
        return {};
    const CacheKey key = cacheKeyOf(keyValues);
    if (key.kind == CacheKey::None)
        return {};
    // The cache is read and written only for cached lookups while the stamp check passes. Whatever
    // lookup returns is remembered, a null included, so the same key is not queried again.
    const bool cached = m_lookup.cached && lookupCacheValid();
    if (cached) {
        if (std::optional<QVariant> result = rememberedLookup(key))
            return *std::move(result);
    }
    const QVariant result = m_lookup.lookupDataset->lookup(m_lookup.lookupKeyFields, keyValues, m_lookup.resultField);
    if (cached)
        rememberLookup(key, result);
    return result;
}

// std::nullopt means the answer is unknown and lookupValueFor must be asked. A null QVariant means
// the answer is known to be null.
std::optional<QVariant> Field::cachedLookup(const QVariant &keyValue) const
{
    if (!m_lookup.lookupDataset || !m_lookup.cached || !lookupCacheValid())
        return std::nullopt;
    const CacheKey key = cacheKeyOf(keyValue);
    if (key.kind == CacheKey::None)
        return QVariant(); // a null key needs no look-up
    return rememberedLookup(key);
}

// Goes straight to the number map without building a key, so it finds only answers stored under
// Number keys.
std::optional<QVariant> Field::cachedLookupOfNumber(qint64 keyValue) const
{
    if (!m_lookup.lookupDataset || !m_lookup.cached || !lookupCacheValid())
        return std::nullopt;
    const auto it = m_lookupByNumber.constFind(keyValue);
    if (it != m_lookupByNumber.cend())
        return *it;
    return std::nullopt;
}

// Collects the keys that are neither null, remembered nor already wanted, and sends them in one
// lookupMany call. wanted and wantedKeys stay parallel, so found[i] belongs to wantedKeys[i]. With
// keys 5, 5, null and 7, where 7 is remembered, only 5 is queried.
void Field::prefetchLookups(const QVariantList &keyValues) const
{
    if (!m_lookup.lookupDataset || !m_lookup.cached || !lookupCacheValid())
        return;
    QVariantList wanted;
    QList<CacheKey> wantedKeys;
    wanted.reserve(keyValues.size());
    wantedKeys.reserve(keyValues.size());
    QSet<qint64> wantedNumbers;
    QSet<QString> wantedTexts;
    for (const QVariant &value : keyValues) {
        CacheKey key = cacheKeyOf(value);
        if (key.kind == CacheKey::None || rememberedLookup(key))
            continue;
        const bool again = key.kind == CacheKey::Number ? wantedNumbers.contains(key.number) : wantedTexts.contains(key.text);
        if (again)
            continue;
        if (key.kind == CacheKey::Number)
            wantedNumbers.insert(key.number);
        else
            wantedTexts.insert(key.text);
        wanted.append(value);
        wantedKeys.append(std::move(key));
    }
    if (wanted.isEmpty())
        return;
    const QList<std::optional<QVariant>> found
        = m_lookup.lookupDataset->lookupMany(m_lookup.lookupKeyFields.trimmed(), wanted, m_lookup.resultField);
    // Values the statement did not find are left to the single look-up, which remembers its answer too.
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (found.at(i))
            rememberLookup(wantedKeys.at(i), *found.at(i));
    }
}

static QVariant storedOf(const Field &field, const QVariant &raw) { return detail::fromStorage(field.dataType(), raw); }

using detail::Cell;

// Non-data kinds are tested through value(). Data fields test the raw cell or buffered value
// without converting it.
bool Field::isNull() const
{
    if (m_kind != FieldKind::Data)
        return value().isNull();
    if (const detail::RowView *row = m_dataset->browsedRow())
        return row->isNull(m_column);
    return m_dataset->bufferedValue(*this).isNull();
}

QVariant Field::value() const
{
    if (m_kind == FieldKind::Lookup)
        return lookupValue();
    return storedOf(*this, m_dataset->currentValue(*this));
}

QVariant Field::oldValue() const
{
    if (m_kind == FieldKind::Lookup)
        return lookupValue();
    return storedOf(*this, m_dataset->storedValue(*this));
}

// A lookup date is written as yyyy/MM/dd. For a browsed row, a date text that does not parse and
// an integer cell of a non-whole type both fall through to storageText.
QString Field::asString() const
{
    if (m_kind == FieldKind::Lookup) {
        const QVariant v = lookupValue();
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy/MM/dd")) : v.toString();
    }
    if (const detail::RowView *row = m_dataset->browsedRow()) {
        // The stored cell read in place: a text straight from its bytes, a date without a QVariant.
        switch (row->type(m_column)) {
        case Cell::Null:
            return {};
        case Cell::Text:
            if (m_type == FieldType::String || m_type == FieldType::Memo)
                return QString::fromUtf8(row->data(m_column), row->length(m_column));
            if (m_type == FieldType::Date) {
                const QDate date = detail::dateOf(row->data(m_column), row->length(m_column));
                if (date.isValid())
                    return detail::slashedDate(date);
            }
            break;
        case Cell::Integer:
            // A whole number is its digits, as the stored value's text.
            if (isWholeNumber(m_type))
                return QString::number(row->integer(m_column));
            break;
        default:
            break;
        }
        return detail::storageText(m_type, row->value(m_column));
    }
    return detail::storageText(m_type, m_dataset->bufferedValue(*this));
}

// The fast paths skip value() for integer cells and for a buffered LongLong. Text is trimmed
// before parsing, so " 42 " gives 42 and "4x" throws. Dates and bytes also throw, with the field's
// text in the message.
qint32 Field::asInteger() const
{
    if (m_kind == FieldKind::Data) {
        if (const detail::RowView *row = m_dataset->browsedRow()) {
            if (row->type(m_column) == Cell::Integer)
                return qint32(row->integer(m_column));
            if (row->isNull(m_column))
                return 0;
        } else {
            const QVariant &raw = m_dataset->bufferedValue(*this);
            if (raw.typeId() == QMetaType::LongLong)
                return qint32(*static_cast<const qlonglong *>(raw.constData()));
            if (raw.isNull())
                return 0;
        }
    }
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int number = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw ConversionError::notInteger(v.toString());
        return number;
    }
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QByteArray)
        throw ConversionError::notInteger(asString());
    return qint32(v.toLongLong());
}

double Field::asFloat() const
{
    if (m_kind == FieldKind::Data && (m_type == FieldType::Float || m_type == FieldType::Currency)) {
        if (const detail::RowView *row = m_dataset->browsedRow()) {
            if (row->type(m_column) == Cell::Float)
                return row->real(m_column);
            if (row->isNull(m_column))
                return 0;
        }
    }
    const QVariant v = value();
    if (v.isNull())
        return 0;
    bool ok = false;
    const double number = v.toDouble(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' は数値ではありません").arg(asString()));
    return number;
}

bool Field::asBoolean() const
{
    // Null reads as false. Text is true only for Y, TRUE, 1 or T after trimming, in any case, so
    // "yes" reads as false.
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toUpper();
        return t == QLatin1String("Y") || t == QLatin1String("TRUE") || t == QLatin1String("1") || t == QLatin1String("T");
    }
    return v.toBool();
}

QDate Field::asDate() const
{
    // Date data fields are read from the row's text or stored value; any other field converts from
    // a QDate, QDateTime or text, and anything else gives an invalid date.
    if (m_kind == FieldKind::Data && m_type == FieldType::Date) {
        if (const detail::RowView *row = m_dataset->browsedRow()) {
            if (row->type(m_column) == Cell::Text)
                return detail::dateOf(row->data(m_column), row->length(m_column));
            return row->isNull(m_column) ? QDate() : detail::dateOf(row->value(m_column));
        }
        return detail::dateOf(m_dataset->bufferedValue(*this));
    }
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString)
        return detail::parseDateText(v.toString());
    return {};
}

QDateTime Field::asDateTime() const
{
    // Text is parsed as ISO date-time; a date becomes the start of that day, and other types give
    // an invalid value.
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QString)
        return QDateTime::fromString(v.toString(), Qt::ISODate);
    return {};
}

// Anything other than bytes is given as the UTF-8 of its text, so a null gives an empty array.
QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

QString Field::displayText() const
{
    // A text format replaces asString entirely; the get-text handler may then rewrite the result,
    // told true for display and false for editing.
    QString text = m_textFormat ? m_textFormat(value()) : asString();
    if (m_onGetText)
        m_onGetText(const_cast<Field &>(*this), text, true);
    return text;
}

QString Field::editText() const
{
    QString text = m_textFormat ? m_textFormat(value()) : asString();
    if (m_onGetText)
        m_onGetText(const_cast<Field &>(*this), text, false);
    return text;
}

// Renders a cell of a given row rather than the current record. The fast paths apply only without
// a text format. A date text that does not parse is passed to textOf as null, so a format sees
// null.
QString Field::textOfStored(const detail::RowView &row) const
{
    switch (row.type(m_column)) {
    case Cell::Null:
        if (!m_textFormat)
            return {};
        break;
    case Cell::Text:
        if (!m_textFormat && (m_type == FieldType::String || m_type == FieldType::Memo))
            return QString::fromUtf8(row.data(m_column), row.length(m_column));
        if (m_type == FieldType::Date) {
            const QDate date = detail::dateOf(row.data(m_column), row.length(m_column));
            return textOf(date.isValid() ? QVariant(date) : QVariant());
        }
        break;
    case Cell::Integer:
        if (!m_textFormat && isWholeNumber(m_type))
            return QString::number(int(row.integer(m_column)));
        break;
    default:
        break;
    }
    return textOf(detail::fromStorage(m_type, row.value(m_column)));
}

QString Field::textOf(const QVariant &value) const
{
    // A text format takes over every value, nulls included.
    if (m_textFormat)
        return m_textFormat(value);
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return detail::slashedDate(value.toDate());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // Currency shows two decimals, 1234.5 giving "1234.50"; other doubles use up to 15
        // significant digits, so 0.1 gives "0.1".
        return m_type == FieldType::Currency ? QString::number(value.toDouble(), 'f', 2)
                                             : QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return m_type == FieldType::Graphic ? QStringLiteral("(GRAPHIC)") : QStringLiteral("(BLOB)");
    default:
        return value.toString();
    }
}

// ---------------------------------------------------------------- writing

QVariant Field::convertForStore(const QVariant &value) const { return detail::toStorage(m_type, m_size, value); }

// The order matters. The state and kind checks and the conversion can throw before anything is
// written. The previous raw value and modified flag are saved, the new value is written, and a
// validate handler that throws gets both restored before the exception goes on. The change handler
// and fieldWritten run only once validation has passed.
void Field::setValue(const QVariant &value)
{
    if (!m_dataset->isEditing())
        throw DatasetStateError(QStringLiteral("%1 は編集モードではありません")
                                    .arg(m_dataset->objectName().isEmpty() ? QStringLiteral("データセット")
                                                                           : m_dataset->objectName()));
    if (m_kind != FieldKind::Data || m_readOnly)
        throw DatasetStateError(QStringLiteral("フィールド '%1' は変更できません").arg(m_name));
    const QVariant stored = convertForStore(value);
    // The raw current value is kept unconverted so it can be written back unchanged.
    const QVariant previous = m_dataset->currentValue(*this);
    const bool wasModified = m_dataset->isModified();
    m_dataset->writeValue(*this, stored);
    if (m_onValidate) {
        try {
            m_onValidate(*this);
        } catch (...) {
            m_dataset->writeValue(*this, previous);
            if (!wasModified)
                m_dataset->setModifiedFlag(false);
            throw;
        }
    }
    if (m_onChange)
        m_onChange(*this);
    m_dataset->fieldWritten(this);
}

void Field::clear() { setValue(QVariant()); }
void Field::setAsString(const QString &text) { setValue(text); }
void Field::setAsInteger(qint32 value) { setValue(value); }
void Field::setAsFloat(double value) { setValue(value); }
void Field::setAsBoolean(bool value) { setValue(value); }
// An invalid date or date-time is stored as null.
void Field::setAsDate(const QDate &date) { setValue(date.isValid() ? QVariant(date) : QVariant()); }
void Field::setAsDateTime(const QDateTime &value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
void Field::setAsBytes(const QByteArray &bytes) { setValue(bytes); }

void Field::setText(const QString &text)
{
    // A set-text handler replaces setValue completely; it must write the field itself if it wants
    // a change.
    if (m_onSetText) {
        m_onSetText(*this, text);
        return;
    }
    setValue(text);
}

// ---------------------------------------------------------------- metadata

QString Field::displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
void Field::setDisplayLabel(const QString &label) { m_displayLabel = label; }
bool Field::isRequired() const { return m_required; }
void Field::setRequired(bool required) { m_required = required; }
// Lookup and other non-data fields are always read-only, whatever m_readOnly says.
bool Field::isReadOnly() const { return m_readOnly || m_kind != FieldKind::Data; }
void Field::setReadOnly(bool readOnly) { m_readOnly = readOnly; }
bool Field::isVisible() const { return m_visible; }
void Field::setVisible(bool visible) { m_visible = visible; }

int Field::displayWidth() const
{
    // An explicit width above zero wins. A String uses its size with a minimum of 1, so a size of
    // 0 gives 1.
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_type) {
    case FieldType::String: return qMax(1, m_size);
    case FieldType::Date: return 10;
    case FieldType::Integer: return 11;
    case FieldType::SmallInt: return 6;
    default: return 10;
    }
}

void Field::setDisplayWidth(int width) { m_displayWidth = width; }
QString Field::validChars() const { return m_validChars; }
void Field::setValidChars(const QString &characters) { m_validChars = characters; }
// An empty set of valid characters allows any character.
bool Field::isValidChar(QChar character) const { return m_validChars.isEmpty() || m_validChars.contains(character); }
QString Field::editMask() const { return m_editMask; }
void Field::setEditMask(const QString &mask) { m_editMask = mask; }

void Field::setLookup(const LookupDef &lookup)
{
    m_lookup = lookup;
    // Answers stored under the old definition no longer apply, so they are dropped.
    clearLookupCache();
}

// Const because the const readers above empty the cache when its stamp changes.
void Field::clearLookupCache() const
{
    m_lookupByNumber.clear();
    m_lookupByText.clear();
}

void Field::setOnValidate(Handler handler) { m_onValidate = std::move(handler); }
void Field::setOnChange(Handler handler) { m_onChange = std::move(handler); }
void Field::setOnGetText(GetTextHandler handler) { m_onGetText = std::move(handler); }
void Field::setOnSetText(SetTextHandler handler) { m_onSetText = std::move(handler); }
void Field::setTextFormat(TextFormat format) { m_textFormat = std::move(format); }

} // namespace db
