/*
 * The standard reading provider accepts committed text only when every character is kana and
 * converts it to half-width katakana. A file-level pointer lets a different provider take its
 * place.
 */
#include "imereading.h"

#include "cp932.h"

namespace {

const ReadingProvider *installed = nullptr;

bool isKana(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3041 && u <= 0x3096)    // hiragana
        || (u >= 0x309B && u <= 0x309E)    // voiced marks, iteration marks
        || (u >= 0x30A1 && u <= 0x30FE)    // katakana, middle dot, prolonged sound mark
        || (u >= 0xFF66 && u <= 0xFF9F);   // half-width katakana
}

} // namespace

QString ReadingProvider::readingOf(const QString &committed) const
{
    if (committed.isEmpty())
        return {};
    // A single non-kana character anywhere gives no reading: "かな" is converted, but "か1" gives an
    // empty text.
    for (QChar c : committed) {
        if (!isKana(c))
            return {};
    }
    return cp932::toHalfWidthKatakana(committed);
}

const ReadingProvider &ReadingProvider::current()
{
    static const ReadingProvider standard;
    return installed ? *installed : standard;
}

void ReadingProvider::install(const ReadingProvider *provider)
{
    installed = provider;
}
