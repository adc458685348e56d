#pragma once

#include "errors.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

class QIODevice;

// Reads the shop's comma-separated files one record at a time, so that a file of any length costs the
// memory of one record and a preview reads only the records it shows.
//
// The format:
// - Text in code page 932, or in UTF-8 (with or without a byte-order mark). The first record that holds
//   a non-ASCII byte decides: valid UTF-8 is read as UTF-8, anything else as code page 932. A record that
//   is not valid in that encoding is refused with its line number.
// - Lines end in CR LF, LF or CR. Blank lines and blanks at the start of a line are skipped. A Ctrl+Z
//   where the next line would begin ends the file. There is no header line.
// - Values are separated by commas only. Blanks (codes 1 to 32) around a value are dropped; inside an
//   unquoted value they belong to it ("山田 太郎" is one value).
// - A value that begins with a double quote runs to the next double quote that is not doubled; "" inside
//   stands for one ", and commas and line breaks inside belong to the value. Text between the closing
//   quote and the next comma is kept with it. A quote that is never closed is refused.
// - Empty values between commas stay empty values; an empty value after the last comma is dropped.
namespace csv {

enum class Encoding { Unknown, Cp932, Utf8 };

// A file that breaks the format; line() is the 1-based line where the fault is.
class FormatError : public AppError {
public:
    FormatError(QString message, int line) : AppError(std::move(message)), m_line(line) {}
    int line() const { return m_line; }

private:
    int m_line;
};

class Reader {
public:
    // The device is opened for reading by the caller and not owned.
    explicit Reader(QIODevice *device);

    // Reads the next record into values; false at the end of the file. Throws FormatError for a record
    // that breaks the format and AppError when the device cannot be read.
    bool next(QStringList &values);

    // The line on which the record last read begins (1-based).
    int lineNumber() const { return m_recordLine; }
    // The encoding found so far (Unknown while every record was plain ASCII).
    Encoding encoding() const { return m_encoding; }
    // Bytes of the file consumed so far, for progress displays.
    qint64 position() const { return m_consumed + m_pos; }

private:
    bool fill();
    void countBreak(unsigned char c);
    QString decodeRecord(const char *data, qsizetype size);

    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;      // next unread byte of m_buffer
    qint64 m_consumed = 0;    // bytes dropped from the front of m_buffer
    bool m_atEnd = false;     // the device has nothing more
    bool m_finished = false;  // end of file or Ctrl+Z reached
    bool m_started = false;   // the byte-order mark was looked for
    bool m_afterCr = false;
    int m_line = 1;
    int m_recordLine = 0;
    Encoding m_encoding = Encoding::Unknown;
    QStringDecoder m_cp932{"windows-31j"};
};

// Splits one record's text (already decoded, without its line end) into values by the rules above.
// Exposed for the preview of a single line and for tests.
QStringList splitRecord(const QString &text);

} // namespace csv
