/*
 * Reads and writes the backup settings of Lha.INI through IniFile. Section LHA holds the Header
 * heading list and DataCount, and LHAData1 and LHAData2 each hold one generation under the keys of
 * RowKeys. initialise() must run before headings() and generations() can succeed, because both
 * throw when their keys are absent. saveRows() writes the grid back and sets DataCount to the
 * number of complete rows. Free helpers turn typed names and folders into file names and paths,
 * pack a file time, format it for display and find a mounted external medium.
 */
#include "lhaini.h"

#include "errors.h"
#include "home.h"

#include <QDir>
#include <QLocale>
#include <QStorageInfo>

#include <sys/stat.h>

namespace {

const QString Lha = QStringLiteral("LHA");

QString unreadable()
{
    return QStringLiteral("ファイル名 LHA.INI が読み込めません");
}

// The key order matches the Generation fields and the grid columns. saveRows() starts at entry 1,
// so it never writes Mark.
const char *const RowKeys[] = {"Mark", "Title", "Archive", "Time", "DataFolder", "ArchFolder", "RestFolder", "OutDriv"};

} // namespace

LhaIni::LhaIni(const QString &path) : m_file(path) {}

QString LhaIni::defaultPath()
{
    return home::filePath(QStringLiteral("Lha.INI"));
}

bool LhaIni::isInitialised() const
{
    return m_file.valueExists(Lha, QStringLiteral("Header"));
}

void LhaIni::initialise(const QString &dataFolder, const QString &externalDrive)
{
    // The early return happens only once Header exists, so a set-up cut off before its last step
    // is written again in full on the next call.
    if (isInitialised())
        return;
    // Adds the separator, so "/home/u/data" becomes "/home/u/data/" and ArchFolder becomes
    // "/home/u/data/VivoDi/". An empty folder stays empty, which also skips the mkdir below.
    const QString data = folderPath(dataFolder);
    m_file.writeString(Lha, QStringLiteral("注意"), QStringLiteral("このファイルの内容は変更しないでください。"));
    m_file.writeInteger(Lha, QStringLiteral("DataCount"), 2);
    m_file.writeInteger(Lha, QStringLiteral("Tarn"), 1);
    for (int n = 1; n <= 2; ++n) {
        const QString s = section(n);
        m_file.writeString(s, QStringLiteral("Mark"), {});
        m_file.writeString(s, QStringLiteral("Title"), QStringLiteral("顧客管理バックアップデータ%1").arg(n));
        m_file.writeString(s, QStringLiteral("Archive"), QStringLiteral("BikeData%1").arg(n));
        m_file.writeString(s, QStringLiteral("Time"), {});
        m_file.writeString(s, QStringLiteral("DataFolder"), data);
        m_file.writeString(s, QStringLiteral("ArchFolder"), data + QStringLiteral("VivoDi/"));
        m_file.writeString(s, QStringLiteral("RestFolder"), data);
        m_file.writeString(s, QStringLiteral("OutDriv"), externalDrive);
    }
    // The default archive folder is made with the defaults (one level, as the wizard does), so that the
    // first backup of a fresh installation has somewhere to go.
    if (!data.isEmpty())
        QDir().mkdir(data + QStringLiteral("VivoDi"));
    // Written last: its presence marks a complete set-up.
    m_file.writeString(Lha, QStringLiteral("Header"), QString::fromUtf8(HeaderDefault));
}

QStringList LhaIni::headings() const
{
    // A stored Header that is literally "ERROR" is treated as missing as well.
    const QString header = m_file.readString(Lha, QStringLiteral("Header"), QStringLiteral("ERROR"));
    if (header == QLatin1String("ERROR"))
        throw AppError(unreadable());
    return splitHeader(header);
}

QList<Generation> LhaIni::generations() const
{
    const int count = m_file.readInteger(Lha, QStringLiteral("DataCount"), -1);
    if (count < 0)
        throw AppError(unreadable());
    QList<Generation> rows;
    // Sections beyond LHAData2 are never read, whatever DataCount says, and a DataCount of zero
    // gives an empty list.
    for (int n = 1; n <= std::min(count, 2); ++n) {
        const QString s = section(n);
        Generation g;
        QString *fields[] = {&g.mark, &g.title, &g.archive, &g.time, &g.dataFolder, &g.archFolder, &g.restFolder, &g.outDriv};
        for (int i = 0; i < 8; ++i)
            *fields[i] = m_file.readString(s, QString::fromLatin1(RowKeys[i]));
        rows.append(g);
    }
    return rows;
}

void LhaIni::saveRows(const std::array<Generation, 2> &rows)
{
    // k is the next section to fill, so complete rows are packed from LHAData1 upward. For
    // example, with row 1 incomplete and row 2 complete, LHAData1 is erased, row 2 is written to
    // LHAData1, LHAData2 is erased and DataCount becomes 1.
    int k = 1;
    bool anyIncomplete = false;
    for (int n = 1; n <= 2; ++n) {
        const Generation &g = rows[std::size_t(n - 1)];
        if (!g.isComplete()) {
            m_file.eraseSection(section(n));
            anyIncomplete = true;
            continue;
        }
        const QString s = section(k);
        const QString values[] = {g.title, g.archive, g.time, g.dataFolder, g.archFolder, g.restFolder, g.outDriv};
        for (int i = 0; i < 7; ++i)
            m_file.writeString(s, QString::fromLatin1(RowKeys[i + 1]), values[i]);
        ++k;
    }
    // Erases the first section past the packed rows, where the moved row's old copy would
    // otherwise remain. With both rows complete, k is 3 and nothing is erased.
    if (anyIncomplete)
        m_file.eraseSection(section(k));
    m_file.writeInteger(Lha, QStringLiteral("DataCount"), k - 1);
}

QString LhaIni::read(int generation, const QString &key, const QString &defaultValue) const
{
    return m_file.readString(section(generation), key, defaultValue);
}

int LhaIni::dataCount() const
{
    // Unlike generations(), this gives 1 for a missing DataCount instead of throwing.
    return m_file.readInteger(Lha, QStringLiteral("DataCount"), 1);
}

QStringList splitHeader(const QString &header)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = header.size();
    // For the default header, the quoted first item gives a single space and each unquoted item
    // then ends at its comma. "a,,b" gives "a", "" and "b", and a trailing comma adds no empty
    // item.
    while (i < n) {
        while (i < n && header.at(i) == QLatin1Char(' '))
            ++i;
        if (i >= n)
            break;
        QString item;
        if (header.at(i) == QLatin1Char('"')) {
            const qsizetype close = header.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote takes the rest of the text as the item.
            item = header.mid(i + 1, (close < 0 ? n : close) - i - 1);
            i = close < 0 ? n : close + 1;
        } else {
            const qsizetype start = i;
            while (i < n && header.at(i) != QLatin1Char(',') && header.at(i) != QLatin1Char(' '))
                ++i;
            item = header.mid(start, i - start);
        }
        items.append(item);
        while (i < n && header.at(i) == QLatin1Char(' '))
            ++i;
        if (i < n && header.at(i) == QLatin1Char(','))
            ++i;
    }
    return items;
}

QString archiveFileName(const QString &archive)
{
    const QString upper = archive.toUpper();
    // Any ".LZH" inside keeps the whole name, so "data.lzh.bak" stays "DATA.LZH.BAK".
    if (upper.contains(QLatin1String(".LZH")))
        return upper;
    const qsizetype dot = upper.indexOf(QLatin1Char('.'));
    return (dot < 0 ? upper : upper.left(dot)) + QStringLiteral(".LZH");
}

QString folderPath(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

std::int32_t packedFileTime(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Years before 1980 pack as 0. For example, 2000-01-01 00:00:00 packs to 20<<25 | 1<<21 |
    // 1<<16 = 673251328, and 59 seconds are stored as 29.
    const std::uint32_t packed = std::uint32_t(std::max(0, d.year() - 1980)) << 25 | std::uint32_t(d.month()) << 21
                                 | std::uint32_t(d.day()) << 16 | std::uint32_t(t.hour()) << 11
                                 | std::uint32_t(t.minute()) << 5 | std::uint32_t(t.second() / 2);
    return std::int32_t(packed);
}

QString timeText(const QDateTime &time)
{
    const QLocale locale = QLocale::system();
    return time.toString(locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + locale.timeFormat(QLocale::LongFormat));
}

QString detectExternalDrive(const QStringList &mountBases)
{
    // With no bases given, /media/<user> and /run/media/<user> come first when USER is set, then
    // /media.
    QStringList bases = mountBases;
    if (bases.isEmpty()) {
        const QString user = qEnvironmentVariable("USER");
        if (!user.isEmpty())
            bases << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
        bases << QStringLiteral("/media");
    }
    for (const QString &base : std::as_const(bases)) {
        struct stat parent {};
        // A base that cannot be stat-ed, for example one that does not exist, is skipped.
        if (::stat(QFile::encodeName(base).constData(), &parent) != 0)
            continue;
        // Entries are checked in name order within each base, so the first mounted folder in that
        // order is returned.
        for (const QFileInfo &entry : QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            struct stat st {};
            // A medium is mounted where the folder lies on another file system than its parent.
            if (::stat(QFile::encodeName(entry.absoluteFilePath()).constData(), &st) == 0 && st.st_dev != parent.st_dev)
                return entry.absoluteFilePath() + QLatin1Char('/');
        }
    }
    return {};
}
