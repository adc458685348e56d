/*
 * Turns a record's values into one CR LF line of text, then into code page 932 bytes through a
 * cache per UTF-16 code unit. The cache asks the codec only the first time a unit is seen. Writer
 * collects the bytes of whole records in m_pending and writes them to the device in blocks. A
 * record with a character that has no code throws before any of its bytes are added.
 */
#include "csvwriter.h"

#include <QIODevice>
#include <QStringEncoder>

namespace csv {

namespace {

// Size of pending bytes at which writeRecord() writes them out.
constexpr qsizetype kFlushAt = 256 * 1024;

QString lineText(const QList<Value> &values)
{
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += u',';
        const Value &v = values.at(i);
        if (!v.quoted) {
            line += v.text;
            continue;
        }
        line += u'"';
        // Quotes inside a quoted value are doubled, so a"b is written as "a""b".
        if (v.text.contains(u'"')) {
            QString doubled = v.text;
            doubled.replace(u'"', QStringLiteral("\"\""));
            line += doubled;
        } else {
            line += v.text;
        }
        line += u'"';
    }
    line += QStringLiteral("\r\n");
    return line;
}

// Code page 932 bytes of each UTF-16 code unit, looked up once through the codec and then kept, so that
// writing a large table costs a table look-up per character. 0 means not looked up yet, 1 no code,
// 0x1nn the single byte nn, anything else a lead and a trail byte. The program runs on one thread.
class Cp932Table {
public:
    // Appends the bytes of the text; false when a character has no code (bytes then incomplete).
    bool append(const QString &text, QByteArray &out) { return convert<true>(text, &out); }
    bool holds(const QString &text) { return convert<false>(text, nullptr); }

private:
    template <bool Write>
    bool convert(const QString &text, QByteArray *out)
    {
        char *p = nullptr;
        qsizetype start = 0;
        if constexpr (Write) {
            start = out->size();
            // Reserves two bytes per code unit, the most one can take, and trims to what was
            // written at the end.
            out->resize(start + text.size() * 2);
            p = out->data() + start;
        }
        bool holdsAll = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            quint16 code;
            // ASCII and half-width katakana map by arithmetic: U+FF61 becomes A1 and U+FF9F
            // becomes DF, stored as 0x1A1 and 0x1DF.
            if (u < 0x80) {
                code = quint16(0x100 | u);
            } else if (u >= 0xFF61 && u <= 0xFF9F) {
                code = quint16(0x100 | (u - 0xFF61 + 0xA1));
            } else if (c.isSurrogate()) {
                code = 1;
            } else {
                code = m_codes[u];
                if (code == 0) {
                    QStringEncoder encoder("windows-31j");
                    const QByteArray bytes = encoder.encode(QString(c));
                    // An encoding of no bytes or of more than two bytes is stored as no code, so
                    // the cache holds only what fits its scheme.
                    if (encoder.hasError() || bytes.isEmpty() || bytes.size() > 2)
                        code = 1;
                    else if (bytes.size() == 1)
                        code = quint16(0x100 | quint8(bytes.at(0)));
                    else
                        code = quint16((quint8(bytes.at(0)) << 8) | quint8(bytes.at(1)));
                    m_codes[u] = code;
                }
            }
            if (code == 1) {
                holdsAll = false;
                break;
            }
            if constexpr (Write) {
                // Values below 0x200 are the single-byte form 0x1nn; anything else is written as
                // its high and low byte.
                if (code < 0x200) {
                    *p++ = char(code & 0xFF);
                } else {
                    *p++ = char(code >> 8);
                    *p++ = char(code & 0xFF);
                }
            }
        }
        if constexpr (Write)
            out->resize(p - out->data());
        return holdsAll;
    }

    // One entry for each UTF-16 code unit, 128 KiB in all; zero means not yet looked up.
    quint16 m_codes[0x10000] = {};
};

Cp932Table &codes()
{
    // Built on first use and kept for the rest of the run, so every writer and canEncode() share
    // one cache.
    static Cp932Table table;
    return table;
}

QByteArray encodeLine(const QList<Value> &values)
{
    const QString line = lineText(values);
    QByteArray bytes;
    bytes.reserve(line.size() * 2);
    // The commas, quotes and CR LF are ASCII, so only value text can fail. The loop below finds
    // the first character that fails, taking a surrogate pair as one character.
    if (codes().append(line, bytes))
        return bytes;
    // Name the value and the character that has no code.
    for (qsizetype v = 0; v < values.size(); ++v) {
        const QString &text = values.at(v).text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString character = text.mid(i, len);
            if (!codes().holds(character))
                throw EncodingError(QStringLiteral("「%1」はシフトJIS（コードページ932）で書けない文字です。").arg(character),
                                    int(v), character);
            i += len - 1;
        }
    }
    // Reached only if no single character fails by itself.
    throw EncodingError(QStringLiteral("シフトJIS（コードページ932）で書けない文字があります。"), 0, QString());
}

} // namespace

bool canEncode(const QString &text)
{
    return codes().holds(text);
}

Writer::Writer(QIODevice *device) : m_device(device) {}

Writer::~Writer() = default;

QByteArray Writer::formatRecord(const QList<Value> &values)
{
    return encodeLine(values);
}

void Writer::writeRecord(const QList<Value> &values)
{
    // encodeLine() throws before anything is appended, so a refused record leaves m_pending as it
    // was.
    m_pending += encodeLine(values);
    if (m_pending.size() >= kFlushAt)
        flush();
}

void Writer::flush()
{
    if (m_pending.isEmpty())
        return;
    const qint64 written = m_device->write(m_pending);
    // On a short write the pending bytes are kept and an error is thrown.
    if (written != m_pending.size())
        throw AppError(QStringLiteral("ファイルに書き込めません。\n%1").arg(m_device->errorString()));
    m_pending.clear();
}

} // namespace csv
