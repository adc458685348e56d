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

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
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
    QStringView reading; // full-width katakana, in the name table's memory
    unsigned char roles = Either;
    int rank = 0; // position among the names of the same reading: lower is more frequent
};

// The candidates of one word, in the dictionary's order; none for a word the dictionary lacks. The roles
// of all of them together and those of the first come with them, for choosing without reading them.
struct Candidates {
    const Candidate *first = nullptr, *last = nullptr;
    unsigned char roles = 0, firstRoles = 0;
    const Candidate *begin() const { return first; }
    const Candidate *end() const { return last; }
    const Candidate &constFirst() const { return *first; }
    bool empty() const { return first == last; }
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
        names.add(word, katakana, roles, rank++);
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

// The first space in the text from `from` on, or -1: the names are short, where an inline loop beats a call.
qsizetype spaceIn(QStringView text, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] == u' ')
            return i;
    return -1;
}

// Whether the views hold the same characters: the name lookups compare short words, where an inline
// loop beats a call.
bool same(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const QChar *x = a.data(), *y = b.data();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// The name dictionary, looked up by views into the name being read, several times per name. Once loaded
// it is laid out for lookups: a flat table of slots with open addressing by a 64-bit FNV-1a hash of the
// characters, each slot holding its word's length, its first four characters, the roles of its
// candidates and their place, the candidates' readings in one block of characters. A lookup of a word of
// at most four characters touches one slot, and where a name divides is decided from slots alone; the
// candidates are read for the halves chosen. A longer word keeps its whole text in a candidate before its
// own ones, which the lookup compares.
class NameTable {
public:
    void add(const QString &word, const QString &reading, unsigned char roles, int rank)
    {
        auto it = m_loading.find(word);
        if (it == m_loading.end()) {
            it = m_loading.emplace(word, std::vector<Loaded>()).first;
            m_order.push_back(&it->first);
        }
        it->second.push_back({reading, roles, rank});
    }

    // Lays the loaded words out for lookups; no word is added after.
    void freeze()
    {
        size_t characters = 0, candidates = 0;
        for (const auto &[word, list] : m_loading) {
            characters += size_t(word.size());
            candidates += list.size() + 1;
            for (const Loaded &c : list)
                characters += size_t(c.reading.size());
        }
        m_characters.reserve(characters); // no reallocation: the views below point into it
        m_candidates.reserve(candidates);
        size_t slots = 1024;
        while (slots < m_loading.size() * 3 / 2)
            slots *= 2;
        m_slots.assign(slots, Slot());
        for (const QString *word : m_order) {
            const std::vector<Loaded> &list = m_loading.at(*word);
            if (list.empty() || list.size() > 0xFFFF || word->isEmpty() || word->size() > kMaxLength)
                continue;
            Slot slot;
            slot.key = keyOf(*word);
            slot.length = quint8(word->size());
            slot.first = quint32(m_candidates.size());
            slot.count = quint16(list.size());
            slot.roles = list.front().roles << 2;
            for (const Loaded &c : list)
                slot.roles |= c.roles;
            if (word->size() > kKeyLength)
                m_candidates.push_back({append(*word), 0, 0});
            for (const Loaded &c : list)
                m_candidates.push_back({append(c.reading), c.roles, c.rank});
            size_t i = hashOf(*word) & (slots - 1);
            while (m_slots[i].count != 0)
                i = (i + 1) & (slots - 1);
            m_slots[i] = slot;
            ++m_size;
        }
        m_loading.clear();
        m_order.clear();
    }

    // Brings the word's slot towards the processor, for a lookup soon after. The empty statement after
    // the prefetch uses its address: GCC otherwise drops a prefetch whose address a loop computes (the
    // hash), as it drops code whose result nothing uses.
    void prefetch(QStringView word) const
    {
        if (m_slots.empty())
            return;
        const Slot *slot = &m_slots[hashOf(word) & (m_slots.size() - 1)];
        __builtin_prefetch(slot);
        asm volatile("" : : "r"(slot));
    }

    Candidates find(QStringView word) const
    {
        if (m_slots.empty() || word.isEmpty() || word.size() > kMaxLength)
            return {};
        const quint64 key = keyOf(word);
        const quint8 length = quint8(word.size());
        for (size_t i = hashOf(word) & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot &slot = m_slots[i];
            if (slot.count == 0)
                return {};
            if (slot.key != key || slot.length != length)
                continue;
            const Candidate *first = m_candidates.data() + slot.first;
            if (length > kKeyLength && !same(first++->reading, word))
                continue;
            return {first, first + slot.count, quint8(slot.roles & Either), quint8(slot.roles >> 2)};
        }
    }
    qsizetype size() const { return m_size; }

private:
    static constexpr qsizetype kKeyLength = 4;
    static constexpr qsizetype kMaxLength = 0xFF; // no name is longer
    struct Loaded {
        QString reading;
        unsigned char roles;
        int rank;
    };
    struct Slot {
        quint64 key = 0;    // the first four characters, 16 bits each
        quint32 first = 0;  // the candidates in m_candidates (after the whole word, for a longer one)
        quint16 count = 0;  // 0 for an empty slot
        quint8 length = 0;  // the word's length
        quint8 roles = 0;   // those of all candidates (Role), and above them those of the first
    };
    static quint64 keyOf(QStringView word)
    {
        quint64 key = 0;
        for (qsizetype i = 0; i < word.size() && i < kKeyLength; ++i)
            key |= quint64(word[i].unicode()) << (16 * i);
        return key;
    }
    static quint64 hashOf(QStringView word)
    {
        quint64 h = 14695981039346656037ULL;
        for (QChar c : word) {
            h ^= c.unicode();
            h *= 1099511628211ULL;
        }
        return h ^ (h >> 29); // the slot comes from the low bits, which FNV mixes least
    }
    QStringView append(const QString &text)
    {
        const char16_t *at = m_characters.data() + m_characters.size();
        m_characters.append(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
        return QStringView(at, text.size());
    }

    std::unordered_map<QString, std::vector<Loaded>> m_loading; // while the dictionary is read
    std::vector<const QString *> m_order;                        // its words in the order first read
    std::u16string m_characters;
    std::vector<Candidate> m_candidates;
    std::vector<Slot> m_slots; // a power of two, at most two thirds full
    qsizetype m_size = 0;
};

// One word of MeCab's analysis: where it stands in the text (UTF-16 positions) and where its reading
// stands in the analysis's reading buffer.
struct Word {
    int begin = 0, end = 0;
    int readingBegin = 0, readingEnd = 0;
    bool person = false; // a personal name (名詞,固有名詞,人名)
    bool family = false; // a family name (…,人名,姓)
    bool given = false;  // a given name (…,人名,名)
};

// Fields 2, 3 and 7 of a MeCab feature string ("名詞,固有名詞,人名,姓,*,*,山田,ヤマダ,ヤマダ"): the kind of
// proper noun, the kind of personal name and the reading, without copying.
struct Features {
    std::string_view kind, nameKind, reading;
};
// One pass over the bytes: the fields are short, where a call per field costs more than it saves.
Features featuresOf(const char *feature)
{
    Features f;
    const char *start = feature;
    int field = 0;
    for (const char *p = feature;; ++p) {
        if (*p != ',' && *p != '\0')
            continue;
        const std::string_view value(start, size_t(p - start));
        if (field == 2) {
            f.kind = value;
        } else if (field == 3) {
            f.nameKind = value;
        } else if (field == 7) {
            f.reading = value;
            break;
        }
        if (*p == '\0')
            break;
        ++field;
        start = p + 1;
    }
    return f;
}

// Writes u as UTF-8 at p; returns the position after it.
char *putUtf8(char *p, char32_t u)
{
    if (u < 0x80) {
        *p++ = char(u);
    } else if (u < 0x800) {
        *p++ = char(0xC0 | (u >> 6));
        *p++ = char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        *p++ = char(0xE0 | (u >> 12));
        *p++ = char(0x80 | ((u >> 6) & 0x3F));
        *p++ = char(0x80 | (u & 0x3F));
    } else {
        *p++ = char(0xF0 | (u >> 18));
        *p++ = char(0x80 | ((u >> 12) & 0x3F));
        *p++ = char(0x80 | ((u >> 6) & 0x3F));
        *p++ = char(0x80 | (u & 0x3F));
    }
    return p;
}

void appendUtf8(std::string &out, char32_t u)
{
    char bytes[4];
    out.append(bytes, size_t(putUtf8(bytes, u) - bytes));
}

// Decodes one UTF-8 character at p (before e) into u: its length in bytes, or 0 for a byte that begins
// none (which is then skipped).
int decodeUtf8(const unsigned char *p, const unsigned char *e, char32_t &u)
{
    if (*p < 0x80) {
        u = *p;
        return 1;
    }
    if ((*p & 0xE0) == 0xC0 && e - p >= 2) {
        u = char32_t(*p & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if ((*p & 0xF0) == 0xE0 && e - p >= 3) {
        u = char32_t(*p & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if ((*p & 0xF8) == 0xF0 && e - p >= 4) {
        u = char32_t(*p & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// Writes u as UTF-16 at p; returns the position after it.
char16_t *putUtf16(char16_t *p, char32_t u)
{
    if (u > 0xFFFF) {
        *p++ = QChar::highSurrogate(u);
        *p++ = QChar::lowSurrogate(u);
    } else {
        *p++ = char16_t(u);
    }
    return p;
}

// Appends UTF-8 text as UTF-16, hiragana as katakana. Written in place: no character takes more UTF-16
// units than UTF-8 bytes.
void appendUtf8AsKatakana(QString &out, std::string_view utf8)
{
    const qsizetype start = out.size();
    out.resize(start + qsizetype(utf8.size()));
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *q = begin + start;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *e = p + utf8.size();
    while (p < e) {
        char32_t u;
        const int length = decodeUtf8(p, e, u);
        if (length == 0) {
            ++p;
            continue;
        }
        p += length;
        if (u >= 0x3041 && u <= 0x3096)
            u += 0x60;
        q = putUtf16(q, u);
    }
    out.resize(q - begin);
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
    mutable std::vector<Word> words; // MeCab's words, once tagged() has run
    mutable bool analysed = false;   // whether `words` and `kana` are those of `text`
    mutable QString kana;            // their readings one after the other (full-width katakana)
    mutable QString out;             // the reading being built (full-width katakana)
    mutable QString half;            // the same in half-width katakana

    bool available() const
    {
#if BIKE_HAVE_MECAB
        return tagger != nullptr;
#else
        return false;
#endif
    }

    // Puts the name into `text` (outer blanks gone, each run of blanks one space) and `utf8`, for at most
    // one analysis by MeCab (tag()) into `words` and `kana`. Words without a reading keep their kana or
    // Latin letters and lose anything else.
    void analyse(const QString &name) const
    {
        text.resize(0); // resize, not clear(): clear() frees the buffer
        for (QChar c : name) {
            if (!isBlank(c))
                text += c;
            else if (!text.isEmpty() && text.back() != QLatin1Char(' '))
                text += QLatin1Char(' ');
        }
        if (!text.isEmpty() && text.back() == QLatin1Char(' '))
            text.chop(1);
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
            appendUtf8(utf8, u);
            charAt.insert(charAt.end(), utf8.size() - before, position);
        }
        charAt.push_back(int(text.size()));
        analysed = false;
    }

    // The same for a name in UTF-8, which goes to MeCab as it is, without a round trip through UTF-16.
    // Bytes that are no UTF-8 are left out.
    void analyseUtf8(std::string_view name) const
    {
        // Written in place: the text has no more UTF-16 units than the name has bytes, and charAt one
        // entry for each byte of utf8 and one for its end.
        text.resize(qsizetype(name.size()));
        utf8.resize(name.size());
        charAt.resize(name.size() + 1);
        char16_t *const textBegin = reinterpret_cast<char16_t *>(text.data());
        char16_t *t = textBegin;
        char *u8 = utf8.data();
        int *at = charAt.data();
        bool blank = false; // blanks seen since the last character
        const auto *p = reinterpret_cast<const unsigned char *>(name.data());
        const auto *e = p + name.size();
        while (p < e) {
            char32_t u;
            const int length = decodeUtf8(p, e, u);
            if (length == 0) {
                ++p;
                continue;
            }
            if (u == ' ' || u == '\t' || u == 0x3000) {
                blank = true;
                p += length;
                continue;
            }
            if (blank && t != textBegin) {
                *u8++ = ' ';
                *at++ = int(t - textBegin);
                *t++ = u' ';
            }
            blank = false;
            const int position = int(t - textBegin);
            for (int i = 0; i < length; ++i) {
                *u8++ = char(p[i]);
                *at++ = position;
            }
            t = putUtf16(t, u);
            p += length;
        }
        *at++ = int(t - textBegin);
        text.resize(t - textBegin);
        utf8.resize(size_t(u8 - utf8.data()));
        charAt.resize(size_t(at - charAt.data()));
        analysed = false;
    }

    // MeCab's analysis of `utf8` into `words` and `kana`, made when a reading first needs it: a name whose
    // halves the name dictionary reads in one way each needs none.
    void tag() const
    {
        if (analysed)
            return;
        analysed = true;
        words.clear();
        kana.resize(0);
#if BIKE_HAVE_MECAB
        if (!tagger || utf8.empty())
            return;
        // The words' features are asked for all at once.
        const mecab_node_t *const first = mecab_sparse_tonode2(tagger, utf8.data(), utf8.size());
        for (const mecab_node_t *node = first; node; node = node->next)
            __builtin_prefetch(node->feature);
        for (const mecab_node_t *node = first; node; node = node->next) {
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
            w.given = w.person && features.nameKind == "名";
            words.push_back(w);
        }
#endif
    }

    // MeCab's reading of text[begin, end): empty when no word begins at begin or ends at end (the
    // analysis divided the name elsewhere). `single` tells whether one personal name covers it.
    QStringView mecabReading(int begin, int end, bool *single = nullptr, bool *found = nullptr,
                             bool *given = nullptr) const
    {
        tag();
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
        if (given)
            *given = ok && first == last && words[first].given;
        if (found)
            *found = ok;
        if (!ok)
            return {};
        return QStringView(kana).mid(words[first].readingBegin, words[last].readingEnd - words[first].readingBegin);
    }

    Candidates candidates(QStringView word) const
    {
        return names.find(word);
    }

    // The reading of one half of a name, text[begin, end), whose candidates in the name dictionary are
    // `list` (null for none): the candidates in that role first, among them the one MeCab agrees with,
    // else the most frequent; MeCab alone for names the dictionary does not hold. A name with a single
    // candidate is read so without asking MeCab.
    QStringView partReading(int begin, int end, unsigned char role, const Candidates &list) const
    {
        if (list.first + 1 == list.last)
            return list.first->reading;
        bool person = false, given = false;
        const QStringView mecab = mecabReading(begin, end, &person, nullptr, &given);
        if (list.empty())
            return mecab;
        const Candidate *best = nullptr;
        long bestScore = 0;
        for (const Candidate &c : list) {
            long score = (c.roles == role ? 300 : (c.roles & role) ? 200 : 0) - c.rank;
            // MeCab's word costs rank the common family readings well; a reading it gives as a given name
            // says nothing of the family name (安彦 ヤスヒコ, not アビコ).
            if (!mecab.isEmpty() && same(c.reading, mecab))
                score += role == Family ? (given ? 0 : 1000) : person ? 400 : 100;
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

    static bool hasRole(const Candidates &list, unsigned char role) { return (list.roles & role) != 0; }

    // Where a name written without a space divides into family and given name: the division whose
    // halves the name dictionary knows in those roles; two-character family names win ties. Each
    // possible half is looked up once; the chosen halves' candidates are returned.
    struct Division {
        int at = -1;
        Candidates family, given;
    };
    // MeCab's own division counts too: where its first word is a family name (長谷川|端, not 長谷|川端).
    // MeCab is asked only when its division would change the choice.
    Division divide(QStringView name) const
    {
        static const int order[] = {2, 1, 3, 4, 5};
        struct Option {
            int at = 0;
            int score = 0; // without MeCab's word
            Candidates family, given;
        };
        Option options[std::size(order)];
        int count = 0;
        for (int k : order) {
            if (k >= name.size())
                continue;
            const Candidates family = candidates(name.left(k));
            if (family.empty())
                continue; // the most a division without a known family name scores is 3
            const Candidates given = candidates(name.mid(k));
            int score = 0;
            if (hasRole(family, Family))
                score += family.firstRoles == Given ? 1 : 3;
            if (hasRole(given, Given))
                score += 3;
            else if (!given.empty())
                score += 1;
            options[count++] = {k, score, family, given};
        }
        // The chosen option, or -1 for none, where MeCab's first word is a family name ending at
        // mecabFamilyEnd (-1: it is none): that division scores 2 more; ties go to the earlier option.
        const auto choose = [&](int mecabFamilyEnd) {
            int best = -1, bestScore = 0;
            for (int i = 0; i < count; ++i) {
                const int score = options[i].score + (options[i].at == mecabFamilyEnd ? 2 : 0);
                if (score > bestScore) {
                    best = i;
                    bestScore = score;
                }
            }
            return bestScore >= 4 ? best : -1;
        };
        int chosen = choose(-1);
        for (int i = 0; i < count; ++i) {
            if (choose(options[i].at) != chosen) { // MeCab's word decides
                tag();
                chosen = choose(!words.empty() && words.front().family ? words.front().end : -1);
                break;
            }
        }
        if (chosen < 0)
            return {};
        return {options[chosen].at, options[chosen].family, options[chosen].given};
    }

    // Asks for the name table's slots of every part of the name (words separated by single spaces, the
    // first at `space`) that read() may look up, at once and ahead: the lookups then need not wait for
    // memory one after the other.
    void prefetchNames(QStringView name, qsizetype space) const
    {
        const auto prefetch = [this](QStringView word) { names.prefetch(word); };
        if (space > 0) {
            prefetch(name.left(space));
            prefetch(name.mid(space + 1));
        } else if (space < 0 && looksLikeName(name)) {
            for (qsizetype k = 1; k < name.size() && k <= 5; ++k) {
                prefetch(name.left(k));
                prefetch(name.mid(k));
            }
            prefetch(name);
        }
    }

    // The full-width katakana reading of the analysed name into `out`, and the end of its family name's
    // reading in `out` (-1 when no family name was told apart).
    int read() const
    {
        out.resize(0);
        int familyEnd = -1;
        const qsizetype space = spaceIn(text);
        prefetchNames(text, space);
        if (space > 0 && spaceIn(text, space + 1) < 0) {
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
            tag();
            if (!words.empty() && words.front().family && words.front().end < text.size()) {
                const int k = words.front().end;
                out += partReading(0, k, Family);
                familyEnd = int(out.size());
                out += partReading(k, int(text.size()), Given);
                return familyEnd;
            }
            if (const Candidates whole = candidates(text); !whole.empty()) { // a name the dictionary holds whole
                out += whole.constFirst().reading;
                return -1;
            }
        }
        // Words: MeCab's readings, a space where the name has one.
        tag();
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
    d->names.freeze();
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

bool ReadingService::appendUtf8ReadingOf(std::string_view name, std::string &out) const
{
    if (!d->available())
        return false;
    QMutexLocker lock(&d->mutex);
    d->analyseUtf8(name);
    d->read();
    d->half.resize(0);
    cp932::appendHalfWidthKatakana(d->half, d->out);
    if (d->half.isEmpty())
        return false;
    // Written in place: no UTF-16 unit takes more than three bytes (a surrogate pair takes four).
    const size_t start = out.size();
    out.resize(start + size_t(d->half.size()) * 3);
    char *const begin = out.data();
    char *p = begin + start;
    const char16_t *h = reinterpret_cast<const char16_t *>(d->half.constData());
    const char16_t *const e = h + d->half.size();
    while (h < e) {
        char32_t u = *h++;
        if (QChar::isHighSurrogate(u) && h < e && QChar::isLowSurrogate(*h))
            u = QChar::surrogateToUcs4(char16_t(u), *h++);
        p = putUtf8(p, u);
    }
    out.resize(size_t(p - begin));
    return true;
}

void ReadingService::prefetchUtf8(std::string_view name) const
{
    // The name as analyseUtf8 puts it, for a short one; longer ones are not read from the name dictionary.
    constexpr size_t kLongest = 48;
    if (!d->available() || name.size() > kLongest)
        return;
    char16_t text[kLongest];
    char16_t *t = text;
    bool blank = false;
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    const auto *e = p + name.size();
    while (p < e) {
        char32_t u;
        const int length = decodeUtf8(p, e, u);
        p += length == 0 ? 1 : length;
        if (length == 0)
            continue;
        if (u == ' ' || u == '\t' || u == 0x3000) {
            blank = true;
            continue;
        }
        if (blank && t != text)
            *t++ = u' ';
        blank = false;
        t = putUtf16(t, u);
    }
    const QStringView view(text, t - text);
    d->prefetchNames(view, spaceIn(view));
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
    d->tag();
    QString reading;
    for (const Word &w : d->words) {
        if (w.begin > 0 && d->text.at(w.begin - 1) == QLatin1Char(' ') && !reading.isEmpty())
            reading += QLatin1Char(' ');
        cp932::appendHalfWidthKatakana(reading, QStringView(d->kana).mid(w.readingBegin, w.readingEnd - w.readingBegin));
    }
    return reading;
}
