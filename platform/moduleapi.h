#pragma once

// The entry points of the five modules. Each is exported by name with C linkage, takes NUL-terminated
// UTF-8 text that stays the caller's, shows the module's window modally and returns when it closes.
// No exception leaves an entry point: a module shows its own failures.

#include <cstdint>

extern "C" {
using OmbraEntry = void (*)(std::intptr_t reserved);                                      // Vistrel
using PrnRepEntry = void (*)(std::int16_t kind, const char *alias, const char *callerForm,
                             const char *caption, int printerIndex);                     // Quillet
using GoLHAEntry = void (*)(std::intptr_t reserved);                                      // VivoDi
using GoTramelEntry = void (*)(std::intptr_t reserved, const char *alias);                // Tramel
using GoDexcolEntry = void (*)(std::intptr_t reserved);                                   // Dexcol
}

#define BIKE_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
