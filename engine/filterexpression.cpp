/*
 * Turns a filter text into an SQL condition with ? placeholders plus the values to bind, by
 * recursive descent. filterToSql hands the text to a FilterParser. Its parse calls expression,
 * which joins terms with and/or; a term is a "not", a parenthesised expression, or a field,
 * comparison and value. condition turns each of these triples into SQL and appends its bound
 * values to one shared list, in the order their placeholders appear. m_pos only moves forward as
 * each step consumes text, and any step that cannot go on throws DatabaseError.
 */
#include "filterexpression.h"

#include "engineerrors.h"
#include "sqlite_p.h"

#include <QDate>

namespace db {

namespace {

// Each format is tried in turn and the first valid date wins, so "1970/1/2" fits the first and
// "19700102" the third; when none fits, the result is an invalid QDate.
QDate parseFilterDate(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"yyyy/M/d", "yyyy-M-d", "yyyyMMdd", "yyyy.M.d"}) {
        const QDate date = QDate::fromString(t, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    return {};
}

class FilterParser {
public:
    FilterParser(const QString &text, const FieldTypeOf &typeOf) : m_text(text), m_typeOf(typeOf) {}

    FilterSql parse()
    {
        FilterSql result;
        result.condition = expression(result.values);
        skipSpace();
        // Text left over after the expression, other than spaces, fails the whole filter: "A='1'
        // B" stops after its first term.
        if (m_pos < m_text.size())
            fail();
        return result;
    }

private:
    [[noreturn]] void fail() const
    {
        throw DatabaseError(QStringLiteral("フィルタの条件が正しくありません: %1").arg(m_text));
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Matches only when the word is not followed by a letter, digit or underscore, so "orange" is
    // not read as "or". When it does not match, m_pos stays just after the skipped spaces.
    bool keyword(const char *word)
    {
        skipSpace();
        const QString w = QString::fromLatin1(word);
        if (m_text.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = m_pos + int(w.size());
        if (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_')))
            return false;
        m_pos = end;
        return true;
    }

    QString expression(QVariantList &values)
    {
        QString sql = term(values);
        // and / or are emitted as they are read, with no grouping of their own, so SQLite's
        // precedence applies: "a or b and c" becomes "a OR b AND c", which SQLite takes as a OR (b
        // AND c).
        for (;;) {
            if (keyword("and"))
                sql += QLatin1String(" AND ") + term(values);
            else if (keyword("or"))
                sql += QLatin1String(" OR ") + term(values);
            else
                return sql;
        }
    }

    QString term(QVariantList &values)
    {
        // Each "(" and "not" takes a level of the parser's own stack: a filter nested beyond any real use
        // is refused before it could exhaust it.
        constexpr int kMaxDepth = 64;
        if (++m_depth > kMaxDepth)
            throw DatabaseError(QStringLiteral("フィルタの条件の入れ子が深すぎます: %1").arg(m_text.left(80)));
        // Undoes the depth count on every way out of term, whether by return or by throw.
        struct Leave {
            int &depth;
            ~Leave() { --depth; }
        } leave{m_depth};
        skipSpace();
        // "not" takes only the next term: "not A='1' and B='2'" gives "NOT (A = ?) AND B = ?".
        if (keyword("not"))
            return QLatin1String("NOT (") + term(values) + QLatin1Char(')');
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('(')) {
            ++m_pos;
            const QString inner = expression(values);
            skipSpace();
            if (m_pos >= m_text.size() || m_text.at(m_pos) != QLatin1Char(')'))
                fail();
            ++m_pos;
            return QLatin1Char('(') + inner + QLatin1Char(')');
        }
        const QString field = fieldName();
        const QString op = comparison();
        const QString value = valueText();
        return condition(field, op, value, values);
    }

    QString fieldName()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail();
        const QChar c = m_text.at(m_pos);
        // A quoted or bracketed name runs to the next closing character, and that character cannot
        // be escaped inside it; the name comes back without its quotes.
        if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            const int end = int(m_text.indexOf(close, m_pos + 1));
            if (end < 0)
                fail();
            const QString name = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return name;
        }
        const int start = m_pos;
        // Characters at or above 0x80 count as name characters, so non-ASCII field names need no
        // quotes.
        while (m_pos < m_text.size()
               && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')
                   || m_text.at(m_pos).unicode() >= 0x80))
            ++m_pos;
        if (m_pos == start)
            fail();
        return m_text.mid(start, m_pos - start);
    }

    QString comparison()
    {
        skipSpace();
        if (keyword("contains"))
            return QStringLiteral("CONTAINS");
        // Two-character operators are tried first, so "<=" is not read as "<" followed by a value
        // "=...". "!=" is returned as "<>".
        for (const char *op : {"<>", "!=", "<=", ">=", "=", "<", ">"}) {
            const QString o = QString::fromLatin1(op);
            if (m_text.mid(m_pos, o.size()) == o) {
                m_pos += int(o.size());
                return o == QLatin1String("!=") ? QStringLiteral("<>") : o;
            }
        }
        fail();
    }

    QString valueText()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail();
        const QChar quote = m_text.at(m_pos);
        if (quote == QLatin1Char('\'') || quote == QLatin1Char('"')) {
            QString value;
            ++m_pos;
            while (m_pos < m_text.size()) {
                if (m_text.at(m_pos) == quote) {
                    // A doubled quote stands for one quote in the value: 'O''Brien' gives O'Brien.
                    // An unclosed quote fails.
                    if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == quote) {
                        value += quote;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    return value;
                }
                value += m_text.at(m_pos++);
            }
            fail();
        }
        const int start = m_pos;
        // An unquoted value ends at a space or ")", so it can be empty, as in "A= )" or at the end
        // of the text.
        while (m_pos < m_text.size() && !m_text.at(m_pos).isSpace() && m_text.at(m_pos) != QLatin1Char(')'))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    QString condition(const QString &field, const QString &op, const QString &value, QVariantList &values)
    {
        const FieldType type = m_typeOf(field);
        const QString column = detail::quoteIdentifier(field);
        // An empty value with = or <> becomes a null test and binds nothing; with any other
        // operator it is bound like other values.
        if (value.isEmpty()) {
            if (op == QLatin1String("="))
                return column + QLatin1String(" IS NULL");
            if (op == QLatin1String("<>"))
                return column + QLatin1String(" IS NOT NULL");
        }
        if (op == QLatin1String("CONTAINS")) {
            // The value is looked for as it is, with no pattern characters: instr, not LIKE.
            values.append(value);
            return QStringLiteral("instr(CAST(%1 AS TEXT), ?) > 0").arg(column);
        }
        const bool textual = type == FieldType::String || type == FieldType::Memo || type == FieldType::Unknown;
        if (textual && op == QLatin1String("=") && value.endsWith(QLatin1Char('*'))) {
            const QString prefix = value.left(value.size() - 1);
            values.append(prefix);
            // NAME='430*' binds "430" and "430" followed by U+10FFFF, a range from the prefix up
            // to the prefix plus the highest code point. This applies only to text-like fields.
            values.append(prefix + QString::fromUcs4(U"\U0010FFFF", 1));
            return QStringLiteral("(%1 >= ? AND %1 < ?)").arg(column);
        }
        values.append(typedValue(type, value));
        return column + QLatin1Char(' ') + op + QLatin1String(" ?");
    }

    // Fits the text to the field's type before binding, so that comparisons are made by value in
    // SQLite.
    QVariant typedValue(FieldType type, const QString &value) const
    {
        bool ok = false;
        switch (type) {
        case FieldType::Integer:
        case FieldType::SmallInt:
        case FieldType::AutoInc: {
            // The value is trimmed, then parsed as a 64-bit integer; text that is not an integer
            // throws.
            const qlonglong number = value.trimmed().toLongLong(&ok);
            if (!ok)
                throw DatabaseError(ConversionError::notInteger(value).message());
            return number;
        }
        case FieldType::Float:
        case FieldType::Currency: {
            const double number = value.trimmed().toDouble(&ok);
            if (!ok)
                throw DatabaseError(QStringLiteral("'%1' は数値ではありません").arg(value));
            return number;
        }
        case FieldType::Boolean: {
            const QString v = value.trimmed().toUpper();
            // TRUE, Y or 1, in any case, gives true; any other text, "yes" included, gives false
            // rather than an error.
            return v == QLatin1String("TRUE") || v == QLatin1String("Y") || v == QLatin1String("1");
        }
        case FieldType::Date: {
            const QDate date = parseFilterDate(value);
            if (!date.isValid())
                throw DatabaseError(ConversionError::notDate(value).message());
            // Dates are bound as ISO text: "1970/1/2" binds "1970-01-02".
            return date.toString(Qt::ISODate);
        }
        case FieldType::Unknown: {
            // For an unknown field, untrimmed text that parses as an integer binds as a number,
            // and anything else binds as text.
            const qlonglong number = value.toLongLong(&ok);
            if (ok)
                return number;
            return value;
        }
        default:
            return value;
        }
    }

    QString m_text;
    // Held by reference: the parser lives only inside one filterToSql call, within the lifetime of
    // the caller's function.
    const FieldTypeOf &m_typeOf;
    int m_pos = 0;
    int m_depth = 0;
};

} // namespace

FilterSql filterToSql(const QString &filterText, const FieldTypeOf &typeOf)
{
    // A blank filter gives an empty condition with no values, and no field types are asked for.
    if (filterText.trimmed().isEmpty())
        return {};
    return FilterParser(filterText, typeOf).parse();
}

} // namespace db
