#pragma once

#include <functional>

// Runs one user command: an AppError is shown as an error message, Abort is swallowed, and any other
// exception is shown too, so that nothing crosses the event loop or a module's entry point.
// Returns true when the command completed.
bool runGuarded(const std::function<void()> &command);

// The command wrapped in the guard, for connecting to signals.
template <typename F>
auto guarded(F command)
{
    return [command = std::move(command)](auto &&...) { runGuarded(command); };
}
