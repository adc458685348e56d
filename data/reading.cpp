#include "reading.h"

#include "cp932.h"
#include "readingsurnames.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVector>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if BIKE_HAVE_MECAB
#include <fcntl.h>
#include <mecab.h>
#include <unistd.h>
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
template <typename Table>
void addLine(Table &names, const QString &line)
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
bool looksLikeName(QStringView text)
{
    if (text.size() < 2 || text.size() > 6)
        return false;
    for (QChar c : text)
        if (!isKanji(c) && !isKana(c))
            return false;
    return true;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x3000) || c == QLatin1Char('\t');
}

// The name dictionary, looked up by views into the name being read, several times per name: by a 64-bit
// FNV-1a hash of the characters, which costs a fraction of a string hash with a random seed. The rare
// word whose hash another word already has goes into a table of its own.
class NameTable {
public:
    QVector<Candidate> &operator[](const QString &word)
    {
        Entry &entry = m_entries[hashOf(word)];
        if (entry.word.isNull())
            entry.word = word;
        else if (entry.word != word)
            return m_collisions[word];
        return entry.candidates;
    }
    const QVector<Candidate> *find(QStringView word) const
    {
        const auto it = m_entries.find(hashOf(word));
        if (it == m_entries.end())
            return nullptr;
        if (it->second.word == word)
            return &it->second.candidates;
        const auto other = m_collisions.constFind(QString::fromRawData(word.data(), word.size()));
        return other == m_collisions.constEnd() ? nullptr : &*other;
    }
    qsizetype size() const { return qsizetype(m_entries.size()) + m_collisions.size(); }

private:
    static quint64 hashOf(QStringView word)
    {
        quint64 h = 14695981039346656037ULL;
        for (QChar c : word) {
            h ^= c.unicode();
            h *= 1099511628211ULL;
        }
        return h;
    }
    struct Entry {
        QString word;
        QVector<Candidate> candidates;
    };
    std::unordered_map<quint64, Entry> m_entries;
    QHash<QString, QVector<Candidate>> m_collisions;
};

// One word of MeCab's analysis: where it stands in the text (UTF-16 positions) and where its reading
// stands in the analysis's reading buffer.
struct Word {
    int begin = 0, end = 0;
    int readingBegin = 0, readingEnd = 0;
    bool person = false; // a personal name (名詞,固有名詞,人名)
    bool family = false; // a family name (…,人名,姓)
};

// Fields 2, 3 and 7 of a MeCab feature string ("名詞,固有名詞,人名,姓,*,*,山田,ヤマダ,ヤマダ"): the kind of
// proper noun, the kind of personal name and the reading, without copying.
struct Features {
    std::string_view kind, nameKind, reading;
};
Features featuresOf(const char *feature)
{
    Features f;
    int field = 0;
    const char *start = feature;
    for (const char *p = feature;; ++p) {
        if (*p != ',' && *p != '\0')
            continue;
        const std::string_view value(start, size_t(p - start));
        if (field == 2)
            f.kind = value;
        else if (field == 3)
            f.nameKind = value;
        else if (field == 7)
            f.reading = value;
        if (*p == '\0' || field == 7)
            break;
        ++field;
        start = p + 1;
    }
    return f;
}

// Appends UTF-8 text as UTF-16, hiragana as katakana.
void appendUtf8AsKatakana(QString &out, std::string_view utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *e = p + utf8.size();
    while (p < e) {
        char32_t u;
        if (*p < 0x80) {
            u = *p++;
        } else if ((*p & 0xE0) == 0xC0 && e - p >= 2) {
            u = char32_t(*p & 0x1F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if ((*p & 0xF0) == 0xE0 && e - p >= 3) {
            u = char32_t(*p & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
        } else if ((*p & 0xF8) == 0xF0 && e - p >= 4) {
            u = char32_t(*p & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            p += 4;
        } else {
            ++p;
            continue;
        }
        if (u >= 0x3041 && u <= 0x3096)
            u += 0x60;
        if (u > 0xFFFF) {
            out += QChar::highSurrogate(u);
            out += QChar::lowSurrogate(u);
        } else {
            out += QChar(char16_t(u));
        }
    }
}

} // namespace

#if BIKE_HAVE_MECAB
namespace {

// A tagger on the dictionary folder, with a user dictionary when one is given. An empty resource file:
// the folder alone decides, whatever /etc/mecabrc names.
mecab_t *newTagger(const QString &dictionary, const QString &userDictionary)
{
    QByteArrayList args = {"bike", "-r", "/dev/null", "-d", QFile::encodeName(dictionary)};
    if (!userDictionary.isEmpty())
        args << "-u" << QFile::encodeName(userDictionary);
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    return mecab_new(int(argv.size()), argv.data());
}

// Compiles the common family names (readingsurnames.h) into a MeCab user dictionary for the tagger's
// dictionary. Each entry takes the word class of a family name as the tagger knows it (佐藤's) and a
// cost just below the word's best cost, so that the usual reading wins where the dictionary ranked
// another first, and the analysis of other text stays as it was. False when nothing was made.
bool compileUserDictionary(mecab_t *tagger, const QString &dictionary, const QString &csvPath, const QString &dicPath)
{
    const mecab_node_t *sample = mecab_sparse_tonode(tagger, "佐藤");
    const mecab_node_t *family = sample ? sample->next : nullptr;
    if (!family || family->stat != MECAB_NOR_NODE || featuresOf(family->feature).nameKind != "姓")
        return false;
    const std::string classes = std::to_string(family->lcAttr) + ',' + std::to_string(family->rcAttr);
    const std::string features = "名詞,固有名詞,人名,姓,*,*,";
    std::string csv;
    for (const QByteArray &line : QByteArray(kCommonSurnameReadings).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2)
            continue;
        const std::string word = fields.at(0).toStdString(), reading = fields.at(1).toStdString();
        int cost = 6000; // a family name the dictionary does not hold as one word
        const mecab_node_t *bos = mecab_sparse_tonode(tagger, word.c_str());
        const mecab_node_t *node = bos ? bos->next : nullptr;
        if (node && node->stat == MECAB_NOR_NODE && node->length == word.size() &&
            (!node->next || node->next->stat == MECAB_EOS_NODE)) {
            if (featuresOf(node->feature).reading == reading)
                continue; // the dictionary reads it so already
            cost = node->wcost - 1;
        }
        csv += word + ',' + classes + ',' + std::to_string(cost) + ',' + features + word + ',' + reading + ',' + reading + '\n';
    }
    QFile file(csvPath);
    if (csv.empty() || !file.open(QIODevice::WriteOnly) || file.write(csv.data(), qint64(csv.size())) != qint64(csv.size()))
        return false;
    file.close();
    QByteArrayList args = {"mecab-dict-index", "-d", QFile::encodeName(dictionary), "-u", QFile::encodeName(dicPath),
                           "-f", "utf-8", "-t", "utf-8", QFile::encodeName(csvPath)};
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    // MeCab reports its progress on the standard output and error: not the program's business.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int savedOut = ::dup(1), savedErr = ::dup(2);
    if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    const int result = mecab_dict_index(int(argv.size()), argv.data());
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    if (null >= 0) {
        ::dup2(savedOut, 1);
        ::dup2(savedErr, 2);
        ::close(null);
    }
    ::close(savedOut);
    ::close(savedErr);
    return result == 0 && QFileInfo(dicPath).size() > 0;
}

} // namespace
#endif

struct ReadingService::Impl {
    QString reason;
    NameTable names;
    QTemporaryDir userDictionaryFolder; // the user dictionary, for as long as the tagger reads it
#if BIKE_HAVE_MECAB
    mecab_t *tagger = nullptr;
#endif
    // One reading at a time: the tagger and the buffers below are reused from name to name.
    mutable QMutex mutex;
    mutable QString text;           // the name, words separated by single spaces
    mutable std::string utf8;       // the same in UTF-8, as MeCab reads it
    mutable std::vector<int> charAt; // UTF-16 position of each UTF-8 byte offset
    mutable std::vector<Word> words; // MeCab's words
    mutable QString kana;            // their readings one after the other (full-width katakana)
    mutable QString out;             // the reading being built (full-width katakana)

    bool available() const
    {
#if BIKE_HAVE_MECAB
        return tagger != nullptr;
#else
        return false;
#endif
    }

    // Puts the name into `text` (outer blanks gone, each run of blanks one space) and analyses it once
    // with MeCab into `words` and `kana`. Words without a reading keep their kana or Latin letters and lose
    // anything else.
    void analyse(const QString &name) const
    {
        text.clear();
        for (QChar c : name) {
            if (!isBlank(c))
                text += c;
            else if (!text.isEmpty() && text.back() != QLatin1Char(' '))
                text += QLatin1Char(' ');
        }
        if (!text.isEmpty() && text.back() == QLatin1Char(' '))
            text.chop(1);
        words.clear();
        kana.clear();
#if BIKE_HAVE_MECAB
        utf8.clear();
        charAt.clear();
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t u = text.at(i).unicode();
            const int position = int(i);
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                ++i;
            }
            const size_t before = utf8.size();
            if (u < 0x80) {
                utf8 += char(u);
            } else if (u < 0x800) {
                utf8 += char(0xC0 | (u >> 6));
                utf8 += char(0x80 | (u & 0x3F));
            } else if (u < 0x10000) {
                utf8 += char(0xE0 | (u >> 12));
                utf8 += char(0x80 | ((u >> 6) & 0x3F));
                utf8 += char(0x80 | (u & 0x3F));
            } else {
                utf8 += char(0xF0 | (u >> 18));
                utf8 += char(0x80 | ((u >> 12) & 0x3F));
                utf8 += char(0x80 | ((u >> 6) & 0x3F));
                utf8 += char(0x80 | (u & 0x3F));
            }
            charAt.insert(charAt.end(), utf8.size() - before, position);
        }
        charAt.push_back(int(text.size()));
        if (!tagger || utf8.empty())
            return;
        for (const mecab_node_t *node = mecab_sparse_tonode2(tagger, utf8.data(), utf8.size()); node; node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
                continue;
            Word w;
            const size_t offset = size_t(node->surface - utf8.data());
            w.begin = charAt[offset];
            w.end = charAt[offset + node->length];
            w.readingBegin = int(kana.size());
            const Features features = featuresOf(node->feature);
            const std::string_view reading = features.reading;
            if (!reading.empty() && reading != "*") {
                appendUtf8AsKatakana(kana, reading);
            } else {
                for (int i = w.begin; i < w.end; ++i)
                    if (!isKanji(text.at(i)))
                        kana += (text.at(i).unicode() >= 0x3041 && text.at(i).unicode() <= 0x3096)
                                    ? QChar(char16_t(text.at(i).unicode() + 0x60))
                                    : text.at(i);
            }
            w.readingEnd = int(kana.size());
            w.person = features.kind == "人名";
            w.family = w.person && features.nameKind == "姓";
            words.push_back(w);
        }
#endif
    }

    // MeCab's reading of text[begin, end): empty when no word begins at begin or ends at end (the
    // analysis divided the name elsewhere). `single` tells whether one personal name covers it.
    QStringView mecabReading(int begin, int end, bool *single = nullptr, bool *found = nullptr) const
    {
        int first = -1, last = -1;
        for (int i = 0; i < int(words.size()); ++i) {
            if (words[i].begin == begin)
                first = i;
            if (words[i].end == end)
                last = i;
        }
        const bool ok = first >= 0 && last >= first;
        if (single)
            *single = ok && first == last && words[first].person;
        if (found)
            *found = ok;
        if (!ok)
            return {};
        return QStringView(kana).mid(words[first].readingBegin, words[last].readingEnd - words[first].readingBegin);
    }

    const QVector<Candidate> *candidates(QStringView word) const
    {
        return names.find(word);
    }

    // The reading of one half of a name, text[begin, end), whose candidates in the name dictionary are
    // `list` (null for none): the candidates in that role first, among them the one MeCab agrees with,
    // else the most frequent; MeCab alone for names the dictionary does not hold.
    QStringView partReading(int begin, int end, unsigned char role, const QVector<Candidate> *list) const
    {
        bool person = false;
        const QStringView mecab = mecabReading(begin, end, &person);
        if (!list)
            return mecab;
        const Candidate *best = nullptr;
        long bestScore = 0;
        for (const Candidate &c : *list) {
            long score = (c.roles == role ? 300 : (c.roles & role) ? 200 : 0) - c.rank;
            if (!mecab.isEmpty() && c.reading == mecab) // MeCab's word costs rank the common family readings well
                score += role == Family ? 1000 : person ? 400 : 100;
            if (!best || score > bestScore) {
                best = &c;
                bestScore = score;
            }
        }
        return best->reading;
    }

    QStringView partReading(int begin, int end, unsigned char role) const
    {
        return partReading(begin, end, role, candidates(QStringView(text).mid(begin, end - begin)));
    }

    static bool hasRole(const QVector<Candidate> *list, unsigned char role)
    {
        if (list)
            for (const Candidate &c : *list)
                if (c.roles & role)
                    return true;
        return false;
    }

    // Where a name written without a space divides into family and given name: the division whose
    // halves the name dictionary knows in those roles; two-character family names win ties. Each
    // possible half is looked up once; the chosen halves' candidates are returned.
    struct Division {
        int at = -1;
        const QVector<Candidate> *family = nullptr, *given = nullptr;
    };
    // MeCab's own division counts too: where its first word is a family name (長谷川|端, not 長谷|川端).
    Division divide(QStringView name) const
    {
        static const int order[] = {2, 1, 3, 4, 5};
        const int mecabFamilyEnd = !words.empty() && words.front().family ? words.front().end : -1;
        Division best;
        int bestScore = 0;
        for (int k : order) {
            if (k >= name.size())
                continue;
            const QVector<Candidate> *family = candidates(name.left(k));
            if (!family)
                continue; // the most a division without a known family name scores is 3
            const QVector<Candidate> *given = candidates(name.mid(k));
            int score = k == mecabFamilyEnd ? 2 : 0;
            if (hasRole(family, Family))
                score += family->constFirst().roles == Given ? 1 : 3;
            if (hasRole(given, Given))
                score += 3;
            else if (given)
                score += 1;
            if (score > bestScore) {
                best = {k, family, given};
                bestScore = score;
            }
        }
        return bestScore >= 4 ? best : Division{};
    }

    // The full-width katakana reading of the analysed name into `out`, and the end of its family name's
    // reading in `out` (-1 when no family name was told apart).
    int read() const
    {
        out.clear();
        int familyEnd = -1;
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        if (space > 0 && text.indexOf(QLatin1Char(' '), space + 1) < 0) {
            out += partReading(0, int(space), Family);
            familyEnd = int(out.size());
            out += QLatin1Char(' ');
            out += partReading(int(space) + 1, int(text.size()), Given);
            return familyEnd;
        }
        if (space < 0 && looksLikeName(text)) {
            const Division division = divide(text);
            if (division.at > 0) {
                out += partReading(0, division.at, Family, division.family);
                familyEnd = int(out.size());
                out += partReading(division.at, int(text.size()), Given, division.given);
                return familyEnd;
            }
            // A given name the dictionary lacks: MeCab's first word, where it is a family name, is the
            // family name.
            if (!words.empty() && words.front().family && words.front().end < text.size()) {
                const int k = words.front().end;
                out += partReading(0, k, Family);
                familyEnd = int(out.size());
                out += partReading(k, int(text.size()), Given);
                return familyEnd;
            }
            if (const QVector<Candidate> *whole = candidates(text)) { // a name the dictionary holds whole
                out += whole->constFirst().reading;
                return -1;
            }
        }
        // Words: MeCab's readings, a space where the name has one.
        for (const Word &w : words) {
            if (w.begin > 0 && text.at(w.begin - 1) == QLatin1Char(' ') && !out.isEmpty())
                out += QLatin1Char(' ');
            out += QStringView(kana).mid(w.readingBegin, w.readingEnd - w.readingBegin);
        }
        return -1;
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
    d->tagger = newTagger(paths.mecabDictionary, QString());
    if (!d->tagger) {
        d->reason = QStringLiteral("読み仮名の辞書 %1 を開けません。").arg(paths.mecabDictionary) + install;
        return;
    }
    // The common family names' usual readings as MeCab's user dictionary, made for the dictionary in use.
    if (d->userDictionaryFolder.isValid()) {
        const QString userDictionary = d->userDictionaryFolder.filePath(QStringLiteral("surnames.dic"));
        if (compileUserDictionary(d->tagger, paths.mecabDictionary, d->userDictionaryFolder.filePath(QStringLiteral("surnames.csv")),
                                  userDictionary)) {
            if (mecab_t *withNames = newTagger(paths.mecabDictionary, userDictionary)) {
                mecab_destroy(d->tagger);
                d->tagger = withNames;
            }
        }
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
    QMutexLocker lock(&d->mutex);
    d->analyse(name);
    d->read();
    QString reading;
    reading.reserve(d->out.size() * 2);
    cp932::appendHalfWidthKatakana(reading, d->out);
    return maxBytes < 0 ? reading : cp932::cut(reading, maxBytes);
}

QString ReadingService::familyReadingOf(const QString &name) const
{
    if (!d->available())
        return {};
    QMutexLocker lock(&d->mutex);
    d->analyse(name);
    const int familyEnd = d->read();
    return familyEnd < 0 ? QString() : cp932::toHalfWidthKatakana(d->out.left(familyEnd));
}

QString ReadingService::plainReadingOf(const QString &text) const
{
    if (!d->available())
        return {};
    QMutexLocker lock(&d->mutex);
    d->analyse(text);
    QString reading;
    for (const Word &w : d->words) {
        if (w.begin > 0 && d->text.at(w.begin - 1) == QLatin1Char(' ') && !reading.isEmpty())
            reading += QLatin1Char(' ');
        cp932::appendHalfWidthKatakana(reading, QStringView(d->kana).mid(w.readingBegin, w.readingEnd - w.readingBegin));
    }
    return reading;
}
