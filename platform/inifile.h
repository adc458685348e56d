#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An INI file with the semantics of Windows private profiles: sections and keys match without regard
// to case, missing keys read as the caller's default, writing a key creates its section. The file is
// code page 932 text with CR LF line ends. Every write goes to disk at once: the file is rewritten
// through a temporary file and a rename, keeping every other line, comment and the order of the file.
// A missing file reads as empty; a file that exists but cannot be read throws AppError on every read and
// write (it is never rewritten). A file that begins with a UTF-8 byte-order mark is read and written as
// UTF-8 with the mark.
class IniFile {
public:
    enum class Encoding { Cp932, Utf8 };

    explicit IniFile(QString path, Encoding encoding = Encoding::Cp932);

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // The text after "=" as it stands (blanks around it removed, quotes kept); nullopt when missing.
    std::optional<QString> readRaw(const QString &section, const QString &key) const;
    // Decimal, or hexadecimal after "0x"/"0X"; anything else gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool valueExists(const QString &section, const QString &key) const;
    bool sectionExists(const QString &section) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Writes throw AppError when the file cannot be replaced.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void eraseKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    // Several changes carried out in order and written in one rewrite of the file, so that the file
    // holds either all of them or none.
    class Batch {
    public:
        void writeString(const QString &section, const QString &key, const QString &value);
        void writeInteger(const QString &section, const QString &key, int value);
        void eraseSection(const QString &section);

    private:
        friend class IniFile;
        struct Change {
            QString section;
            QString key;
            QString value;
            bool erase;
        };
        QList<Change> m_changes;
    };
    void apply(const Batch &batch);

private:
    struct Line {
        QString text;
        QString section; // the header's name on a section line
        QString key;     // the key on a key line
        bool isSection = false;
        bool isKey = false;
    };

    QList<Line> load() const;
    void save(const QList<Line> &lines) const;
    static Line parse(const QString &text);
    // Index range [first, end) of the section's lines after its header; first == -1 when missing.
    static std::pair<int, int> sectionRange(const QList<Line> &lines, const QString &section);
    static int findKey(const QList<Line> &lines, std::pair<int, int> range, const QString &key);
    static void setKey(QList<Line> &lines, const QString &section, const QString &key, const QString &value);
    static void removeSection(QList<Line> &lines, const QString &section);

    QString m_path;
    Encoding m_encoding;
    mutable bool m_byteOrderMark = false; // the file as last read began with one
};

// Parses an integer as the settings readers do: decimal, or hexadecimal after "0x"/"0X".
bool parseSettingsInteger(const QString &text, int *value);
