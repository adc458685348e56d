/*
 * Converts names between QString and code page 932 bytes with Qt's windows-31j codec, using a new
 * codec for each call.
 */
#include "namecodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace lzh {

QByteArray encodeName(const QString &name)
{
    QStringEncoder encoder("windows-31j");
    return encoder.encode(name);
}

QString decodeName(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-31j");
    return decoder.decode(bytes);
}

} // namespace lzh
