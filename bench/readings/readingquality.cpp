// How well the reading service reads real full names.
//
//   reading-quality build <SKK-JISYO.fullname> <SKK-JISYO.jinmei> <names.tsv>
//       writes the measured set: full names of real people with their readings (SKK-JISYO.fullname), each
//       divided into family and given name at the longest family name of SKK-JISYO.jinmei that matches the
//       start of both the name and its reading. Lines: name, reading, family name, its reading.
//   reading-quality measure <names.tsv>
//       prints the exact-match rates of whole names (written with and without a space between family and
//       given name), of family names, and of MeCab alone, then the names still read wrongly.
#include "cp932.h"
#include "reading.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

QStringList skkEntries(const QString &path)
{
    QFile file(path);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QStringDecoder decoder("EUC-JP");
    while (!file.atEnd()) {
        const QByteArray bytes = file.readLine().trimmed();
        if (!bytes.isEmpty() && !bytes.startsWith(';'))
            lines.append(decoder.decode(bytes));
    }
    return lines;
}

bool allKanji(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 0x4E00 && u <= 0x9FFF) || u == 0x3005))
            return false;
    }
    return true;
}

bool allHiragana(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x3041 || c.unicode() > 0x3096)
            return false;
    return true;
}

// "よみ /候補;注釈/…" as (reading, word, annotation) triples.
struct Entry {
    QString reading, word, note;
};
QVector<Entry> split(const QStringList &lines)
{
    QVector<Entry> out;
    for (const QString &line : lines) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space <= 0)
            continue;
        const QString reading = line.left(space);
        for (const QString &item : line.mid(space + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const qsizetype semi = item.indexOf(QLatin1Char(';'));
            out.append({reading, semi < 0 ? item : item.left(semi), semi < 0 ? QString() : item.mid(semi + 1)});
        }
    }
    return out;
}

int build(const QString &fullnamePath, const QString &jinmeiPath, const QString &outPath)
{
    QHash<QString, QStringList> family; // family name -> its readings
    for (const Entry &e : split(skkEntries(jinmeiPath)))
        if (allHiragana(e.reading) && (e.note.contains(QStringLiteral("姓")) || e.note.startsWith(QStringLiteral("人名"))))
            family[e.word].append(e.reading);
    QStringList rows;
    for (const Entry &e : split(skkEntries(fullnamePath))) {
        if (e.word.size() < 3 || e.word.size() > 6 || !allKanji(e.word) || !allHiragana(e.reading))
            continue;
        // The longest family name that fits; one reading of it only.
        for (int k = std::min<int>(int(e.word.size()) - 1, 4); k >= 1; --k) {
            QStringList found;
            for (const QString &r : family.value(e.word.left(k)))
                if (e.reading.startsWith(r) && e.reading.size() > r.size())
                    found.append(e.word.left(k) + QLatin1Char('\t') + r);
            found.removeDuplicates();
            if (found.size() == 1)
                rows.append(e.word + QLatin1Char('\t') + e.reading + QLatin1Char('\t') + found.first());
            if (!found.isEmpty())
                break;
        }
    }
    rows.removeDuplicates();
    // Every eighth name keeps the set small and spread over the whole alphabet of readings.
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream stream(&out);
    int written = 0;
    for (int i = 0; i < rows.size(); i += 8, ++written)
        stream << rows.at(i) << '\n';
    std::printf("%d names of %lld candidates written to %s\n", written, qlonglong(rows.size()),
                qPrintable(outPath));
    return 0;
}

QString key(const QString &reading)
{
    return cp932::toHalfWidthKatakana(reading).remove(QLatin1Char(' '));
}

int measure(const QString &path)
{
    const ReadingService service;
    if (!service.available()) {
        std::printf("%s\n", qPrintable(service.unavailableReason()));
        return 1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    int total = 0, joined = 0, spaced = 0, families = 0, plain = 0;
    QStringList failures, familyFailures;
    while (!file.atEnd()) {
        const QStringList f = QString::fromUtf8(file.readLine().trimmed()).split(QLatin1Char('\t'));
        if (f.size() != 4)
            continue;
        ++total;
        const QString name = f[0], truth = key(f[1]), fam = f[2], famTruth = key(f[3]);
        const QString given = name.mid(fam.size());
        const QString got = key(service.readingOf(name));
        joined += got == truth;
        spaced += key(service.readingOf(fam + QChar(0x3000) + given)) == truth;
        const QString gotFamily = key(service.familyReadingOf(name));
        families += gotFamily == famTruth;
        if (gotFamily != famTruth)
            familyFailures.append(QStringLiteral("%1\t%2\t%3").arg(fam, key(f[3]), gotFamily));
        plain += key(service.plainReadingOf(name)) == truth;
        if (got != truth)
            failures.append(QStringLiteral("%1\t%2\t%3").arg(name, cp932::toHalfWidthKatakana(f[1]), got));
    }
    auto pct = [total](int n) { return total ? 100.0 * n / total : 0.0; };
    std::printf("names: %d (name dictionary: %d names)\n", total, service.nameCount());
    std::printf("whole names, no space:      %5.1f%% (%d)\n", pct(joined), joined);
    std::printf("whole names, with a space:  %5.1f%% (%d)\n", pct(spaced), spaced);
    std::printf("family names:               %5.1f%% (%d)\n", pct(families), families);
    std::printf("MeCab alone, no space:      %5.1f%% (%d)\n", pct(plain), plain);
    std::printf("\nfamily names read wrongly (family name, reading, ours):\n");
    for (const QString &line : familyFailures)
        std::printf("%s\n", qPrintable(line));
    std::printf("\nread wrongly (name, reading, ours):\n");
    for (const QString &line : failures)
        std::printf("%s\n", qPrintable(line));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QStringLiteral("build"))
        return build(args[2], args[3], args[4]);
    if (args.size() == 3 && args[1] == QStringLiteral("measure"))
        return measure(args[2]);
    std::fprintf(stderr, "usage: reading-quality build <fullname> <jinmei> <out.tsv> | measure <names.tsv>\n");
    return 2;
}
