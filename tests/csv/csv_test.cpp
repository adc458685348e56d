/*
 * Checks the CSV reader and writer against tables of inputs and expected results. readAll wraps
 * the bytes in a read-only QBuffer, pulls records from csv::Reader until next() returns false, and
 * can report the encoding the reader settled on. describe flattens records into one string, so a
 * failed comparison prints every record at once. The writer cases compare the bytes of
 * formatRecord or of a written buffer, and the round trip feeds the writer's output back into
 * readAll.
 */
#include "csvreader.h"
#include "csvwriter.h"

#include "cp932.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using Records = QList<QStringList>;

// Reads every record of the bytes; the encoding is read only after the loop, once the reader has
// seen the whole input.
Records readAll(const QByteArray &bytes, csv::Encoding *encoding = nullptr)
{
    // The buffer must hold the data and be open before the reader is built on it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    csv::Reader reader(&buffer);
    Records records;
    QStringList values;
    while (reader.next(values))
        records.append(values);
    // Only callers that pass a pointer get the encoding, so cases that check only records pass
    // nothing.
    if (encoding)
        *encoding = reader.encoding();
    return records;
}

// Builds code page 932 input from a UTF-8 literal, so a case can state its text readably and still
// feed the reader the bytes it must decode.
QByteArray sjis(const char *utf8) { return cp932::encode(QString::fromUtf8(utf8)); }

// Turns each record into a bracketed, bar-separated line; for example {{"1","abc"},{"2"}} becomes
// "[1|abc] [2]".
QString describe(const Records &records)
{
    QStringList lines;
    for (const QStringList &r : records)
        lines.append(QLatin1Char('[') + r.join(QLatin1Char('|')) + QLatin1Char(']'));
    return lines.join(QLatin1Char(' '));
}

} // namespace

// Each case names the rule it checks; the name is streamed into the expectation, so a failure says
// which rule broke.
TEST(CsvReader, ReadsTheDialectCaseByCase)
{
    struct Case {
        const char *name;
        QByteArray input;
        Records expected;
    } cases[] = {
        {"plain values, CR LF", "1,abc,2\r\n3,def,4\r\n", {{"1", "abc", "2"}, {"3", "def", "4"}}},
        {"LF and a lone CR end lines too", "a,b\nc,d\re,f", {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
        {"spaces inside an unquoted value stay", sjis("1,山田 太郎,ﾔﾏﾀﾞ\r\n"), {{"1", "山田 太郎", "ﾔﾏﾀﾞ"}}},
        {"blanks around values are trimmed", " 1 ,\t浜松市 中区\t, x \r\n", {{"1", "浜松市 中区", "x"}}},
        {"full-width space is part of the value", sjis("　山田,a\r\n"), {{"　山田", "a"}}},
        {"quoted value keeps commas and blanks", "\" a, b \",c\r\n", {{" a, b ", "c"}}},
        {"doubled quotes stand for one", sjis("\"ZRX\"\"Ⅱ\"\"\",1\r\n"), {{"ZRX\"Ⅱ\"", "1"}}},
        {"a line break inside quotes belongs to the value", "1,\"first\r\nsecond\",2\r\n3\r\n",
         {{"1", "first\r\nsecond", "2"}, {"3"}}},
        {"empty values between commas stay", "a,,c,\"\"\r\n", {{"a", "", "c", ""}}},
        {"an empty value after the last comma is dropped", "a,b,\r\nc,d,e\r\n", {{"a", "b"}, {"c", "d", "e"}}},
        {"empty lines and blank lines are skipped", "\r\n  \r\na\r\n\r\n\tb\r\n", {{"a"}, {"b"}}},
        {"Ctrl+Z where a line begins ends the file", "a\r\n\x1A\r\nb\r\n", {{"a"}}},
        {"Ctrl+Z inside a value is data", "a\x1A" "b\r\n", {{"a\x1A" "b"}}},
        {"text after a closing quote stays with the value", "\"ab\"cd ,e", {{"abcd", "e"}}},
        {"no line end at the end of the file", "x,y", {{"x", "y"}}},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "1,山田\r\n", {{"1", "山田"}}},
        {"UTF-8 without a byte-order mark", "1,浜松\n2,ﾔﾏﾀﾞ\n", {{"1", "浜松"}, {"2", "ﾔﾏﾀﾞ"}}},
        {"code page 932 after ASCII lines", "1,a\r\n" + sjis("2,髙橋①\r\n"), {{"1", "a"}, {"2", "髙橋①"}}},
        {"empty file", "", {}},
    };
    // EXPECT_EQ does not stop the loop, so one broken rule still lets the rest run.
    for (const Case &c : cases)
        EXPECT_EQ(describe(readAll(c.input)), describe(c.expected)) << c.name;
}

// Detection is checked first: code page 932 text without a mark gives Cp932, and a UTF-8
// byte-order mark gives Utf8.
TEST(CsvReader, FindsTheEncodingAndRefusesBytesOfNeither)
{
    csv::Encoding encoding;
    readAll(sjis("山田,ﾔﾏﾀﾞ\r\n"), &encoding);
    EXPECT_EQ(encoding, csv::Encoding::Cp932);
    readAll("\xEF\xBB\xBF" "abc\r\n", &encoding);
    EXPECT_EQ(encoding, csv::Encoding::Utf8);

    struct Case {
        const char *name;
        QByteArray input;
        int line;
    } cases[] = {
        {"a lone lead byte", "a\r\nb\r\n\x82,c\r\n", 3},
        {"a lead byte before a comma", "a\r\nb\x81,c\r\n", 2},
        {"a byte that is never a character", "a\r\n\xFF\xFE\r\n", 2},
        {"a pair without a character", "ok\r\nx\x85\x40y\r\n", 2},
        {"code page 932 in a UTF-8 file", "\xEF\xBB\xBF" "a\r\n" + sjis("b,山田\r\n"), 2},
        {"an unclosed quote", "a\r\n\"open,b\r\nc\r\n", 2},
        {"a bad byte on the second line of a quoted value", "1,\"x\r\ny\x82\"\r\n", 2},
    };
    for (const Case &c : cases) {
        try {
            readAll(c.input);
            // Reached only if no exception was thrown; ADD_FAILURE records the case without
            // leaving the loop.
            ADD_FAILURE() << c.name << ": read without error";
        } catch (const csv::FormatError &e) {
            EXPECT_EQ(e.line(), c.line) << c.name;
            // The user-facing message must contain the line number followed by the Japanese word
            // for line, as well as the number exposed through line().
            EXPECT_TRUE(e.message().contains(QString::number(c.line) + QStringLiteral(" 行目"))) << c.name;
        }
    }
}

// Each line is 78 bytes in UTF-8, so the input is about 23 MB; 100 lines are about 7.8 KB.
TEST(CsvReader, ReadsOnlyAsFarAsAsked)
{
    QByteArray big;
    for (int i = 0; i < 300000; ++i)
        big += "12345,山田 太郎,ﾔﾏﾀﾞ ﾀﾛｳ,浜松市中区元城町１２３\r\n";
    QBuffer buffer;
    buffer.setData(big);
    buffer.open(QIODevice::ReadOnly);
    csv::Reader reader(&buffer);
    QStringList values;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(reader.next(values));
    EXPECT_EQ(values.size(), 4);
    EXPECT_EQ(reader.lineNumber(), 100);
    // The reader may read ahead, but after 100 records it must not have taken more than 200 KiB
    // from the device.
    EXPECT_LT(buffer.pos(), 200 * 1024);
    EXPECT_GT(reader.position(), 0);
    // position() is the reader's own offset, which may trail the device position by whatever it
    // has read ahead.
    EXPECT_LE(reader.position(), buffer.pos());
}

// A bare value is written as given, and a quoted value is wrapped in double quotes with inner
// quotes doubled; every record ends in CR LF, and text is in code page 932.
TEST(CsvWriter, WritesBareAndQuotedValues)
{
    using csv::Value;
    struct Case {
        const char *name;
        QList<Value> values;
        QByteArray expected;
    } cases[] = {
        {"number, text, empty text, date", {Value::bare("12"), Value::quote("ABC"), Value::quote(""), Value::quote("1998/04/01")},
         "12,\"ABC\",\"\",\"1998/04/01\"\r\n"},
        {"an empty number is nothing", {Value::bare(""), Value::bare("3.5")}, ",3.5\r\n"},
        {"a quote inside is doubled", {Value::quote(QStringLiteral("ZRX\"Ⅱ\""))}, sjis("\"ZRX\"\"Ⅱ\"\"\"\r\n")},
        {"commas and line breaks stay", {Value::quote("a,b\r\nc")}, "\"a,b\r\nc\"\r\n"},
        {"Japanese text in code page 932", {Value::quote(QStringLiteral("山田 太郎"))}, sjis("\"山田 太郎\"\r\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(csv::Writer::formatRecord(c.values), c.expected) << c.name;
}

// A value with a character that code page 932 cannot encode raises EncodingError, and no byte of
// that record is written, not even the bare "2" before it.
TEST(CsvWriter, RefusesACharacterWithoutCodeAndWritesNothingOfItsRecord)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    csv::Writer writer(&buffer);
    writer.writeRecord({csv::Value::bare("1"), csv::Value::quote(QStringLiteral("ok"))});
    try {
        writer.writeRecord({csv::Value::bare("2"), csv::Value::quote(QStringLiteral("Ａ😀Ｂ"))});
        ADD_FAILURE() << "an emoji was written";
    } catch (const csv::EncodingError &e) {
        // valueIndex counts from 0, so the second value is 1.
        EXPECT_EQ(e.valueIndex(), 1);
        EXPECT_EQ(e.character(), QStringLiteral("😀"));
    }
    writer.writeRecord({csv::Value::bare("3"), csv::Value::quote(QStringLiteral("髙"))});
    // Flushed before the buffer is read, so everything written has reached it.
    writer.flush();
    EXPECT_EQ(buffer.data(), "1,\"ok\"\r\n3," + sjis("\"髙\"\r\n"));
}

// Every field is quoted, so blanks, commas, quotes and line breaks must survive the trip; the
// reader trims blanks only outside quotes.
TEST(CsvRoundTrip, WhatTheWriterWritesTheReaderGivesBack)
{
    const Records records = {
        {"1", "山田 太郎", "ZRX\"Ⅱ\"", "", "memo line 1\r\nline 2", " lead and trail "},
        {"2", "a,b", "\"", "\"\"", "x\ny", "①髙"},
    };
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    csv::Writer writer(&buffer);
    for (const QStringList &r : records) {
        QList<csv::Value> values;
        for (const QString &v : r)
            values.append(csv::Value::quote(v));
        writer.writeRecord(values);
    }
    writer.flush();
    // Compares through describe, so a mismatch shows both record lists whole.
    EXPECT_EQ(describe(readAll(buffer.data())), describe(records));
}
