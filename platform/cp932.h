#pragma once

#include <QByteArray>
#include <QString>

// Code page 932 (windows-31j, "Shift-JIS") at the borders of the program: INI and CSV files, the byte
// sizes of text fields and archive file names. Inside the program all text is QString.
namespace cp932 {

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// Number of bytes the text takes in code page 932 (a full-width character counts 2).
int byteLength(const QString &text);

// The text cut to at most maxBytes bytes, at the last whole character.
QString cut(const QString &text, int maxBytes);

// Half-width katakana (ｶﾞ, ｱ, ｰ) to full-width katakana (ガ, ア, ー); other characters unchanged.
QString toFullWidthKatakana(const QString &text);
// Full-width katakana and hiragana to half-width katakana (voiced marks become separate characters).
QString toHalfWidthKatakana(const QString &text);
// The same, appended to out (for loops over many texts that reuse one buffer).
void appendHalfWidthKatakana(QString &out, QStringView text);
// Hiragana to full-width katakana; other characters unchanged.
QString hiraganaToKatakana(const QString &text);

} // namespace cp932
