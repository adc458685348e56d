/*
 * Implements csv::Reader as a pull parser over a growing byte buffer. fill() appends chunks from
 * the device, and next() skips blanks and scans to the end of one record with a small quote state
 * machine. It then hands the raw bytes to decodeRecord() and the decoded text to splitRecord().
 * Lines are counted by countBreak() over the bytes between records, and over the record itself
 * only when a quoted value holds breaks. The encoding is fixed by a byte-order mark or by the
 * first record with a non-ASCII byte, and each later record is checked against it.
 */
#include "csvreader.h"

#include <QIODevice>

namespace csv {

namespace {

constexpr unsigned char kCtrlZ = 0x1A;
// Bytes asked for by each fill(); next() also lets this many consumed bytes build up before
// dropping them from the front of the buffer.
constexpr qsizetype kChunk = 64 * 1024;

bool isBreak(unsigned c) { return c == '\r' || c == '\n'; }

// Offset of the first byte that is not valid UTF-8, or -1.
qsizetype invalidUtf8At(const unsigned char *p, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned min;
        // Lead bytes C0, C1 and F5 to FF never start a valid sequence, and neither do the
        // continuation bytes 80 to BF, so all of these fall to the else branch.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            min = 0x10000;
        } else {
            return i;
        }
        // A sequence cut off by the end of the range counts as invalid at its lead byte.
        if (i + extra >= n)
            return i;
        // Keeps only the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes.
        unsigned code = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned t = p[i + k];
            if ((t & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (t & 0x3F);
        }
        // Refuses overlong forms, values past U+10FFFF and surrogates. For example, E0 80 80
        // decodes to 0, which is below the minimum 0x800, so it is refused at its lead byte.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += extra + 1;
    }
    return -1;
}

// Offset of the first byte that breaks the structure of code page 932, or -1.
qsizetype invalidCp932At(const unsigned char *p, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = p[i];
        // ASCII and the single-byte half-width katakana A1 to DF stand alone.
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
            ++i;
            continue;
        }
        // Only the byte ranges are checked, not whether a pair maps to a character; decodeRecord()
        // finds those through the codec.
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (!lead || i + 1 >= n)
            return i;
        const unsigned t = p[i + 1];
        // Trail bytes run from 40 to FC, except 7F.
        if (t < 0x40 || t == 0x7F || t > 0xFC)
            return i;
        i += 2;
    }
    return -1;
}

// Counts line breaks in the first n bytes the way countBreak() does: a CR LF once at its LF, and a
// lone CR or LF once each. A CR as the last byte of the range counts even if an LF follows beyond
// it.
int breaksBefore(const unsigned char *p, qsizetype n)
{
    int lines = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '\n' || (p[i] == '\r' && (i + 1 >= n || p[i + 1] != '\n')))
            ++lines;
    }
    return lines;
}

} // namespace

Reader::Reader(QIODevice *device) : m_device(device) {}

// Appends up to one chunk from the device and returns whether any bytes came. Once the device has
// returned nothing, later calls return false without reading.
bool Reader::fill()
{
    if (m_atEnd)
        return false;
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + kChunk);
    const qint64 got = m_device->read(m_buffer.data() + old, kChunk);
    if (got < 0) {
        // Shrinks back before throwing, so the buffer holds only bytes actually read.
        m_buffer.resize(old);
        throw AppError(QStringLiteral("ファイルを読み込めません。\n%1").arg(m_device->errorString()));
    }
    m_buffer.resize(old + got);
    if (got == 0)
        m_atEnd = true;
    return got > 0;
}

// Advances m_line for a break. A CR counts at once and sets m_afterCr, so the LF of a CR LF pair
// is not counted again; any other byte clears the mark.
void Reader::countBreak(unsigned char c)
{
    if (c == '\n') {
        if (!m_afterCr)
            ++m_line;
        m_afterCr = false;
    } else if (c == '\r') {
        ++m_line;
        m_afterCr = true;
    } else {
        m_afterCr = false;
    }
}

bool Reader::next(QStringList &values)
{
    values.clear();
    if (m_finished)
        return false;
    // The byte-order mark check needs three bytes, so it reads until there are three or the device
    // is empty. A mark is skipped and settles the encoding as UTF-8 before any record is read.
    if (!m_started) {
        m_started = true;
        while (m_buffer.size() < 3 && fill()) {
        }
        if (m_buffer.startsWith("\xEF\xBB\xBF")) {
            m_pos = 3;
            m_encoding = Encoding::Utf8;
        }
    }
    // Once more than a chunk has been consumed, those bytes are dropped so the buffer does not
    // keep the whole file; m_consumed keeps position() counting from the file's start.
    if (m_pos > kChunk) {
        m_buffer.remove(0, m_pos);
        m_consumed += m_pos;
        m_pos = 0;
    }

    // Blanks and empty lines before the record; a Ctrl+Z there ends the file.
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill()) {
            m_finished = true;
            return false;
        }
        const unsigned char c = static_cast<unsigned char>(m_buffer.at(m_pos));
        if (c == kCtrlZ) {
            m_finished = true;
            return false;
        }
        // Every byte up to 32 (spaces, tabs, line breaks and other controls) is skipped and passed
        // to countBreak(), so m_line reaches the record's first line.
        if (c > 32)
            break;
        countBreak(c);
        ++m_pos;
    }

    // Find the end of the record: a line break outside quotes, or the end of the file.
    enum class State { ValueStart, Unquoted, Quoted, QuoteSeen } state = State::ValueStart;
    const qsizetype start = m_pos;
    qsizetype i = start;
    bool breaksInside = false;
    for (;;) {
        // A refill may reallocate the buffer during the scan, so positions are kept as indexes and
        // the byte pointer is taken only after the loop.
        if (i >= m_buffer.size() && !fill())
            break;
        const unsigned char c = static_cast<unsigned char>(m_buffer.at(i));
        if (state == State::Quoted) {
            if (c == '"')
                state = State::QuoteSeen;
            else if (isBreak(c))
                breaksInside = true;
        } else if (isBreak(c)) {
            break;
        } else if (c == ',') {
            state = State::ValueStart;
        } else if (state == State::ValueStart) {
            if (c == '"')
                state = State::Quoted;
            else if (c > 32)
                state = State::Unquoted;
        } else if (state == State::QuoteSeen) {
            // After a quote inside quotes, a second quote was the doubled form and stays inside.
            // Anything else means the value was closed, and the rest runs unquoted up to the
            // comma.
            state = c == '"' ? State::Quoted : State::Unquoted;
        }
        ++i;
    }
    // Set before decoding, so a refused record reports the line it begins on plus the breaks
    // before the bad byte.
    m_recordLine = m_line;
    if (state == State::Quoted) {
        m_finished = true;
        throw FormatError(QStringLiteral("%1 行目の「\"」で始まる値が閉じられていません。").arg(m_recordLine),
                          m_recordLine);
    }

    const auto *bytes = reinterpret_cast<const unsigned char *>(m_buffer.constData()) + start;
    const qsizetype size = i - start;
    // The ending line break is left unread; the next call's blank skipping consumes and counts it.
    m_pos = i;
    const QString text = decodeRecord(reinterpret_cast<const char *>(bytes), size);
    if (breaksInside) {
        for (qsizetype k = 0; k < size; ++k)
            countBreak(bytes[k]);
    } else {
        // The record's first byte is above 32, so any CR mark left by the blank skipping no longer
        // applies.
        m_afterCr = false;
    }
    values = splitRecord(text);
    return true;
}

QString Reader::decodeRecord(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype k = 0;
    // Pure ASCII reads the same as Latin-1, so such records skip the codec and do not decide the
    // encoding.
    while (k < size && p[k] < 0x80)
        ++k;
    if (k == size)
        return QString::fromLatin1(data, size);

    const auto refuse = [&](qsizetype offset) {
        const int line = m_recordLine + breaksBefore(p, offset);
        m_finished = true;
        throw FormatError(QStringLiteral("%1 行目の文字がシフトJIS（コードページ932）でもUTF-8でもありません。"
                                         "ファイルの文字コードを確かめてください。")
                              .arg(line),
                          line);
    };
    if (m_encoding == Encoding::Unknown)
        m_encoding = invalidUtf8At(p, size) < 0 ? Encoding::Utf8 : Encoding::Cp932;
    if (m_encoding == Encoding::Utf8) {
        const qsizetype bad = invalidUtf8At(p, size);
        if (bad >= 0)
            refuse(bad);
        return QString::fromUtf8(data, size);
    }
    const qsizetype bad = invalidCp932At(p, size);
    if (bad >= 0)
        refuse(bad);
    const QString text = m_cp932.decode(QByteArrayView(data, size));
    // Reached when every byte passes the structural check but the codec has no character for some
    // pair.
    if (m_cp932.hasError()) {
        // A well-formed pair without a character: find it for the line number.
        for (qsizetype j = 0; j < size;) {
            // Uses the same split as invalidCp932At(), which has already passed, so each step is a
            // single byte or a whole pair.
            const qsizetype len = p[j] < 0x80 || (p[j] >= 0xA1 && p[j] <= 0xDF) ? 1 : 2;
            QStringDecoder one("windows-31j");
            const QString decoded = one.decode(QByteArrayView(data + j, len));
            if (one.hasError())
                refuse(j);
            j += len;
        }
        // Reached only if no single character failed on its own; the fault is then reported at the
        // record's first line.
        refuse(0);
    }
    return text;
}

QStringList splitRecord(const QString &text)
{
    QStringList values;
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    // Empty text gives no values, while text of blanks only gives one empty value.
    if (n == 0)
        return values;
    qsizetype i = 0;
    for (;;) {
        while (i < n && p[i].unicode() <= 32)
            ++i;
        QString value;
        bool quoted = false;
        if (i < n && p[i] == u'"') {
            quoted = true;
            ++i;
            for (;;) {
                const qsizetype quote = text.indexOf(u'"', i);
                // An unclosed quote takes the rest of the text; this happens only for text that
                // did not come through next(), which refuses such records.
                if (quote < 0) {
                    value += QStringView(p + i, n - i);
                    i = n;
                    break;
                }
                value += QStringView(p + i, quote - i);
                if (quote + 1 < n && p[quote + 1] == u'"') {
                    value += u'"';
                    i = quote + 2;
                    continue;
                }
                i = quote + 1;
                break;
            }
            // Text after the closing quote up to the comma is trimmed on both sides and appended.
            // For example, "x""y" z ,1 gives x"yz and 1.
            qsizetype s = i;
            while (i < n && p[i] != u',')
                ++i;
            qsizetype e = i;
            while (s < e && p[s].unicode() <= 32)
                ++s;
            while (e > s && p[e - 1].unicode() <= 32)
                --e;
            value += QStringView(p + s, e - s);
        } else {
            const qsizetype s = i;
            while (i < n && p[i] != u',')
                ++i;
            qsizetype e = i;
            // Leading blanks were already skipped, so only the end is trimmed.
            while (e > s && p[e - 1].unicode() <= 32)
                --e;
            value = QString(p + s, e - s);
        }
        if (i >= n) {
            // The value after a final comma is dropped when it is empty and unquoted: a,b, gives a
            // and b, while a,b,"" keeps a third, empty value.
            if (quoted || !value.isEmpty() || values.isEmpty())
                values.append(value);
            break;
        }
        values.append(value);
        ++i; // the comma
    }
    return values;
}

} // namespace csv
