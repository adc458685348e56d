// A stand-in for the five modules: every entry point reports its call to the probe that the test set.
#include "moduleapi.h"

#include <string>

using Probe = void (*)(const char *call);
static Probe g_probe = nullptr;

static void report(const std::string &call)
{
    if (g_probe)
        g_probe(call.c_str());
}

BIKE_MODULE_EXPORT void SetProbe(Probe probe)
{
    g_probe = probe;
}

BIKE_MODULE_EXPORT void Ombra(std::intptr_t)
{
    report("Ombra");
}

BIKE_MODULE_EXPORT void GoTramel(std::intptr_t, const char *alias)
{
    report(std::string("GoTramel ") + alias);
}

BIKE_MODULE_EXPORT void GoDexcol(std::intptr_t)
{
    report("GoDexcol");
}

BIKE_MODULE_EXPORT void GoLHA(std::intptr_t)
{
    report("GoLHA");
}

BIKE_MODULE_EXPORT void PrnRep(std::int16_t kind, const char *alias, const char *callerForm, const char *caption,
                               int printerIndex)
{
    report("PrnRep " + std::to_string(kind) + " " + alias + " " + callerForm + " " + caption + " " +
           std::to_string(printerIndex));
}
