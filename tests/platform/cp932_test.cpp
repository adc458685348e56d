/*
 * Checks the cp932 helpers: encode and decode round trip, byteLength agrees with encode, cut never
 * ends inside a two-byte character, and the three kana conversions handle voiced marks and spaces.
 */
#include "cp932.h"

#include <gtest/gtest.h>

TEST(Cp932, RoundTripsJapaneseTextThroughShiftJisBytes)
{
    const QString text = QStringLiteral("顧客 ﾌﾘｶﾞﾅ ABC ①");
    const QByteArray bytes = cp932::encode(text);
    EXPECT_EQ(bytes.left(4), QByteArray("\x8c\xda\x8b\x71", 4)); // 顧客
    EXPECT_EQ(cp932::decode(bytes), text);
    // The byte count is what the encoder writes, one-byte runs before and after other characters too.
    for (const QString &sample : {QStringLiteral("顧客ﾌﾘｶﾞﾅA"), QStringLiteral("AB顧客"), QStringLiteral("ﾌﾘ 1-2"),
                                  QStringLiteral("x\u00e9y"), QString()})
        EXPECT_EQ(cp932::byteLength(sample), cp932::encode(sample).size()) << sample.toStdString();
    // Two kanji at 2 bytes each, five half-width kana at 1 byte each (the voiced mark counts as
    // its own character), and one ASCII letter: 4 + 5 + 1 = 10.
    EXPECT_EQ(cp932::byteLength(QStringLiteral("顧客ﾌﾘｶﾞﾅA")), 4 + 5 + 1);
}

TEST(Cp932, CutNeverSplitsATwoByteCharacter)
{
    struct Case {
        QString text;
        int bytes;
        QString expected;
    } cases[] = {
        {QStringLiteral("山田太郎"), 5, QStringLiteral("山田")},
        {QStringLiteral("山田太郎"), 6, QStringLiteral("山田太")},
        {QStringLiteral("A山田"), 4, QStringLiteral("A山")},
        {QStringLiteral("ﾔﾏﾀﾞ山"), 5, QStringLiteral("ﾔﾏﾀﾞ")},
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
        {QStringLiteral("abc"), 0, QString()},
    };
    for (const Case &c : cases) {
        const QString cut = cp932::cut(c.text, c.bytes);
        EXPECT_EQ(cut, c.expected) << c.text.toStdString() << " @" << c.bytes;
        EXPECT_LE(cp932::byteLength(cut), c.bytes);
    }
}

TEST(Cp932, ConvertsBetweenKanaForms)
{
    // A half-width voiced or semi-voiced mark joins the kana before it (ﾀﾞ becomes one character),
    // and a half-width space stays an ASCII space.
    EXPECT_EQ(cp932::toFullWidthKatakana(QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ ﾊﾟﾝ ｳﾞｧ ｰ")), QStringLiteral("ヤマダ タロウ パン ヴァ ー"));
    // Hiragana also become half-width katakana, the ideographic space becomes an ASCII space, and
    // each voiced kana splits into a kana and its mark.
    EXPECT_EQ(cp932::toHalfWidthKatakana(QStringLiteral("やまだ　タロウ パン ヴ")), QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ ﾊﾟﾝ ｳﾞ"));
    EXPECT_EQ(cp932::hiraganaToKatakana(QStringLiteral("すずき一郎")), QStringLiteral("スズキ一郎"));
    // Every voiced and semi-voiced kana must survive the split into half-width kana and the merge
    // back.
    EXPECT_EQ(cp932::toFullWidthKatakana(cp932::toHalfWidthKatakana(QStringLiteral("ガギグゲゴパピプペポ"))),
              QStringLiteral("ガギグゲゴパピプペポ"));
}
