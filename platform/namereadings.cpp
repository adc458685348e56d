/*
 * Keeps the installed readings source in an atomic pointer, readable from any thread.
 */
#include "namereadings.h"

#include <atomic>

namespace readings {

namespace {
std::atomic<const Source *> installed{nullptr};
}

const Source *source()
{
    return installed.load();
}

void install(const Source *source)
{
    installed.store(source);
}

} // namespace readings
