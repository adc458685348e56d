#include "datafields.h"

#include "eradate.h"
#include "errors.h"
#include "field.h"

namespace datafields {

void attachEraDate(db::Field *field, bool restrictKeys)
{
    field->setTextFormat([](const QVariant &value) { return eradate::display(value.toDate()); });
    // A failed conversion throws before anything is written: the field keeps its old value.
    field->setOnSetText([](db::Field &f, const QString &text) { f.setAsDate(eradate::parseDate(text)); });
    if (restrictKeys)
        field->setValidChars(eradate::acceptedKeys());
}

void attachEraYearMonth(db::Field *field)
{
    // A stored text that is no year and month (typed before the rule, or imported) shows as it is.
    field->setTextFormat([](const QVariant &value) {
        const QString stored = value.toString();
        try {
            return eradate::yearMonthDisplay(stored);
        } catch (const ConversionError &) {
            return stored;
        }
    });
    field->setOnSetText([](db::Field &f, const QString &text) { f.setAsString(eradate::parse(text)); });
    field->setValidChars(eradate::acceptedKeys());
}

void attachUpperCase(db::Field *field)
{
    field->setOnSetText([](db::Field &f, const QString &text) { f.setAsString(text.toUpper()); });
}

} // namespace datafields
