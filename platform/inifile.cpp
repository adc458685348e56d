/*
 * Reads and writes INI settings files, kept as a list of Line records that hold each line's text
 * verbatim plus what parse found in it (section header, key, or neither). Every read loads and
 * parses the whole file again, so it always sees the current file. Every write loads, edits the
 * list in memory with setKey or removeSection, and saves the whole file atomically. save reuses
 * the byte-order-mark flag that load sets, so a save must follow a load on the same object. Batch
 * gathers several changes so that apply needs only one load and one save.
 */
#include "inifile.h"

#include "cp932.h"
#include "errors.h"
#include "savefile.h"

#include <QDir>
#include <QFile>

IniFile::IniFile(QString path, Encoding encoding)
    : m_path(std::move(path))
    , m_encoding(encoding)
{
}

// Trims the text, then reads it as hexadecimal after a "0x" prefix (any case), otherwise as
// decimal: " 0x10 " gives 16, while "12abc" or an empty text gives false. On false, *value is left
// as it was.
bool parseSettingsInteger(const QString &text, int *value)
{
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Allows the int range plus the values up to the unsigned 32-bit maximum, so "0xFFFFFFFF" is
    // accepted.
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<uint>::max())
        return false;
    *value = int(v); // hexadecimal values above 0x7FFFFFFF wrap as in a 32-bit reader
    return true;
}

// The text is kept unchanged so that comments and blank lines are written back as they were. "[
// Main ]" gives the section "Main"; a header without "]" takes the rest of the line.
IniFile::Line IniFile::parse(const QString &text)
{
    Line line;
    line.text = text;
    const QString t = text.trimmed();
    if (t.startsWith(u'[')) {
        const int close = t.indexOf(u']');
        line.isSection = true;
        line.section = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    } else if (!t.startsWith(u';')) {
        const int eq = t.indexOf(u'=');
        // The "=" must have at least one character before it, so "=x" is not a key; a line
        // starting with ";" is never a key.
        if (eq > 0) {
            line.isKey = true;
            line.key = t.left(eq).trimmed();
        }
    }
    return line;
}

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

} // namespace

QList<IniFile::Line> IniFile::load() const
{
    QList<Line> lines;
    // Cleared before the early return, so a missing file is later written without a mark.
    m_byteOrderMark = false;
    QFile file(m_path);
    // A missing file is an empty list: reads give their defaults and the first write creates the
    // file.
    if (!file.exists())
        return lines;
    // A file that is there but cannot be read is an error: reading it as empty would give defaults in
    // place of the settings, and a write would replace every setting with the one key written.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("設定ファイル %1 を読めません。\n%2").arg(QDir::toNativeSeparators(m_path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("設定ファイル %1 を読めません。\n%2").arg(QDir::toNativeSeparators(m_path), file.errorString()));
    // A file saved by an editor with a byte-order mark is UTF-8 text whatever the file's usual encoding.
    if (bytes.startsWith(kUtf8Mark)) {
        m_byteOrderMark = true;
        bytes.remove(0, kUtf8Mark.size());
    }
    const QString text = m_encoding == Encoding::Cp932 && !m_byteOrderMark ? cp932::decode(bytes) : QString::fromUtf8(bytes);
    QStringList raw = text.split(u'\n');
    // A final newline leaves one empty element; dropping it stops each save from adding a blank
    // line.
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    for (QString &r : raw) {
        if (r.endsWith(u'\r'))
            r.chop(1);
        lines.append(parse(r));
    }
    return lines;
}

// Every line is written with CRLF, whatever line ends the file had when read.
void IniFile::save(const QList<Line> &lines) const
{
    QString text;
    for (const Line &l : lines)
        text += l.text + QLatin1String("\r\n");
    // The encoding the file came in is kept.
    const QByteArray bytes = m_byteOrderMark ? kUtf8Mark + text.toUtf8()
                             : m_encoding == Encoding::Cp932 ? cp932::encode(text) : text.toUtf8();
    writeFileAtomically(m_path, bytes);
}

// Returns the half-open range from the line after the header to the next header (or the end). For
// "[Main]", "a=1", "[Other]", the section Main gives {1, 2}. Only the first matching section
// counts; {-1, -1} means it is absent.
std::pair<int, int> IniFile::sectionRange(const QList<Line> &lines, const QString &section)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isSection && lines[i].section.compare(section, Qt::CaseInsensitive) == 0) {
            int end = i + 1;
            while (end < lines.size() && !lines[end].isSection)
                ++end;
            return {i + 1, end};
        }
    }
    return {-1, -1};
}

int IniFile::findKey(const QList<Line> &lines, std::pair<int, int> range, const QString &key)
{
    // The check range.first >= 0 makes the absent range {-1, -1} match nothing.
    for (int i = range.first; i >= 0 && i < range.second; ++i) {
        if (lines[i].isKey && lines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const std::optional<QString> raw = readRaw(section, key);
    if (!raw)
        return defaultValue;
    QString value = *raw;
    // Quotes are removed only when they stand at both ends, so a lone '"' is kept.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

std::optional<QString> IniFile::readRaw(const QString &section, const QString &key) const
{
    const QList<Line> lines = load();
    const int i = findKey(lines, sectionRange(lines, section), key);
    if (i < 0)
        return std::nullopt;
    const QString &t = lines[i].text;
    // Takes everything after the first "=", so "a=b=c" reads as "b=c".
    return t.mid(t.indexOf(u'=') + 1).trimmed();
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    int value = 0;
    // An absent key reads as an empty text, which fails to parse and so gives defaultValue, as
    // does any text that is not a number.
    return parseSettingsInteger(readString(section, key), &value) ? value : defaultValue;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const QList<Line> lines = load();
    return findKey(lines, sectionRange(lines, section), key) >= 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    return sectionRange(load(), section).first >= 0;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line &l : load()) {
        if (l.isSection)
            names.append(l.section);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    const QList<Line> lines = load();
    const auto range = sectionRange(lines, section);
    QStringList names;
    for (int i = range.first; i >= 0 && i < range.second; ++i) {
        if (lines[i].isKey)
            names.append(lines[i].key);
    }
    return names;
}

void IniFile::setKey(QList<Line> &lines, const QString &section, const QString &key, const QString &value)
{
    const QString text = key + u'=' + value;
    auto range = sectionRange(lines, section);
    // A new section goes at the end of the file, with a blank line first unless the file already
    // ends with one.
    if (range.first < 0) {
        if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
            lines.append(parse(QString()));
        lines.append(parse(u'[' + section + u']'));
        lines.append(parse(text));
    } else if (const int i = findKey(lines, range, key); i >= 0) {
        lines[i] = parse(text);
    } else {
        // After the section's last non-blank line, so a blank line before the next section stays.
        int at = range.second;
        // For "[A]", "k=1", "", "[B]" the range is {1, 3}; at steps back from 3 to 2, so the new
        // key lands after "k=1".
        while (at > range.first && lines[at - 1].text.trimmed().isEmpty())
            --at;
        lines.insert(at, parse(text));
    }
}

void IniFile::removeSection(QList<Line> &lines, const QString &section)
{
    const auto range = sectionRange(lines, section);
    // range.first - 1 is the header line. For {1, 3}, three lines from index 0 go: the header, its
    // key and the blank line.
    if (range.first >= 0)
        lines.remove(range.first - 1, range.second - range.first + 1);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QList<Line> lines = load();
    setKey(lines, section, key, value);
    save(lines);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::eraseKey(const QString &section, const QString &key)
{
    QList<Line> lines = load();
    const int i = findKey(lines, sectionRange(lines, section), key);
    if (i < 0)
        return;
    // Only the first matching key is removed. When the key is absent, the file is not rewritten.
    lines.removeAt(i);
    save(lines);
}

void IniFile::eraseSection(const QString &section)
{
    QList<Line> lines = load();
    if (sectionRange(lines, section).first < 0)
        return;
    removeSection(lines, section);
    save(lines);
}

void IniFile::Batch::writeString(const QString &section, const QString &key, const QString &value)
{
    // Changes are only recorded here; the file is not touched until apply.
    m_changes.append({section, key, value, false});
}

void IniFile::Batch::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::Batch::eraseSection(const QString &section)
{
    m_changes.append({section, {}, {}, true});
}

void IniFile::apply(const Batch &batch)
{
    QList<Line> lines = load();
    // Changes are replayed in the order they were recorded, so a write after an erase of the same
    // section creates that section again.
    for (const Batch::Change &change : batch.m_changes) {
        if (change.erase)
            removeSection(lines, change.section);
        else
            setKey(lines, change.section, change.key, change.value);
    }
    save(lines);
}
