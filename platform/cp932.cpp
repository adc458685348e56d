#include "cp932.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace cp932 {

QByteArray encode(const QString &text)
{
    QStringEncoder encoder("windows-31j");
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-31j");
    return decoder.decode(bytes);
}

namespace {

// Bytes of one character (a surrogate pair is one character). Characters code page 932 cannot hold
// are written as "?" by the encoder, one byte.
int charBytes(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return 1;
    if (u >= 0xFF61 && u <= 0xFF9F) // half-width katakana
        return 1;
    return encode(QString(c)).size();
}

} // namespace

int byteLength(const QString &text)
{
    // Most texts hold only one-byte characters: they are counted without the converter.
    qsizetype i = 0;
    while (i < text.size()) {
        const ushort u = text.at(i).unicode();
        if (u >= 0x80 && !(u >= 0xFF61 && u <= 0xFF9F))
            break;
        ++i;
    }
    if (i == text.size())
        return int(i);
    // Opening a converter costs more than encoding a field's text: one is kept per thread.
    thread_local QStringEncoder encoder("windows-31j");
    encoder.resetState();
    const QByteArray rest = encoder.encode(QStringView(text).mid(i));
    return int(i + rest.size());
}

QString cut(const QString &text, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (text.size() * 2 <= maxBytes)
        return text;
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int b = len == 2 ? 1 : charBytes(text.at(i)); // unmappable pairs become one "?"
        if (bytes + b > maxBytes)
            break;
        bytes += b;
        i += len;
    }
    return text.left(i);
}

namespace {

// Half-width katakana U+FF66..U+FF9D in order, and their full-width forms.
const char16_t kHalfKana[] = u"ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";
const char16_t kFullKana[] = u"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
const char16_t kHalfPunct[] = u"｡｢｣､･ﾞﾟ";
const char16_t kFullPunct[] = u"。「」、・゛゜";

struct KanaTables {
    QHash<char16_t, char16_t> halfToFull;
    QHash<char16_t, QString> fullToHalf;
    // The katakana block U+30A0..U+30FF, where readings spend their characters, without a hash lookup:
    // one or two half-width characters, none where the block has no half-width form.
    char16_t katakana[0x60][2] = {};
};

const KanaTables &tables()
{
    static const KanaTables t = [] {
        KanaTables k;
        for (int i = 0; kHalfKana[i]; ++i) {
            k.halfToFull.insert(kHalfKana[i], kFullKana[i]);
            k.fullToHalf.insert(kFullKana[i], QString(QChar(kHalfKana[i])));
        }
        for (int i = 0; kHalfPunct[i]; ++i) {
            k.halfToFull.insert(kHalfPunct[i], kFullPunct[i]);
            k.fullToHalf.insert(kFullPunct[i], QString(QChar(kHalfPunct[i])));
        }
        // Voiced (dakuten) and semi-voiced (handakuten) forms: the base plus ﾞ or ﾟ.
        const QString voiceable = QStringLiteral("カキクケコサシスセソタチツテトハヒフヘホ");
        for (QChar base : voiceable) {
            const QString half = k.fullToHalf.value(base.unicode());
            k.fullToHalf.insert(char16_t(base.unicode() + 1), half + QChar(u'ﾞ'));
        }
        for (QChar base : QStringLiteral("ハヒフヘホ")) {
            const QString half = k.fullToHalf.value(base.unicode());
            k.fullToHalf.insert(char16_t(base.unicode() + 2), half + QChar(u'ﾟ'));
        }
        k.fullToHalf.insert(u'ヴ', QStringLiteral("ｳﾞ"));
        k.fullToHalf.insert(u'ヮ', QStringLiteral("ﾜ"));
        k.fullToHalf.insert(u'ヵ', QStringLiteral("ｶ"));
        k.fullToHalf.insert(u'ヶ', QStringLiteral("ｹ"));
        k.fullToHalf.insert(u'　', QStringLiteral(" "));
        for (auto it = k.fullToHalf.cbegin(); it != k.fullToHalf.cend(); ++it)
            if (it.key() >= 0x30A0 && it.key() <= 0x30FF)
                for (qsizetype i = 0; i < it.value().size() && i < 2; ++i)
                    k.katakana[it.key() - 0x30A0][i] = it.value().at(i).unicode();
        return k;
    }();
    return t;
}

bool isVoiceable(char16_t full)
{
    return QStringView(u"カキクケコサシスセソタチツテトハヒフヘホウ").contains(QChar(full));
}

bool isSemiVoiceable(char16_t full)
{
    return QStringView(u"ハヒフヘホ").contains(QChar(full));
}

} // namespace

QString toFullWidthKatakana(const QString &text)
{
    const KanaTables &t = tables();
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        auto it = t.halfToFull.constFind(c);
        if (it == t.halfToFull.constEnd()) {
            out += text.at(i);
            continue;
        }
        char16_t full = it.value();
        const char16_t next = i + 1 < text.size() ? text.at(i + 1).unicode() : 0;
        if (next == u'ﾞ' && isVoiceable(full)) {
            full = full == u'ウ' ? u'ヴ' : char16_t(full + 1);
            ++i;
        } else if (next == u'ﾟ' && isSemiVoiceable(full)) {
            full = char16_t(full + 2);
            ++i;
        }
        out += QChar(full);
    }
    return out;
}

QString hiraganaToKatakana(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            c = QChar(char16_t(u + 0x60));
    }
    return out;
}

void appendHalfWidthKatakana(QString &out, QStringView text)
{
    const KanaTables &t = tables();
    // Written in place: no character takes more than two half-width ones.
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *p = begin + start;
    for (QChar c : text) {
        char16_t u = c.unicode();
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            u = char16_t(u + 0x60); // hiragana as katakana
        if (u >= 0x30A0 && u <= 0x30FF && t.katakana[u - 0x30A0][0]) {
            const char16_t *half = t.katakana[u - 0x30A0];
            *p++ = half[0];
            if (half[1])
                *p++ = half[1];
            continue;
        }
        auto it = t.fullToHalf.constFind(u);
        if (it == t.fullToHalf.constEnd()) {
            *p++ = u;
        } else {
            for (QChar h : it.value())
                *p++ = h.unicode();
        }
    }
    out.resize(p - begin);
}

QString toHalfWidthKatakana(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    appendHalfWidthKatakana(out, text);
    return out;
}

} // namespace cp932
