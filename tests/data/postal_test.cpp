/*
 * Tests the text-only helpers of postal. searchText drops a leading prefecture name and cuts the
 * address at the first digit 1 to 9, and prefectureNames returns a fixed list. Codes convert
 * between the ###-#### text form and integers, and differsSlightly compares two codes. No database
 * is involved.
 */
#include "postal.h"

#include "errors.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

namespace {

// The cut at the first digit 1 to 9 can leave nothing, as with 9番地, and an empty address stays
// empty.
TEST(PostalText, SearchTextDropsPrefectureAndHouseNumber)
{
    const struct {
        const char *address;
        const char *search;
    } cases[] = {
        {"愛知県名古屋市中区栄3-1", "名古屋市中区栄"},
        {"静岡県浜松市中区元城町１０３－２", "浜松市中区元城町"},
        {"東京都千代田区千代田1-1", "千代田区千代田"},
        {"大阪府大阪市北区梅田", "大阪市北区梅田"},
        {"京都府京都市左京区", "京都市左京区"},
        {"北海道札幌市北区北十条西", "札幌市北区北十条西"},
        {"神奈川県横浜市", "横浜市"},
        {"鹿児島県鹿児島市", "鹿児島市"},
        // Everything up to the first 県 goes, even when the prefecture name comes later.
        {"県営住宅 静岡県浜松市", "営住宅 静岡県浜松市"},
        // No known prefecture: nothing removed.
        {"浜松市中区元城町", "浜松市中区元城町"},
        // 0 does not cut, 1-9 in either width do.
        {"名古屋市中区栄0丁目5", "名古屋市中区栄0丁目"},
        {"名古屋市中区栄０丁目５", "名古屋市中区栄０丁目"},
        {"名古屋市中区栄一丁目", "名古屋市中区栄一丁目"},
        {"9番地", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(postal::searchText(QString::fromUtf8(c.address)), QString::fromUtf8(c.search)) << c.address;
}

// The size and the first and last entries pin the list's order and length, and every entry is
// required to end in 県.
TEST(PostalText, PrefectureListIsTheFortyFourNames)
{
    const QStringList &names = postal::prefectureNames();
    EXPECT_EQ(names.size(), 44);
    EXPECT_EQ(names.first(), QStringLiteral("愛知県"));
    EXPECT_EQ(names.last(), QStringLiteral("和歌山県"));
    EXPECT_TRUE(names.contains(QStringLiteral("京都県")));
    for (const QString &name : names)
        EXPECT_TRUE(name.endsWith(u'県')) << name.toStdString();
}

// codeToNumber drops the hyphen and parses seven digits, so leading zeros vanish (060-0001 gives
// 600001); numberToCode pads back to seven digits and puts the hyphen after three. tryCodeToNumber
// gives false for a blank or partly blank code, while codeToNumber throws and quotes the digits
// without the hyphen.
TEST(PostalText, CodesConvertBothWays)
{
    EXPECT_EQ(postal::codeToNumber(QStringLiteral("460-0008")), 4600008);
    EXPECT_EQ(postal::codeToNumber(QStringLiteral("060-0001")), 600001);
    EXPECT_EQ(postal::codeToNumber(QStringLiteral("001-0000")), 10000);
    EXPECT_EQ(postal::numberToCode(600001), QStringLiteral("060-0001"));
    EXPECT_EQ(postal::numberToCode(10000), QStringLiteral("001-0000"));
    EXPECT_EQ(postal::numberToCode(4300946), QStringLiteral("430-0946"));
    EXPECT_EQ(postal::sevenDigits(7), QStringLiteral("0000007"));
    EXPECT_FALSE(postal::tryCodeToNumber(QStringLiteral("460-00  ")));
    EXPECT_FALSE(postal::tryCodeToNumber(QString()));
    try {
        postal::codeToNumber(QStringLiteral("4a0-0008"));
        ADD_FAILURE() << "no error";
    } catch (const ConversionError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'4a00008' は整数ではありません"));
    }
}

// 460-0012 and 460-0008 differ only in the last two digits, so they differ slightly; a change in
// the fifth digit, in an earlier one, or an empty code does not count.
TEST(PostalText, SlightDifferenceIsTheLastTwoDigits)
{
    EXPECT_TRUE(postal::differsSlightly(QStringLiteral("460-0012"), QStringLiteral("460-0008")));
    EXPECT_FALSE(postal::differsSlightly(QStringLiteral("460-0108"), QStringLiteral("460-0008")));
    EXPECT_FALSE(postal::differsSlightly(QStringLiteral("430-0946"), QStringLiteral("460-0008")));
    EXPECT_FALSE(postal::differsSlightly(QString(), QStringLiteral("460-0008")));
}

} // namespace
