#pragma once

#include <QList>
#include <QString>
#include <QValidator>

#include <functional>

namespace db {
class Field;
}

// An edit mask in the notation of the field metadata, "mask;save literals;blank" (for example
// "000\-9999;1;_" for a postal code), turned into a Qt input mask. In the field notation "0" needs a
// digit and "9" allows one (Qt has them the other way round), "\" makes the next character a literal.
class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString &fieldMask);

    bool isEmpty() const { return m_qtMask.isEmpty(); }
    const QString &qtMask() const { return m_qtMask; }
    bool savesLiterals() const { return m_saveLiterals; }

    // The text to store for what the masked edit shows (QLineEdit::displayText): empty when no character
    // was entered, otherwise without blanks at the end and with or without the literals as the mask says.
    QString storedText(const QString &display) const;

    // Where typing continues in a masked edit: after the last character entered, or at the start when
    // nothing was entered (the end of the display lies behind the mask, where typing does nothing).
    int typingPosition(const QString &display) const;

private:
    QString m_qtMask;
    QList<bool> m_literal; // per position of the displayed text
    QChar m_blank = QLatin1Char(' ');
    bool m_saveLiterals = true;
};

// Refuses typing that the bound field does not accept: characters outside its accepted characters and
// texts longer than its size in code page 932 bytes.
class FieldValidator : public QValidator {
    Q_OBJECT
public:
    using FieldGetter = std::function<const db::Field *()>;

    FieldValidator(FieldGetter field, QObject *parent);
    State validate(QString &input, int &pos) const override;

    // The same test without a validator object: the field's accepted characters (skipped for masked
    // edits, whose mask decides) and its byte size. No field accepts everything.
    static bool accepts(const db::Field *field, const QString &text, bool masked);

private:
    FieldGetter m_field;
};
