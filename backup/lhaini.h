#pragma once

#include "inifile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// One backup generation as the settings grid shows it (section LHAData1 or LHAData2 of Lha.INI).
struct Generation {
    QString mark;       // "★" on the generation written last
    QString title;
    QString archive;    // as typed; archiveFileName() gives the file name used
    QString time;       // time of the archive after the last backup, as text
    QString dataFolder; // the folders as typed (normally ending in a separator)
    QString archFolder;
    QString restFolder;
    QString outDriv;    // the external medium's folder, empty for none

    bool isComplete() const
    {
        return !archive.isEmpty() && !dataFolder.isEmpty() && !archFolder.isEmpty() && !restFolder.isEmpty();
    }
    bool operator==(const Generation &) const = default;
};

// The backup settings file Lha.INI in the home folder (code page 932), read and written key by key.
class LhaIni {
public:
    static constexpr const char *HeaderDefault =
        "\" \",タイトル,書庫ファイル名,ファイル更新タイム,データファイルのフォルダ名,書庫ファイルを入れるフォルダ名,"
        "リカバリ（復元）をするフォルダ名,ＦＤ・ＭＯなどの外部ドライブ";

    explicit LhaIni(const QString &path = defaultPath());
    static QString defaultPath();

    IniFile &file() { return m_file; }
    const IniFile &file() const { return m_file; }
    static QString section(int generation) { return QStringLiteral("LHAData%1").arg(generation); }

    // `Header` present: the file has been set up.
    bool isInitialised() const;
    // Writes the defaults when the file is not set up; an existing file is left alone.
    void initialise(const QString &dataFolder, const QString &externalDrive);

    // The settings dialog's grid: headings and the generations 1..DataCount. Throws AppError
    // "ファイル名 LHA.INI が読み込めません" when `Header` or `DataCount` is missing or negative.
    QStringList headings() const;
    QList<Generation> generations() const;
    // Saves the dialog's two rows: complete rows move to the front, `Mark` and `TimeData` stay.
    void saveRows(const std::array<Generation, 2> &rows);

    // Keys used by the procedures.
    QString read(int generation, const QString &key, const QString &defaultValue) const;
    int dataCount() const;

private:
    IniFile m_file;
};

// The heading list of `Header`: comma-separated, double quotes group an item that may hold spaces, an
// unquoted item ends at a space or comma.
QStringList splitHeader(const QString &header);

// The archive's file name: upper-cased, ".LZH" kept when present, else everything from the first "."
// replaced by ".LZH" (BikeData1 -> BIKEDATA1.LZH, my.dat -> MY.LZH).
QString archiveFileName(const QString &archive);

// A folder as typed, with the separator added when missing ("C:\data" and "/data" both work).
QString folderPath(const QString &folder);

// The packed file time: bits 25-31 year-1980, 21-24 month, 16-20 day, 11-15 hour, 5-10 minute, 0-4
// second/2. A later time is a larger number.
std::int32_t packedFileTime(const QDateTime &time);
// The date-time text of `Time`, in the system's short date and long time format.
QString timeText(const QDateTime &time);

// The default external drive: the first removable medium mounted under the given folders (by default
// /media/<user>, /run/media/<user> and /media), with a final "/"; empty when none is mounted.
QString detectExternalDrive(const QStringList &mountBases = {});
