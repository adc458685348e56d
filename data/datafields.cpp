#include "datafields.h"

#include "eradate.h"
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
    field->setTextFormat([](const QVariant &value) { return eradate::yearMonthDisplay(value.toString()); });
    field->setOnSetText([](db::Field &f, const QString &text) { f.setAsString(eradate::parse(text)); });
    field->setValidChars(eradate::acceptedKeys());
}

void attachUpperCase(db::Field *field)
{
    field->setOnSetText([](db::Field &f, const QString &text) { f.setAsString(text.toUpper()); });
}

} // namespace datafields
