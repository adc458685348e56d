/*
 * Search and filter commands that run on a grid's working dataset. Each reads the grid's selected
 * column, turns the user's text into the engine's value text with valueText, and calls the db
 * search or filter helpers. Any failure other than Abort is caught and reported through msg, while
 * Abort is rethrown untouched. toggleCellFilter and fieldFilter return whether the dataset ends up
 * filtered, and they pass the field and value they used to the optional out pointers through
 * remember.
 */
#include "gridsearch.h"

#include "dbgrid.h"
#include "eradate.h"
#include "errors.h"
#include "filterform.h"
#include "finddlgform.h"
#include "messages.h"

#include "dataset.h"
#include "field.h"
#include "valuefilter.h"

#include <QDialog>

namespace gridsearch {

QString valueText(db::Dataset &dataset, const QString &fieldName, const QString &text)
{
    const db::Field *field = dataset.fieldByName(fieldName);
    // Only date fields are converted: the text is parsed as an era date and written back as
    // yyyy/MM/dd, and a text that does not parse throws AppError.
    if (field->dataType() != db::FieldType::Date)
        return text;
    const QDate date = eradate::parseDate(text);
    if (!date.isValid())
        throw AppError(QStringLiteral("'%1' は日付ではありません").arg(text));
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

bool isTextField(const db::Field *field)
{
    return field && (field->dataType() == db::FieldType::String || field->dataType() == db::FieldType::Memo);
}

Outcome search(QWidget *parent, DBGrid *grid, db::Dataset &working)
{
    const int column = grid->selectedIndex();
    if (column < 0)
        return Outcome::Cancelled;
    // The dialog lives only inside this block, so it is destroyed before the search runs; only its
    // TFindData result is kept.
    TFindData find;
    {
        FindDlgForm dialog(parent);
        dialog.setGrid(grid, grid->columns().at(column).title);
        dialog.exec();
        find = dialog.result();
    }
    if (!find.done)
        return Outcome::Cancelled;
    // The field is chosen in this order: the field name from the dialog, then the column the
    // dialog picked by index, then the grid's selected field.
    const QString field = !find.fieldName.isEmpty() ? find.fieldName
                        : find.columnIndex >= 0    ? grid->columns().at(find.columnIndex).fieldName
                                                   : grid->selectedFieldName();
    bool found = false;
    // Every failure during conversion or search, including the AppError for a bad date, counts as
    // not found; only Abort leaves this function.
    try {
        const QString text = valueText(working, field, find.value);
        found = db::searchFirst(working, field, text, find.partial() ? db::ValueMatch::Prefix : db::ValueMatch::Exact);
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &) {
        found = false;
    }
    if (!found) {
        // Clearing the filter is attempted only as a best effort: an exception here is swallowed,
        // so the not-found message is still shown.
        try {
            working.setFiltered(false);
        } catch (const std::exception &) {
        }
        msg::error(QStringLiteral("該当するデータが無いか、検索ができませんでした。"));
        return Outcome::NotFound;
    }
    return Outcome::Found;
}

bool findNext(db::Dataset &working)
{
    if (working.findNext())
        return true;
    msg::info(QStringLiteral("検索の結果ありませんでした."));
    return false;
}

namespace {

QString redirected(const FieldRedirect &redirect, const QString &field)
{
    // An empty redirect, or one that returns an empty name, keeps the column's own field.
    if (!redirect)
        return field;
    const QString other = redirect(field);
    return other.isEmpty() ? field : other;
}

QString cellText(const db::Field *value)
{
    // Dates are written as yyyy/MM/dd, the same text that valueText produces, so a filtered date
    // is compared in the engine's own date form.
    return value->dataType() == db::FieldType::Date ? value->asDate().toString(QStringLiteral("yyyy/MM/dd"))
                                                    : value->asString();
}

void remember(QString *field, QString *value, const QString &f, const QString &v)
{
    if (field)
        *field = f;
    if (value)
        *value = v;
}

} // namespace

bool toggleCellFilter(DBGrid *grid, db::Dataset &working, const FieldRedirect &redirect, QString *field, QString *value)
{
    // Called on a filtered dataset, the function removes the filter instead of adding one, so it
    // returns false.
    if (working.isFiltered()) {
        // Back to every record, on the record the user was looking at.
        const db::Bookmark current = working.bookmark();
        working.setFiltered(false);
        // The saved record is revisited only if its bookmark was valid and the dataset still
        // accepts it after the filter is lifted.
        if (current.valid && working.bookmarkValid(current))
            working.gotoBookmark(current);
        return false;
    }
    try {
        const QString name = redirected(redirect, grid->selectedFieldName());
        const QString text = cellText(working.fieldByName(name));
        // The record whose value is filtered on stays current.
        const db::Bookmark shown = working.bookmark();
        // The filter uses the value of the current cell, and the cursor then returns to the same
        // record whenever the filter kept that record.
        db::filterByValue(working, name, text, db::ValueMatch::Whole);
        if (shown.valid && working.bookmarkValid(shown))
            working.gotoBookmark(shown);
        remember(field, value, name, text);
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &) {
        msg::error(QStringLiteral("選択した項目はﾌｨﾙﾀや検索ができません。"));
        return false;
    }
    return true;
}

bool fieldFilter(QWidget *parent, DBGrid *grid, db::Dataset &working, const FieldRedirect &redirect, QString *field,
                 QString *value)
{
    const int column = grid->selectedIndex();
    // With no selected column nothing is changed, and the existing filter state is returned as it
    // is.
    if (column < 0)
        return working.isFiltered();
    const QString shown = grid->columns().at(column).fieldName;
    FilterForm dialog(parent);
    dialog.useFieldFilter(grid->columns().at(column).title, isTextField(working.findField(shown)));
    if (dialog.exec() != QDialog::Accepted)
        return working.isFiltered();
    // Confirming the dialog on a filtered dataset only clears the filter; the typed text is
    // ignored.
    if (working.isFiltered()) {
        working.setFiltered(false);
        return false;
    }
    try {
        const QString name = redirected(redirect, shown);
        // A redirected column filters on the row's own value of the other field.
        const QString typed = name == shown ? dialog.text() : cellText(working.fieldByName(name));
        const QString text = valueText(working, name, typed);
        // Prefix matching is used only when the user chose fuzzy matching on the column's own
        // field; a redirected value is always matched exactly.
        const bool fuzzy = name == shown && dialog.fuzzy();
        db::filterByValue(working, name, text, fuzzy ? db::ValueMatch::Prefix : db::ValueMatch::Exact);
        remember(field, value, name, text);
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &) {
        msg::error(QStringLiteral("項目に記入した内容がﾌｨﾙﾀの条件に適していません,\n選択した内容ではﾌｨﾙﾀを実行できませんでした。"));
        return false;
    }
    return true;
}

} // namespace gridsearch
