#pragma once

#include "inifile.h"

#include <QDate>
#include <QString>

// The per-user settings key \Software\Vova. A section is a subkey of the root, a value a named string
// of that subkey. Integers are decimal text (read also as hexadecimal after "0x"), true/false "1"/"0"
// (any non-zero number reads true), dates "yyyy/mm/dd". A missing value or one that cannot be read as
// its type gives the reader's default. The key lives in a file under the user's configuration folder
// (XDG_CONFIG_HOME), written atomically on every change; every read sees the file as it is now, so
// several registry objects in one process agree. Any text comes back exactly as written (blanks around
// it, quotes, line breaks). A key that cannot be read or written throws AppError the first time; until
// a write succeeds again, later failures give the reader's default and drop the write without a
// message, so that the user sees one message, not one per activation. A file that cannot be read is
// never rewritten.
class Registry {
public:
    Registry();

    // The file that holds the key.
    static QString storagePath();

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &name) const;
    QStringList sections() const;

    QString readString(const QString &section, const QString &name, const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &name, int defaultValue) const;
    bool readBool(const QString &section, const QString &name, bool defaultValue) const;
    QDate readDate(const QString &section, const QString &name, const QDate &defaultValue) const;

    void writeString(const QString &section, const QString &name, const QString &value);
    void writeInteger(const QString &section, const QString &name, int value);
    void writeBool(const QString &section, const QString &name, bool value);
    void writeDate(const QString &section, const QString &name, const QDate &value);

    // Several values of one section saved at once, all or none. A failure is always thrown when the save
    // answers the user (Report::Always); a save the program makes on its own (a window's placement) is
    // told as the single writes are (Report::Once).
    enum class Report { Always, Once };
    void writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values,
                      Report report = Report::Always);

    void eraseValue(const QString &section, const QString &name);
    void eraseSection(const QString &section);

    // Lets the next failure throw again (tests).
    static void resetFailureReport();

    // The date text of the registry, "yyyy/mm/dd".
    static QString dateText(const QDate &date);
    // Reads "yyyy/mm/dd" (one-digit month and day accepted); an invalid date when the text is not one.
    static QDate parseDate(const QString &text);

private:
    IniFile m_file;
};
