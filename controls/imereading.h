#pragma once

#include <QString>

// Gives the reading of text that the input method committed. A Japanese input method on Windows
// reports the reading with the committed text; on Linux no input method does, so the standard
// provider derives one: text made only of hiragana or katakana gives its half-width katakana, other
// text (kanji, Latin letters) has no reading. A test or a platform with real readings installs its own.
class ReadingProvider {
public:
    virtual ~ReadingProvider() = default;
    // The reading in half-width katakana, or an empty text when none is known.
    virtual QString readingOf(const QString &committed) const;

    // The provider in use; the standard one unless another is installed.
    static const ReadingProvider &current();
    // Installs a provider (not owned) or, with nullptr, the standard one again.
    static void install(const ReadingProvider *provider);
};
