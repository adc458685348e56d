#pragma once

#include <QString>

// Readings (フリガナ) of names for the modules, which do not reach the data module where the reading
// service lives: the program installs a source at start, the import asks it for the rows it stores.
// Without a source (another program, a test that installs none) there are no readings.
namespace readings {

class Source {
public:
    virtual ~Source() = default;
    // The reading of a name in half-width katakana, cut to maxBytes bytes of code page 932 at a whole
    // character; empty when there is none.
    virtual QString readingOf(const QString &name, int maxBytes) const = 0;
};

// The installed source, or nullptr.
const Source *source();
// Installs a source (not owned), or with nullptr none.
void install(const Source *source);

} // namespace readings
