/*
 * Converts a field-notation edit mask into a Qt input mask and records, for each displayed
 * position, whether it is a literal. storedText and typingPosition read that per-position list
 * back against a masked QLineEdit's display text. FieldValidator checks typed text against a
 * field's accepted characters and byte size, and skips the character check when its parent edit
 * has a mask.
 */
#include "editmask.h"

#include "cp932.h"
#include "field.h"

#include <QLineEdit>

namespace {

// Field-notation mask characters and their Qt equivalents.
QChar qtMaskChar(QChar c, bool *isLiteral)
{
    *isLiteral = false;
    // Only these nine letters map to Qt codes; any other character is returned as a literal, and
    // the caller escapes it if Qt would read it as a code.
    switch (c.unicode()) {
    case '0': return QLatin1Char('9');
    case '9': return QLatin1Char('0');
    case '#': return QLatin1Char('#');
    case 'L': return QLatin1Char('A');
    case 'l': return QLatin1Char('a');
    case 'A': return QLatin1Char('N');
    case 'a': return QLatin1Char('n');
    case 'C': return QLatin1Char('X');
    case 'c': return QLatin1Char('x');
    default:
        *isLiteral = true;
        return c;
    }
}

bool isQtMetaChar(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}

} // namespace

EditMask::EditMask(const QString &fieldMask)
{
    if (fieldMask.isEmpty())
        return;
    QString mask = fieldMask;
    // The two trailing options are ";<save literals>;<blank>"; a mask may itself contain an escaped ";".
    QStringList options;
    // At most two options are peeled off from the right: "000\-9999;1;_" gives the options "1" and
    // "_" and leaves "000\-9999", while a ";" preceded by a backslash stops the peeling.
    for (int i = 0; i < 2; ++i) {
        const qsizetype semi = mask.lastIndexOf(QLatin1Char(';'));
        if (semi < 0 || (semi > 0 && mask.at(semi - 1) == QLatin1Char('\\')))
            break;
        options.prepend(mask.mid(semi + 1));
        mask.truncate(semi);
    }
    if (options.size() == 2) {
        m_saveLiterals = options[0] != QLatin1String("0");
        if (!options[1].isEmpty())
            m_blank = options[1].at(0);
    } else if (options.size() == 1) {
        m_saveLiterals = options[0] != QLatin1String("0");
    }
    for (qsizetype i = 0; i < mask.size(); ++i) {
        QChar c = mask.at(i);
        // Case switches take no display position, so they go into the Qt mask but not into
        // m_literal, which keeps m_literal aligned with displayText.
        if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            m_qtMask += c;
            continue;
        }
        bool literal = false;
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            c = mask.at(++i);
            literal = true;
        } else {
            c = qtMaskChar(c, &literal);
        }
        // For "000\-9999" the loop builds "999-0000" with only position 3 marked literal; the dash
        // is not a Qt code, so it needs no escape.
        if (literal && isQtMetaChar(c))
            m_qtMask += QLatin1Char('\\');
        m_qtMask += c;
        m_literal.append(literal);
    }
    m_qtMask += QLatin1Char(';') + m_blank;
}

QString EditMask::storedText(const QString &display) const
{
    QString data;
    QString stored;
    for (qsizetype i = 0; i < display.size(); ++i) {
        const bool literal = i < m_literal.size() && m_literal[i];
        const QChar c = display.at(i);
        if (literal) {
            if (m_saveLiterals)
                stored += c;
            continue;
        }
        if (c != m_blank)
            data += c;
        stored += c == m_blank ? QLatin1Char(' ') : c;
    }
    // With literals saved, the display "123-45__" gives "123-45", while "___-____" has no entered
    // character and gives an empty string.
    return data.isEmpty() ? QString() : stored.trimmed();
}

int EditMask::typingPosition(const QString &display) const
{
    int position = 0;
    for (qsizetype i = 0; i < display.size(); ++i) {
        const bool literal = i < m_literal.size() && m_literal[i];
        if (!literal && display.at(i) != m_blank)
            position = int(i) + 1;
    }
    return position;
}

FieldValidator::FieldValidator(FieldGetter field, QObject *parent)
    : QValidator(parent)
    , m_field(std::move(field))
{
}

QValidator::State FieldValidator::validate(QString &input, int &) const
{
    const auto *edit = qobject_cast<const QLineEdit *>(parent());
    const bool masked = edit && !edit->inputMask().isEmpty();
    // Never returns Intermediate, so a keystroke that breaks the character or size rule is refused
    // outright.
    return accepts(m_field(), input, masked) ? Acceptable : Invalid;
}

bool FieldValidator::accepts(const db::Field *field, const QString &text, bool masked)
{
    if (!field)
        return true;
    if (!masked && !field->validChars().isEmpty()) {
        for (QChar c : text) {
            if (!field->isValidChar(c))
                return false;
        }
    }
    // No character takes more than two bytes: a text of at most half the size fits without encoding it.
    return field->dataType() != db::FieldType::String || field->size() <= 0 || text.size() * 2 <= field->size()
        || cp932::byteLength(text) <= field->size();
}
