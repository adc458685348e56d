/*
 * Keeps the settings key in one UTF-8 IniFile at storagePath(), passing values through encodeValue
 * on writing and decodeValue on reading. Every read runs inside guarded and every write inside
 * guardedWrite. Both share g_failureReported, which decides whether an AppError is thrown or
 * swallowed. The typed readers and writers are built on readString and writeString.
 */
#include "registry.h"

#include "errors.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// A failure to read or write the key is reported once: the settings are read and written on every
// activation of the main window, and a message at each one would never let the user go on.
bool g_failureReported = false;

// The first AppError is rethrown and sets the flag; while it is set, a failing read returns
// fallback. A successful read leaves the flag as it is; only a successful write clears it.
template <typename Result, typename Work>
Result guarded(Work work, Result fallback)
{
    try {
        Result result = work();
        return result;
    } catch (const AppError &) {
        if (g_failureReported)
            return fallback;
        g_failureReported = true;
        throw;
    }
}

template <typename Work>
void guardedWrite(Work work)
{
    try {
        work();
        g_failureReported = false; // the key works again: a later failure is news
    } catch (const AppError &) {
        // A write that fails while the flag is set is dropped without a message.
        if (g_failureReported)
            return;
        g_failureReported = true;
        throw;
    }
}

// A value is stored as it is unless blanks around it, quotes at its ends or line breaks would not come
// back: then it is stored in quotes with \\, \" and the line breaks escaped.
QString encodeValue(const QString &value)
{
    // A value with a leading blank, or one ending in a quote such as 12", is stored quoted. A
    // backslash in an otherwise plain value stays unescaped, since only quoted text is decoded.
    const bool plain = value == value.trimmed() && !value.contains(u'\n') && !value.contains(u'\r')
                       && !value.startsWith(u'"') && !value.endsWith(u'"');
    if (plain)
        return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'"')
            out += QLatin1String("\\\"");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out + u'"';
}

QString decodeValue(const QString &raw)
{
    // Text shorter than two characters or not quoted at both ends comes back unchanged, so plain
    // values need no decoding.
    if (raw.size() < 2 || !raw.startsWith(u'"') || !raw.endsWith(u'"'))
        return raw;
    const QString inner = raw.mid(1, raw.size() - 2);
    QString out;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 >= inner.size()) {
            out += c;
            continue;
        }
        const QChar next = inner.at(++i);
        if (next == u'n')
            out += u'\n';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\' || next == u'"')
            out += next;
        else
            out += QString(c) + next; // not an escape: kept as written
    }
    return out;
}

} // namespace

Registry::Registry()
    : m_file(storagePath(), IniFile::Encoding::Utf8)
{
}

QString Registry::storagePath()
{
    // With ~/.config as the configuration folder, the key lives in
    // ~/.config/Vova/Software-Vova.ini.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Vova/Software-Vova.ini"));
}

bool Registry::sectionExists(const QString &section) const
{
    return guarded([&] { return m_file.sectionExists(section); }, false);
}

bool Registry::valueExists(const QString &section, const QString &name) const
{
    return guarded([&] { return m_file.valueExists(section, name); }, false);
}

QStringList Registry::sections() const
{
    return guarded([&] { return m_file.sections(); }, QStringList());
}

QString Registry::readString(const QString &section, const QString &name, const QString &defaultValue) const
{
    return guarded(
        [&] {
            // readRaw keeps the quotes, so decodeValue can undo what encodeValue wrote.
            const std::optional<QString> raw = m_file.readRaw(section, name);
            return raw ? decodeValue(*raw) : defaultValue;
        },
        defaultValue);
}

int Registry::readInteger(const QString &section, const QString &name, int defaultValue) const
{
    int value = 0;
    // Reads through readString, so decoding and the failure report apply: "0x1F" gives 31, and
    // text that is not a number gives the default.
    return parseSettingsInteger(readString(section, name), &value) ? value : defaultValue;
}

bool Registry::readBool(const QString &section, const QString &name, bool defaultValue) const
{
    // The default goes in as 1 or 0, so a missing or unreadable value gives it back.
    return readInteger(section, name, defaultValue ? 1 : 0) != 0;
}

QDate Registry::readDate(const QString &section, const QString &name, const QDate &defaultValue) const
{
    const QDate date = parseDate(readString(section, name));
    return date.isValid() ? date : defaultValue;
}

void Registry::writeString(const QString &section, const QString &name, const QString &value)
{
    guardedWrite([&] { m_file.writeString(section, name, encodeValue(value)); });
}

void Registry::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values, Report report)
{
    IniFile::Batch batch;
    // Each value is encoded before it joins the batch, as writeString does.
    for (const auto &[name, value] : values)
        batch.writeString(section, name, encodeValue(value));
    if (report == Report::Once) {
        guardedWrite([&] { m_file.apply(batch); });
        return;
    }
    // With Report::Always the AppError always reaches the caller and leaves the flag as it was.
    m_file.apply(batch);
    g_failureReported = false; // the key works again: a later failure is news
}

void Registry::writeInteger(const QString &section, const QString &name, int value)
{
    writeString(section, name, QString::number(value));
}

void Registry::writeBool(const QString &section, const QString &name, bool value)
{
    writeString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Registry::writeDate(const QString &section, const QString &name, const QDate &value)
{
    // An invalid date is written as empty text, which reads back as the reader's default.
    writeString(section, name, dateText(value));
}

void Registry::eraseValue(const QString &section, const QString &name)
{
    guardedWrite([&] { m_file.eraseKey(section, name); });
}

void Registry::eraseSection(const QString &section)
{
    guardedWrite([&] { m_file.eraseSection(section); });
}

void Registry::resetFailureReport() { g_failureReported = false; }

QString Registry::dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QDate Registry::parseDate(const QString &text)
{
    // Blanks around the date, a four-digit year and a one- or two-digit month and day are
    // accepted.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})/(\\d{1,2})/(\\d{1,2})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    // QDate is invalid for a month or day out of range, such as month 13, so readDate gives its
    // default.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}
