#include "moduleapi.h"
#include "prnform.h"

#include <QString>

// The print module's entry point: the caller has copied the records to print into Print.DB of the
// alias's database. Nothing escapes: failures are shown by the module.
BIKE_MODULE_EXPORT void PrnRep(std::int16_t kind, const char *alias, const char *callerForm, const char *caption,
                               int printerIndex)
{
    try {
        quillet::runPrnRep(kind, QString::fromUtf8(alias), QString::fromUtf8(callerForm), QString::fromUtf8(caption),
                           printerIndex);
    } catch (...) {
        // runPrnRep guards itself; this only keeps a failure of the conversions above inside the module.
    }
}
