#pragma once

#include <QString>

#include <functional>

class DBGrid;
class QWidget;

namespace db {
class Dataset;
class Field;
} // namespace db

// The browsers' search and filter commands on a grid and the dataset it works on: the search dialog
// with find next, the filter on the current cell and the field-filter dialog. Values are bound through
// the engine's value filter, so a quote, %, _, " or * in a value is matched as typed; a date column takes
// its value in era notation. The messages are the browsers' own.
namespace gridsearch {

// A column whose filter is taken on another field of the row: the owner's name filters on the row's
// customer code. Empty: the column's own field.
using FieldRedirect = std::function<QString(const QString &fieldName)>;

// The text a typed value is searched and filtered by: era dates become the engine's date text.
// Throws AppError for a date column given something that is not a date.
QString valueText(db::Dataset &dataset, const QString &fieldName, const QString &text);
bool isTextField(const db::Field *field);

enum class Outcome { Cancelled, Found, NotFound };

// Ctrl+Z: the search dialog on the grid's current column, then the first match on the working dataset
// (left unfiltered). NotFound has reported "該当するデータが無いか…".
Outcome search(QWidget *parent, DBGrid *grid, db::Dataset &working);

// F3: the next match; false (after the message) when there is none.
bool findNext(db::Dataset &working);

// The filter on the current cell, or off again on the same record when the dataset is filtered.
// Returns whether the dataset is filtered afterwards; a failure has been reported. The field and value
// filtered on are written to *field and *value when given.
bool toggleCellFilter(DBGrid *grid, db::Dataset &working, const FieldRedirect &redirect = {},
                      QString *field = nullptr, QString *value = nullptr);

// The field-filter dialog for the grid's current column. Returns whether the dataset is filtered
// afterwards (unchanged when the dialog was cancelled); confirming it on a filtered dataset switches
// the filter off.
bool fieldFilter(QWidget *parent, DBGrid *grid, db::Dataset &working, const FieldRedirect &redirect = {},
                 QString *field = nullptr, QString *value = nullptr);

} // namespace gridsearch
