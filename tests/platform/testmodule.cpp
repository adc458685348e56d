/*
 * Test module whose TestEntry returns its argument unchanged while counting calls.
 */
#include "moduleapi.h"

static int g_calls = 0;

BIKE_MODULE_EXPORT int TestEntry(int value)
{
    return value + ++g_calls * 0;
}
