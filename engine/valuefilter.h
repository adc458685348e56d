#pragma once

#include <QString>

// Searching and filtering a dataset by one field and a value the user typed, as the browsers and the
// trading-partner form do it. The value is data: it is written into the dataset's filter text as a
// quoted value (a quote doubled), which the filter binds to the statement, so that a name such as
// O'Brien or 山'田, or a value holding %, _, " or *, is matched as it is typed.
//
//   const QString f = db::valueFilter("NAME", "山'田", db::ValueMatch::Exact); // NAME='山''田'
//   if (db::searchFirst(table, "NAME", "山田", db::ValueMatch::Prefix)) ...    // then table.findNext()
//   db::filterByValue(table, "POST_CODE", "430-0946", db::ValueMatch::Exact);   // the view narrowed
namespace db {

class Dataset;

enum class ValueMatch {
    Exact,    // the whole value; a value typed with a trailing "*" means its prefix
    Whole,    // the whole value as stored, a trailing "*" included (a value taken from a record)
    Prefix,   // every value that begins with the text (a trailing "*" typed as well is the same)
    Contains, // every value that holds the text anywhere (a trailing "*" typed as well is dropped)
};

// The filter text for the field and the value. A "*" inside the value is a plain character; only a
// last "*" carries the prefix meaning. A date value is written as the engine's date text
// ("yyyy/mm/dd") by the caller.
QString valueFilter(const QString &fieldName, const QString &value, ValueMatch match);

// Switches the dataset's filtering off, sets the filter text and moves to the first record that
// matches it; the view stays whole, so that findNext() walks on to the next match. False (not moving)
// when none matches. A field that does not exist or a value that does not fit its type throws the
// engine's DatabaseError, with filtering off.
bool searchFirst(Dataset &dataset, const QString &fieldName, const QString &value, ValueMatch match);

// Narrows the dataset's view to the matching records (filter set and switched on). Throws as above and
// leaves filtering off when the filter cannot be applied.
void filterByValue(Dataset &dataset, const QString &fieldName, const QString &value, ValueMatch match);

} // namespace db
