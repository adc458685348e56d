/*
 * Builds filter text from a field name, a typed value and a ValueMatch, in the form field=quoted,
 * a parenthesized >= and <= pair, or field contains quoted. The text is then applied to a dataset
 * either as a search (filter set but switched off, then findFirst) or as a narrowed view (filter
 * switched on).
 */
#include "valuefilter.h"

#include "dataset.h"

namespace db {

namespace {

// A field name as the filter reads it: plain names as they are, others bracketed.
QString filterFieldName(const QString &fieldName)
{
    // Any character other than a letter, a digit, an underscore or a non-ASCII character brackets
    // the whole name: "POST CODE" gives [POST CODE], while "POST_CODE" stays bare.
    for (const QChar c : fieldName) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() >= 0x80))
            return QLatin1Char('[') + fieldName + QLatin1Char(']');
    }
    return fieldName;
}

QString quoted(QString value)
{
    // Doubling each quote keeps the value one literal: O'Brien becomes 'O''Brien'.
    value.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

QString valueFilter(const QString &fieldName, const QString &value, ValueMatch match)
{
    const QString field = filterFieldName(fieldName);
    switch (match) {
    case ValueMatch::Exact:
        return field + QLatin1Char('=') + quoted(value);
    case ValueMatch::Whole:
        // "=" would read a last "*" as a prefix; between the value and itself is the value alone.
        if (value.endsWith(QLatin1Char('*')))
            return QLatin1Char('(') + field + QLatin1String(">=") + quoted(value) + QLatin1String(" and ") + field
                   + QLatin1String("<=") + quoted(value) + QLatin1Char(')');
        return field + QLatin1Char('=') + quoted(value);
    case ValueMatch::Prefix:
        // "ABC" and "ABC*" both give field='ABC*'.
        return field + QLatin1Char('=') + quoted(value.endsWith(QLatin1Char('*')) ? value : value + QLatin1Char('*'));
    case ValueMatch::Contains: {
        // Only one trailing star is dropped: "AB**" searches for text holding "AB*".
        const QString text = value.endsWith(QLatin1Char('*')) ? value.chopped(1) : value;
        return field + QLatin1String(" contains ") + quoted(text);
    }
    }
    // Reached only for a value outside the enum.
    return {};
}

bool searchFirst(Dataset &dataset, const QString &fieldName, const QString &value, ValueMatch match)
{
    // Filtering goes off before the text changes, so the new text never narrows the view;
    // findFirst searches with it instead.
    dataset.setFiltered(false);
    dataset.setFilter(valueFilter(fieldName, value, match));
    return dataset.findFirst();
}

void filterByValue(Dataset &dataset, const QString &fieldName, const QString &value, ValueMatch match)
{
    dataset.setFiltered(false);
    dataset.setFilter(valueFilter(fieldName, value, match));
    try {
        dataset.setFiltered(true);
    } catch (...) {
        // If switching on throws, filtering is switched back off when it ended up on, and the
        // error goes on to the caller.
        if (dataset.isFiltered())
            dataset.setFiltered(false);
        throw;
    }
}

} // namespace db
