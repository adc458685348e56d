#pragma once

#include "errors.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// Writes comma-separated records in code page 932, each line ended by CR LF, without a header.
// A value is written bare (numbers; an empty one as nothing) or quoted (text, dates, flags; an empty
// one as ""). A double quote inside a quoted value is doubled, so that the reader gives it back; commas
// and line breaks inside stay as they are.
namespace csv {

struct Value {
    QString text;
    bool quoted = false;

    static Value bare(QString text) { return {std::move(text), false}; }
    static Value quote(QString text) { return {std::move(text), true}; }
};

// A value holds a character that code page 932 cannot hold; valueIndex() is its position in the record.
class EncodingError : public AppError {
public:
    EncodingError(QString message, int valueIndex, QString character)
        : AppError(std::move(message)), m_valueIndex(valueIndex), m_character(std::move(character)) {}
    int valueIndex() const { return m_valueIndex; }
    const QString &character() const { return m_character; }

private:
    int m_valueIndex;
    QString m_character;
};

class Writer {
public:
    // The device is opened for writing by the caller and not owned. Output is buffered: call flush()
    // before closing the device.
    explicit Writer(QIODevice *device);
    ~Writer();

    // Throws EncodingError (nothing of the record is written) or AppError when the device refuses.
    void writeRecord(const QList<Value> &values);
    void flush();

    // The line of one record as it is written, with its CR LF (for tests and small files).
    static QByteArray formatRecord(const QList<Value> &values);

private:
    QIODevice *m_device;
    QByteArray m_pending;
};

// Whether code page 932 holds every character of the text.
bool canEncode(const QString &text);

} // namespace csv
