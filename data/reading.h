#pragma once

#include "namereadings.h"

#include <QString>

#include <memory>
#include <string>
#include <string_view>

// Readings (フリガナ) of names without an input method: MeCab with its IPA dictionary reads the words,
// and a dictionary of personal names (SKK-JISYO.jinmei: family names and given names with their readings,
// most frequent first) reads the two halves of a person's name, which MeCab alone often reads as ordinary
// words. The result is half-width katakana, as the reading fields hold it.
//
// Without MeCab's dictionary the service is unavailable and every reading is empty, so callers keep
// working as before; without the name dictionary it reads with MeCab alone.
//
//   const ReadingService &readings = ReadingService::shared();
//   if (readings.available())
//       kana = readings.readingOf(QStringLiteral("山田 太郎"), 32); // "ﾔﾏﾀﾞ ﾀﾛｳ"
class ReadingService {
public:
    struct Paths {
        QString mecabDictionary; // a folder with MeCab's compiled dictionary (sys.dic, dicrc)
        QString nameDictionary;  // SKK-JISYO.jinmei (EUC-JP), or empty for none
    };
    // Debian's places: /var/lib/mecab/dic/ipadic-utf8 and /usr/share/skk/SKK-JISYO.jinmei.
    static Paths standardPaths();

    explicit ReadingService(const Paths &paths = standardPaths());
    ~ReadingService();
    ReadingService(const ReadingService &) = delete;
    ReadingService &operator=(const ReadingService &) = delete;

    // The service of this program run, loaded on first use from the standard paths.
    static const ReadingService &shared();

    bool available() const;
    // Why the service is unavailable, with the packages to install; empty when it is available.
    QString unavailableReason() const;
    // Number of names read from the name dictionary (0 without one).
    int nameCount() const;

    // The reading of a name in half-width katakana, cut to maxBytes code page 932 bytes at a whole
    // character (no cut when maxBytes < 0). A space between family and given name stays a space.
    // Empty when the service is unavailable or the text has no reading.
    QString readingOf(const QString &name, int maxBytes = -1) const;
    // The same for a name in UTF-8, appended to `out` in UTF-8, uncut: false when there is none. For filling
    // many records, where the names come from the database and the readings go back to it.
    bool appendUtf8ReadingOf(std::string_view name, std::string &out) const;
    // Brings what reading the name in UTF-8 will look up towards the processor: called for the next name
    // while one is read, it spares the reading of the next the wait for memory. Changes nothing.
    void prefetchUtf8(std::string_view name) const;
    // The reading of the family name alone, as readingOf reads it within the whole name (for measuring).
    QString familyReadingOf(const QString &name) const;
    // The reading of ordinary text by MeCab alone, without the name dictionary (half-width katakana).
    QString plainReadingOf(const QString &text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The shared service as the modules' source of readings (platform/namereadings.h): installed for the
// lifetime of the object and loaded when a module first asks, so the program starts as quickly as before.
class ModuleReadings final : public readings::Source {
public:
    ModuleReadings() { readings::install(this); }
    ~ModuleReadings() override { readings::install(nullptr); }
    ModuleReadings(const ModuleReadings &) = delete;
    ModuleReadings &operator=(const ModuleReadings &) = delete;

    QString readingOf(const QString &name, int maxBytes) const override
    {
        return ReadingService::shared().readingOf(name, maxBytes);
    }
};
