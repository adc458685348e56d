/*
 * Table-driven checks of lr::displayText and lr::formatEditMask. For each mask and stored text,
 * the shown string must match exactly, and a failure reports the mask and the text.
 */
#include "lrmask.h"

#include <gtest/gtest.h>

// The text a cell shows for its Text and DisplayMask.
TEST(DisplayMaskTest, FormatsNumbersWithPicturesAndOtherTextWithEditMasks)
{
    const struct {
        const char *mask;
        const char *text;
        const char *shown;
    } cases[] = {
        {"", "12", "12"},
        {"- ### -", "", ""},
        {"- ### -", "3", "- 3 -"},
        {"- ### -", "12", "- 12 -"},
        {"- ### -", "1234", "- 1234 -"},   // digits beyond the places are all shown
        {"000", "7", "007"},
        {"#", "0", ""},
        {"0", "0", "0"},
        {"#,##0", "1234567", "1,234,567"},
        {"#,##0", "12", "12"},
        {"0.00", "3.14159", "3.14"},
        {"0.0#", "2.5", "2.5"},
        {"0.##", "2", "2"},
        {"#0", "-42", "-42"},
        {"#0;(#0)", "-42", "(42)"},
        {"#0;(#0);ゼロ", "0", "ゼロ"},
        {"\"No.\"000", "5", "No.005"},
        {"###", "1.2.3", "1.2.3"},           // not a number: shown as given
        {"AA-AA", "ab-cd", "ab-cd"},       // letters: an edit mask
        {">LLL", "abc", "ABC"},
    };
    // Numeric text goes through a picture mask, with #, 0, thousands commas, decimal places,
    // ;-separated sections and quoted literals. Text that is not a number, or a mask with letter
    // placeholders, is handled as an edit mask.
    for (const auto &c : cases) {
        EXPECT_EQ(lr::displayText(QString::fromUtf8(c.text), QString::fromUtf8(c.mask)), QString::fromUtf8(c.shown))
            << c.mask << " / " << c.text;
    }
}

TEST(DisplayMaskTest, EditMasksPlaceTheValueAroundTheLiterals)
{
    const struct {
        const char *mask;
        const char *text;
        const char *shown;
    } cases[] = {
        {"!999-9999;0;_", "1234567", "123-4567"},
        {"!999-9999;1;_", "123-4567", "123-4567"},
        {"999-9999;0;*", "123", "123-****"},
        {"999-9999", "12", "12_-____"},
        {">LLL", "abc", "ABC"},
        {"<LL>LL", "AbCd", "abCD"},
        {"\\(999\\);0", "123", "(123)"},
        {"99\\;99;0", "1234", "12;34"}, // an escaped separator is a literal of the mask
    };
    // The mask reads as pattern;literal flag;blank character. With 0 the text holds only the value
    // and the literals are inserted, and with 1 it already contains them. Missing places show the
    // blank character, which is _ when none is given.
    for (const auto &c : cases) {
        EXPECT_EQ(lr::formatEditMask(QString::fromUtf8(c.mask), QString::fromUtf8(c.text)), QString::fromUtf8(c.shown))
            << c.mask << " / " << c.text;
    }
}
