#include "reading.h"

#include "cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QVector>

#if BIKE_HAVE_MECAB
#include <mecab.h>
#endif

namespace {

enum Role : unsigned char { Family = 1, Given = 2, Either = Family | Given };

struct Candidate {
    QString reading; // full-width katakana
    unsigned char roles = Either;
    int rank = 0; // position among the names of the same reading: lower is more frequent
};

// One line of an SKK dictionary: "よみ /候補;注釈/候補;注釈/". The annotation says whether a candidate is
// a family name (姓), a given name (名) or either (人名); full names and words of other kinds are skipped.
void addLine(QHash<QString, QVector<Candidate>> &names, const QString &line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space <= 0)
        return;
    const QString reading = line.left(space);
    for (QChar c : reading)
        if (c.unicode() < 0x3041 || c.unicode() > 0x3096) // hiragana only: no okuri-ari keys, no Latin
            if (c.unicode() != 0x30FC)
                return;
    const QString katakana = cp932::hiraganaToKatakana(reading);
    const QStringList entries = line.mid(space + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int rank = 0;
    for (const QString &entry : entries) {
        const qsizetype semicolon = entry.indexOf(QLatin1Char(';'));
        const QString word = semicolon < 0 ? entry : entry.left(semicolon);
        const QString note = semicolon < 0 ? QString() : entry.mid(semicolon + 1);
        if (word.isEmpty() || word.contains(QLatin1Char('(')) || note.contains(QStringLiteral("フルネーム")))
            continue;
        unsigned char roles = 0;
        if (note.contains(QStringLiteral("姓")))
            roles |= Family;
        if (note.startsWith(QStringLiteral("名")) || note.contains(QStringLiteral(" 名")))
            roles |= Given;
        if (roles == 0 && note.contains(QStringLiteral("人名")))
            roles = Either;
        if (roles == 0)
            continue;
        names[word].append(Candidate{katakana, roles, rank++});
    }
}

bool isKanji(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xF900 && u <= 0xFAFF) ||
           u == 0x3005 || c.isSurrogate(); // 々 and characters beyond the basic plane
}

bool isKana(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3041 && u <= 0x30FF) || (u >= 0xFF66 && u <= 0xFF9F);
}

// A single word that may be a person's whole name: a few kanji or kana, nothing else.
bool looksLikeName(const QString &text)
{
    if (text.size() < 2 || text.size() > 6)
        return false;
    for (QChar c : text)
        if (!isKanji(c) && !isKana(c))
            return false;
    return true;
}

QStringList splitWords(const QString &text)
{
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QChar(0x3000) || c == QLatin1Char('\t')) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

} // namespace

struct ReadingService::Impl {
    QString reason;
    QHash<QString, QVector<Candidate>> names;
#if BIKE_HAVE_MECAB
    mecab_t *tagger = nullptr;
#endif
    mutable QMutex mutex;

    bool available() const
    {
#if BIKE_HAVE_MECAB
        return tagger != nullptr;
#else
        return false;
#endif
    }

    // MeCab's reading (full-width katakana) of the text; words without one keep their kana or Latin
    // letters and lose anything else.
    QString mecabReading(const QString &text, bool *singlePersonName = nullptr) const
    {
        if (singlePersonName)
            *singlePersonName = false;
        QString out;
#if BIKE_HAVE_MECAB
        if (!tagger || text.isEmpty())
            return out;
        const QByteArray utf8 = text.toUtf8();
        QMutexLocker lock(&mutex);
        int words = 0;
        bool person = false;
        for (const mecab_node_t *node = mecab_sparse_tonode2(tagger, utf8.constData(), size_t(utf8.size()));
             node; node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
                continue;
            ++words;
            const QString surface = QString::fromUtf8(node->surface, node->length);
            const QStringList feature = QString::fromUtf8(node->feature).split(QLatin1Char(','));
            person = feature.size() > 2 && feature.at(2) == QStringLiteral("人名");
            if (feature.size() > 7 && feature.at(7) != QStringLiteral("*")) {
                out += feature.at(7);
                continue;
            }
            for (QChar c : surface)
                if (!isKanji(c))
                    out += c;
        }
        if (singlePersonName)
            *singlePersonName = words == 1 && person;
#else
        Q_UNUSED(text);
#endif
        return cp932::hiraganaToKatakana(out);
    }

    bool hasRole(const QString &word, unsigned char role) const
    {
        const auto it = names.constFind(word);
        if (it == names.constEnd())
            return false;
        for (const Candidate &c : *it)
            if (c.roles & role)
                return true;
        return false;
    }

    // The reading of one half of a name: the name dictionary's candidates in that role first, among
    // them the one MeCab agrees with, else the most frequent; MeCab alone for names it does not hold.
    QString partReading(const QString &part, unsigned char role) const
    {
        bool person = false;
        const QString mecab = mecabReading(part, &person);
        const auto it = names.constFind(part);
        if (it == names.constEnd())
            return mecab;
        const Candidate *best = nullptr;
        long bestScore = 0;
        for (const Candidate &c : *it) {
            long score = (c.roles == role ? 300 : (c.roles & role) ? 200 : 0) - c.rank;
            if (c.reading == mecab) // MeCab's word costs rank the common family readings well
                score += role == Family ? 1000 : person ? 400 : 100;
            if (!best || score > bestScore) {
                best = &c;
                bestScore = score;
            }
        }
        return best->reading;
    }

    // Where a name written without a space divides into family and given name: the division whose
    // halves the name dictionary knows in those roles; two-character family names win ties.
    int divide(const QString &name) const
    {
        static const int order[] = {2, 1, 3, 4, 5};
        int best = -1, bestScore = 0;
        for (int k : order) {
            if (k >= name.size())
                continue;
            const QString family = name.left(k), given = name.mid(k);
            int score = 0;
            if (hasRole(family, Family))
                score += names.value(family).constFirst().roles == Given ? 1 : 3;
            if (hasRole(given, Given))
                score += 3;
            else if (names.contains(given))
                score += 1;
            if (score > bestScore) {
                best = k;
                bestScore = score;
            }
        }
        return bestScore >= 4 ? best : -1;
    }

    // Full-width katakana reading of a name, and of its family name alone.
    QString read(const QString &name, QString *familyOut) const
    {
        const QStringList words = splitWords(name);
        if (words.size() == 2) {
            const QString family = partReading(words.at(0), Family);
            if (familyOut)
                *familyOut = family;
            return family + QLatin1Char(' ') + partReading(words.at(1), Given);
        }
        if (words.size() == 1 && looksLikeName(words.at(0))) {
            const QString &word = words.at(0);
            const int k = divide(word);
            if (k > 0) {
                const QString family = partReading(word.left(k), Family);
                if (familyOut)
                    *familyOut = family;
                return family + partReading(word.mid(k), Given);
            }
            const auto whole = names.constFind(word); // a name the dictionary holds whole
            if (whole != names.constEnd()) {
                if (familyOut)
                    familyOut->clear();
                return whole->constFirst().reading;
            }
        }
        QStringList readings;
        for (const QString &word : words)
            readings.append(mecabReading(word));
        if (familyOut)
            familyOut->clear();
        return readings.join(QLatin1Char(' '));
    }
};

ReadingService::Paths ReadingService::standardPaths()
{
    return {QStringLiteral("/var/lib/mecab/dic/ipadic-utf8"), QStringLiteral("/usr/share/skk/SKK-JISYO.jinmei")};
}

ReadingService::ReadingService(const Paths &paths) : d(std::make_unique<Impl>())
{
    static const QString install =
        QStringLiteral("パッケージ mecab、libmecab2、mecab-ipadic-utf8 をインストールしてください。");
#if BIKE_HAVE_MECAB
    if (!QFileInfo::exists(paths.mecabDictionary + QStringLiteral("/sys.dic"))) {
        d->reason = QStringLiteral("読み仮名の辞書 %1 がありません。").arg(paths.mecabDictionary) + install;
        return;
    }
    // An empty resource file: the dictionary folder alone decides, whatever /etc/mecabrc names.
    const QByteArray args = QByteArrayLiteral("-r /dev/null -d ") + QFile::encodeName(paths.mecabDictionary);
    d->tagger = mecab_new2(args.constData());
    if (!d->tagger) {
        d->reason = QStringLiteral("読み仮名の辞書 %1 を開けません。").arg(paths.mecabDictionary) + install;
        return;
    }
#else
    d->reason = QStringLiteral("このプログラムは読み仮名の機能なしで作られています。") + install;
    return;
#endif
    QFile file(paths.nameDictionary);
    if (paths.nameDictionary.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    QStringDecoder decoder("EUC-JP");
    bool entries = false;
    while (!file.atEnd()) {
        const QByteArray bytes = file.readLine().trimmed();
        if (bytes.startsWith(";; okuri-nasi"))
            entries = true;
        if (!entries || bytes.isEmpty() || bytes.startsWith(';'))
            continue;
        addLine(d->names, decoder.decode(bytes));
    }
}

ReadingService::~ReadingService()
{
#if BIKE_HAVE_MECAB
    if (d->tagger)
        mecab_destroy(d->tagger);
#endif
}

const ReadingService &ReadingService::shared()
{
    static const ReadingService service;
    return service;
}

bool ReadingService::available() const
{
    return d->available();
}

QString ReadingService::unavailableReason() const
{
    return d->reason;
}

int ReadingService::nameCount() const
{
    return int(d->names.size());
}

QString ReadingService::readingOf(const QString &name, int maxBytes) const
{
    if (!d->available())
        return {};
    const QString reading = cp932::toHalfWidthKatakana(d->read(name.trimmed(), nullptr));
    return maxBytes < 0 ? reading : cp932::cut(reading, maxBytes);
}

QString ReadingService::familyReadingOf(const QString &name) const
{
    if (!d->available())
        return {};
    QString family;
    d->read(name.trimmed(), &family);
    return cp932::toHalfWidthKatakana(family);
}

QString ReadingService::plainReadingOf(const QString &text) const
{
    return d->available() ? cp932::toHalfWidthKatakana(d->mecabReading(text)) : QString();
}
