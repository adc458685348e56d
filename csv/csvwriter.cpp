#include "csvwriter.h"

#include <QIODevice>
#include <QStringEncoder>

namespace csv {

namespace {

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

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QByteArray encodeLine(QStringEncoder &encoder, const QList<Value> &values)
{
    const QString line = lineText(values);
    if (isAscii(line))
        return line.toLatin1();
    QByteArray bytes = encoder.encode(line);
    if (!encoder.hasError())
        return bytes;
    encoder = QStringEncoder("windows-31j");
    // Name the value and the character that has no code.
    for (qsizetype v = 0; v < values.size(); ++v) {
        const QString &text = values.at(v).text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString character = text.mid(i, len);
            QStringEncoder one("windows-31j");
            const QByteArray bytes = one.encode(character);
            if (one.hasError())
                throw EncodingError(QStringLiteral("「%1」はシフトJIS（コードページ932）で書けない文字です。").arg(character),
                                    int(v), character);
            i += len - 1;
        }
    }
    throw EncodingError(QStringLiteral("シフトJIS（コードページ932）で書けない文字があります。"), 0, QString());
}

} // namespace

Writer::Writer(QIODevice *device) : m_device(device) {}

Writer::~Writer() = default;

QByteArray Writer::formatRecord(const QList<Value> &values)
{
    QStringEncoder encoder("windows-31j");
    return encodeLine(encoder, values);
}

void Writer::writeRecord(const QList<Value> &values)
{
    m_pending += encodeLine(m_encoder, values);
    if (m_pending.size() >= kFlushAt)
        flush();
}

void Writer::flush()
{
    if (m_pending.isEmpty())
        return;
    const qint64 written = m_device->write(m_pending);
    if (written != m_pending.size())
        throw AppError(QStringLiteral("ファイルに書き込めません。\n%1").arg(m_device->errorString()));
    m_pending.clear();
}

} // namespace csv
