#include "skkzipcode.h"

#include "errors.h"

#include <QFile>
#include <QStringDecoder>

namespace skkzip {

QString prefectureOf(const QString &address)
{
    for (const char16_t *special : {u"北海道", u"東京都", u"大阪府", u"京都府"}) {
        if (address.startsWith(QStringView(special)))
            return address.left(3);
    }
    const qsizetype ken = address.indexOf(u'県');
    if (ken >= 2 && ken <= 3)
        return address.left(ken + 1);
    return {};
}

namespace {

[[noreturn]] void badLine(int lineNo, const QString &line)
{
    throw AppError(QStringLiteral("郵便番号辞書の %1 行目が読めません: %2").arg(lineNo).arg(line.left(40)));
}

} // namespace

QList<Entry> parse(const QByteArray &eucText)
{
    // Every character of the dictionary exists in EUC-JP; Qt's decoder maps the two dashes and waves
    // to their full-width forms, which code page 932 holds as well.
    QStringDecoder decoder("EUC-JP");
    const QString text = decoder.decode(eucText);
    if (decoder.hasError())
        throw AppError(QStringLiteral("郵便番号辞書の文字コードが EUC-JP ではありません。"));

    QList<Entry> entries;
    entries.reserve(text.size() / 32);
    int lineNo = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++lineNo;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.size() < 10 || line.at(7) != u' ' || line.at(8) != u'/' || !line.endsWith(u'/'))
            badLine(lineNo, line.toString());
        bool ok = false;
        const int zipNo = line.left(7).toInt(&ok);
        if (!ok || zipNo < 0)
            badLine(lineNo, line.toString());
        for (QStringView candidate : line.mid(9, line.size() - 10).split(u'/')) {
            // SKK annotations follow a ";" inside a candidate; the zip dictionary has none, but skip
            // them should a later edition add any.
            const QString address = candidate.left(candidate.indexOf(u';')).toString();
            const QString ken = prefectureOf(address);
            if (ken.isEmpty())
                badLine(lineNo, line.toString());
            entries.append({zipNo, ken, address.mid(ken.size())});
        }
    }
    return entries;
}

QList<Entry> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("郵便番号辞書 %1 が読めません。").arg(path));
    return parse(file.readAll());
}

QString systemDictionaryPath()
{
    return QStringLiteral("/usr/share/skk/SKK-JISYO.zipcode");
}

} // namespace skkzip
