/*
 * Carries out archiver commands given as one command line. run parses the line and dispatches on
 * the command letter to add or update, delete, extract, list or test, catching each ArchiveError.
 * Messages collect in m_output, and m_result keeps the first failure's code. Adding and deleting
 * build a whole new archive with ArchiveWriter, copying unchanged entries raw from an
 * ArchiveReader of the old one. Extracting decodes each entry through MacBinaryFilter into a
 * QSaveFile. Extracting, testing and adding report progress against m_total, and extracting and
 * testing count it in m_done.
 */
#include "archiver.h"

#include "archiveerror.h"
#include "archivefile.h"
#include "namecodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace lzh {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString ratioText(std::uint64_t packed, std::uint64_t original)
{
    // An empty original counts as 100%; for example, 250 packed bytes of 1000 give "25.0%".
    const double ratio = original == 0 ? 100.0 : 100.0 * double(packed) / double(original);
    return QString::number(ratio, 'f', 1) + QLatin1Char('%');
}

// Columns of the listing count a full-width character as two.
int displayWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text)
        width += (c.unicode() < 0x1100 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)) ? 1 : 2;
    return width;
}

QString padRight(const QString &text, int width)
{
    return text + QString(std::max(0, width - displayWidth(text)), QLatin1Char(' '));
}

QString padLeft(const QString &text, int width)
{
    return QString(std::max(0, width - displayWidth(text)), QLatin1Char(' ')) + text;
}

QString timeText(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void setModificationTime(const QString &path, std::int64_t seconds)
{
    // The access time is set to now and the modification time to the given seconds; the call's
    // result is not checked.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// The file's contents, mapped when possible.
class FileData {
public:
    explicit FileData(const QString &path) : m_file(path)
    {
        // If opening fails, isOpen stays false; an empty file counts as open, with a null data
        // pointer and size 0.
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        m_open = true;
        if (m_file.size() == 0)
            return;
        m_data = m_file.map(0, m_file.size());
        if (m_data) {
            m_size = std::size_t(m_file.size());
        } else {
            // When mapping fails, the file is read whole into m_copy, which then owns the bytes,
            // and the file counts as open only if every byte was read.
            m_copy = m_file.readAll();
            m_open = m_copy.size() == m_file.size();
            m_data = reinterpret_cast<const uchar *>(m_copy.constData());
            m_size = std::size_t(m_copy.size());
        }
    }
    bool isOpen() const { return m_open; }
    QString errorString() const { return m_file.errorString(); }
    const std::uint8_t *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    QFile m_file;
    QByteArray m_copy;
    const std::uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
    bool m_open = false;
};

// MacLHA stores a file wrapped in MacBinary: a 128-byte header, the data fork and the resource fork, each
// padded to 128 bytes. The filter passes on the data fork alone when the first 128 bytes of an entry
// from a Macintosh are such a header whose sizes agree with the entry's size, and everything otherwise.
class MacBinaryFilter {
public:
    using Write = std::function<void(const std::uint8_t *, std::size_t)>;
    // The filter is active only for entries marked as coming from a Macintosh that hold at least
    // one header's worth of bytes; otherwise feed passes everything straight through.
    MacBinaryFilter(bool fromMac, std::uint64_t total, Write write)
        : m_active(fromMac && total >= 128), m_total(total), m_write(std::move(write))
    {
    }

    void feed(const std::uint8_t *data, std::size_t size)
    {
        if (!m_active) {
            m_write(data, size);
            return;
        }
        // The first 128 bytes are collected across feeds, because one decoded piece may hold fewer
        // than 128 bytes, and the rest of the piece is handled after decide.
        if (!m_decided) {
            const std::size_t take = std::min(size, 128 - std::size_t(m_head.size()));
            m_head.append(reinterpret_cast<const char *>(data), qsizetype(take));
            data += take;
            size -= take;
            if (m_head.size() < 128)
                return;
            decide();
        }
        if (!m_wrapped) {
            m_write(data, size);
            return;
        }
        // Only the data fork, which starts right after the header.
        const std::uint64_t wanted = m_dataFork > m_passed ? m_dataFork - m_passed : 0;
        const std::size_t n = std::size_t(std::min<std::uint64_t>(wanted, size));
        if (n > 0)
            m_write(data, n);
        m_passed += size;
    }

    // If the stream ended before 128 bytes arrived, those bytes are passed on unchanged.
    void finish()
    {
        if (m_active && !m_decided)
            m_write(reinterpret_cast<const std::uint8_t *>(m_head.constData()), std::size_t(m_head.size()));
    }

private:
    // Reads a big-endian 32-bit number.
    static std::uint32_t be32(const std::uint8_t *p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
    static std::uint64_t padded(std::uint64_t n) { return (n + 127) / 128 * 128; }

    void decide()
    {
        m_decided = true;
        const auto *h = reinterpret_cast<const std::uint8_t *>(m_head.constData());
        // The header's two 32-bit sizes are taken as the data fork and the resource fork lengths.
        const std::uint64_t data = be32(h + 83), resource = be32(h + 87);
        // Besides the zero bytes and a name length of 1 to 63, the total must fit the forks,
        // padded or not; for example, forks of 300 and 50 allow a total of 478 to 640 bytes.
        m_wrapped = h[0] == 0 && h[1] >= 1 && h[1] <= 63 && h[74] == 0 && h[82] == 0
                    && 128 + data + resource <= m_total && m_total <= 128 + padded(data) + padded(resource);
        if (m_wrapped)
            m_dataFork = data;
        else
            m_write(h, 128);
    }

    bool m_active;
    std::uint64_t m_total;
    Write m_write;
    QByteArray m_head;
    bool m_decided = false;
    bool m_wrapped = false;
    std::uint64_t m_dataFork = 0;
    std::uint64_t m_passed = 0;
};

} // namespace

// Checks for an empty or absolute path, a drive letter, control characters and any component that
// is exactly "..": "a/../b" fails, while "a..b" passes.
bool isSafeEntryPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) // a drive letter
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString &p) { return p == QLatin1String(".."); });
}

QString relativeEntryPath(const QString &path)
{
    QString relative = path;
    // Strips an ASCII drive letter and then every leading slash, so "C:/x/y" becomes "x/y" and
    // "//a" becomes "a".
    if (relative.size() >= 2 && relative.at(1) == QLatin1Char(':') && relative.at(0).isLetter()
        && relative.at(0).unicode() < 0x80)
        relative.remove(0, 2);
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return relative;
}

void Archiver::say(const QString &text)
{
    m_output += text + QLatin1Char('\n');
}

void Archiver::fail(int code, const QString &text)
{
    // Only the first failure's code is kept as the result; later failures are still written to the
    // output.
    if (m_result == 0)
        m_result = code;
    say(QStringLiteral("エラー: ") + text);
}

int Archiver::run(const QString &commandLine)
{
    m_output.clear();
    m_result = 0;
    try {
        const CommandLine line = CommandLine::parse(commandLine);
        // An unknown command letter does nothing and returns 0.
        switch (line.command.unicode()) {
        case 'a': add(line, false); break;
        case 'u': add(line, true); break;
        case 'd': remove(line); break;
        case 'e': extract(line, false); break;
        case 'x': extract(line, true); break;
        case 'l':
        case 'v': list(line); break;
        case 't': test(line); break;
        default: break;
        }
    } catch (const ArchiveError &e) {
        fail(e.code(), e.message());
    } catch (const std::bad_alloc &) {
        fail(ErrorCannotRead, QStringLiteral("メモリが足りません。"));
    }
    return m_result;
}

namespace {

// The folder and wildcard mask of a name on a command line ("C:/data/*.*" -> "C:/data/", "*.*").
struct FilePattern {
    QString folder;
    QString mask;
};

FilePattern splitPattern(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A name without a slash is looked up in the current folder: "*.txt" gives "./" and "*.txt".
    return {slash < 0 ? QStringLiteral("./") : path.left(slash + 1), path.mid(slash + 1)};
}

} // namespace

QMap<QString, QFileInfo> Archiver::selectFiles(const CommandLine &line)
{
    QList<FilePattern> patterns;
    QStringList names = line.names;
    // With no names, a base folder alone selects all of its files.
    if (names.isEmpty()) {
        if (line.baseFolder.isEmpty())
            throw ArchiveError(ErrorNotFindFile, QStringLiteral("ファイル名が指定されていません。"));
        names.append(QStringLiteral("*"));
    }
    for (const QString &name : std::as_const(names)) {
        const QString full = QDir::isAbsolutePath(name) ? name : line.baseFolder + name;
        // A folder given by name contributes all of its files but not its subfolders.
        if (QFileInfo(full).isDir()) {
            patterns.append({full, QStringLiteral("*")});
            continue;
        }
        patterns.append(splitPattern(full));
    }

    const QFileInfo archiveInfo(line.archive);
    // canonicalFilePath is empty for a missing file, so a new archive is compared by absolute path
    // instead; either way the archive is never packed into itself.
    const QString archive = archiveInfo.exists() ? archiveInfo.canonicalFilePath() : archiveInfo.absoluteFilePath();
    QMap<QString, QFileInfo> files;
    for (const FilePattern &pattern : std::as_const(patterns)) {
        const QFileInfoList found = QDir(pattern.folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &info : found) {
            if (!matchesWildcard(pattern.mask, info.fileName()) || info.canonicalFilePath() == archive)
                continue;
            // Keys are bare file names, so when two patterns find the same name the first
            // pattern's file wins, and the map keeps the files in name order.
            if (!files.contains(info.fileName()))
                files.insert(info.fileName(), info);
        }
    }
    return files;
}

bool Archiver::selected(const CommandLine &line, const Entry &entry) const
{
    if (line.names.isEmpty())
        return true;
    // A name matches either the entry's whole path or, by its last component alone, the entry's
    // file name.
    return std::any_of(line.names.begin(), line.names.end(), [&](const QString &name) {
        const QString mask = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        return matchesWildcard(name, entry.path) || matchesWildcard(mask, entry.fileName());
    });
}

void Archiver::add(const CommandLine &line, bool onlyNewer)
{
    QMap<QString, QFileInfo> files = selectFiles(line);
    if (files.isEmpty())
        throw ArchiveError(ErrorNotFindFile, QStringLiteral("書庫に入れるファイルが見つかりません。"));

    std::unique_ptr<ArchiveReader> old;
    // Without an existing archive, every selected file becomes a new entry.
    if (QFileInfo::exists(line.archive))
        old = std::make_unique<ArchiveReader>(line.archive);

    // Each old entry is kept as stored or replaced by its file; files without an entry follow.
    struct Step {
        const Entry *keep = nullptr;
        QFileInfo file;
    };
    std::vector<Step> steps;
    bool changes = false;
    if (old) {
        QSet<QString> replaced; // a second entry of a replaced name would bring the old data back
        for (const Entry &entry : old->entries()) {
            if (replaced.contains(entry.path)) {
                changes = true;
                continue;
            }
            // Files are keyed by bare name, so only an entry whose path is a bare file name can be
            // replaced.
            const auto it = files.find(entry.path);
            if (it == files.end()) {
                steps.push_back({&entry, {}});
                continue;
            }
            replaced.insert(entry.path);
            // In update mode, a file no newer than its entry leaves the entry as stored.
            if (onlyNewer && it->lastModified().toSecsSinceEpoch() <= entry.modified)
                steps.push_back({&entry, {}});
            else {
                steps.push_back({&entry, *it});
                changes = true;
            }
            // Removing the matched file leaves only new files in the map, and they are appended
            // after all old entries.
            files.erase(it);
        }
    }
    for (const QFileInfo &info : std::as_const(files)) {
        steps.push_back({nullptr, info});
        changes = true;
    }
    // Nothing changed, so no writer is created and the archive file is not touched.
    if (!changes) {
        say(QStringLiteral("書庫 %1 は最新です。更新するファイルはありません。").arg(native(line.archive)));
        return;
    }

    m_total = 0;
    // Steps with an empty file name keep an old entry and add nothing to the progress total.
    for (const Step &step : steps)
        m_total += step.file.fileName().isEmpty() ? 0 : std::uint64_t(step.file.size());
    std::uint64_t done = 0;
    ArchiveWriter writer(line.archive);
    int packedCount = 0;
    for (const Step &step : steps) {
        if (step.file.fileName().isEmpty()) {
            writer.appendRaw(old->rawEntry(*step.keep), old->rawEntrySize(*step.keep));
            continue;
        }
        const QString name = step.file.fileName();
        const QByteArray stored = encodeName(name);
        QString problem;
        int code = 0;
        FileData data(step.file.absoluteFilePath());
        // The name must come back unchanged from code page 932, otherwise the entry would hold a
        // different name.
        if (decodeName(stored) != name) {
            code = ErrorNotFileName;
            problem = QStringLiteral("%1: ファイル名をコード ページ 932 で表せないため書庫に入れません。").arg(name);
        } else if (!data.isOpen()) {
            code = ErrorFileOpen;
            problem = QStringLiteral("%1: ファイルを読み込めません（%2）。").arg(name, data.errorString());
        }
        // A file that cannot be packed is skipped, and any old entry for it is kept, while the
        // remaining steps go on and the archive is still committed.
        if (code != 0) {
            fail(code, problem);
            if (step.keep) // the entry stays as it was
                writer.appendRaw(old->rawEntry(*step.keep), old->rawEntrySize(*step.keep));
            continue;
        }
        report(name, done);
        // The progress callback reports bytes within the current file on top of the bytes of the
        // files already packed.
        const auto packed = writer.addFile(stored, data.data(), data.size(), step.file.lastModified().toSecsSinceEpoch(),
                                           [&](std::size_t part) { report(name, done + part); });
        done += data.size();
        report(name, done);
        say(QStringLiteral("%1: %2  %3 → %4 バイト (%5)")
                .arg(step.keep ? QStringLiteral("置換") : QStringLiteral("追加"), name)
                .arg(data.size())
                .arg(packed.packedSize)
                .arg(QString::fromLatin1(packed.method)));
        ++packedCount;
    }
    // If anything above threw, the writer is destroyed without commit and the old archive stays as
    // it was.
    writer.commit();
    say(QStringLiteral("%1 個のファイルを書庫 %2 に入れました。").arg(packedCount).arg(native(line.archive)));
}

void Archiver::remove(const CommandLine &line)
{
    ArchiveReader reader(line.archive);
    std::vector<const Entry *> kept;
    QStringList removed;

    // With removeMissing, an entry goes when its file name matches a mask and its path no longer
    // exists under that mask's folder; directory entries are never removed this way.
    if (line.removeMissing) {
        // Entries whose files are gone from the folder of the names.
        QList<FilePattern> patterns;
        QStringList names = line.names;
        if (names.isEmpty())
            names.append(QStringLiteral("*"));
        for (const QString &name : std::as_const(names))
            patterns.append(splitPattern(QDir::isAbsolutePath(name) ? name : line.baseFolder + name));
        for (const Entry &entry : reader.entries()) {
            const bool gone = !entry.isDirectory() && std::any_of(patterns.begin(), patterns.end(), [&](const FilePattern &s) {
                return matchesWildcard(s.mask, entry.fileName()) && !QFileInfo::exists(s.folder + entry.path);
            });
            if (gone)
                removed.append(entry.path);
            else
                kept.push_back(&entry);
        }
    } else {
        if (line.names.isEmpty())
            throw ArchiveError(ErrorNotFindFile, QStringLiteral("削除するファイル名が指定されていません。"));
        for (const Entry &entry : reader.entries()) {
            if (selected(line, entry))
                removed.append(entry.path);
            else
                kept.push_back(&entry);
        }
    }

    // With nothing to remove, the archive is not rewritten.
    if (removed.isEmpty()) {
        say(QStringLiteral("削除するファイルはありません。"));
        return;
    }
    ArchiveWriter writer(line.archive);
    // The kept pointers refer into reader's entries and stay valid while reader lives, which
    // covers the whole rewrite.
    for (const Entry *entry : kept)
        writer.appendRaw(reader.rawEntry(*entry), reader.rawEntrySize(*entry));
    writer.commit();
    for (const QString &name : std::as_const(removed))
        say(QStringLiteral("削除: ") + name);
    say(QStringLiteral("%1 個のファイルを書庫 %2 から削除しました。").arg(removed.size()).arg(native(line.archive)));
}

bool Archiver::extractOne(const ArchiveReader &reader, const Entry &entry, const QString &root, bool withFolders,
                          const CommandLine &line)
{
    // Returns true only when a file was written; directory entries and skipped files return false.
    const QString stored = relativeEntryPath(entry.path);
    // Without folders, only the last path component is used, so "a/b/c.txt" becomes "c.txt".
    const QString relative = withFolders ? stored : stored.mid(stored.lastIndexOf(QLatin1Char('/')) + 1);
    if (!isSafeEntryPath(stored) || relative.isEmpty() || relative == QLatin1String(".")) {
        fail(ErrorNotFileName, QStringLiteral("%1: 展開先のフォルダの外を指す名前のため展開しません。").arg(entry.path));
        return false;
    }
    if (entry.isDirectory()) {
        // Directory entries create a folder only when folders are kept.
        if (withFolders && !QDir().mkpath(root + QLatin1Char('/') + relative))
            fail(ErrorMakeDirectory, QStringLiteral("%1: フォルダを作成できません。").arg(relative));
        return false;
    }
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + relative);
    // A symbolic link among the folders below the target would lead the file out of it.
    for (qsizetype slash = relative.indexOf(QLatin1Char('/')); slash > 0; slash = relative.indexOf(QLatin1Char('/'), slash + 1)) {
        if (QFileInfo(root + QLatin1Char('/') + relative.left(slash)).isSymLink()) {
            fail(ErrorNotFileName, QStringLiteral("%1: 展開先のフォルダにシンボリック リンクがあるため展開しません。").arg(relative));
            return false;
        }
    }
    const QFileInfo existing(target);
    // exists() is false for a link whose target is missing, so isSymLink catches that case too.
    if (existing.exists() || existing.isSymLink()) {
        if (existing.isDir()) {
            fail(ErrorCannotWrite, QStringLiteral("%1: 同じ名前のフォルダがあるため展開できません。").arg(relative));
            return false;
        }
        // Without yesToAll an existing file is kept, and even with it a newer existing file is
        // kept unless noTimeCheck is set.
        if (!line.yesToAll) {
            fail(ErrorAlreadyExist, QStringLiteral("%1: 同じ名前のファイルがあるため展開しません（-y で上書きします）。").arg(relative));
            return false;
        }
        if (!line.noTimeCheck && existing.lastModified().toSecsSinceEpoch() > entry.modified) {
            fail(ErrorMoreFresh, QStringLiteral("%1: より新しいファイルがあるため展開しません（-c で上書きします）。").arg(relative));
            return false;
        }
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        fail(ErrorMakeDirectory, QStringLiteral("%1: フォルダを作成できません。").arg(relative));
        return false;
    }

    // The data goes to a temporary file beside the target, which replaces the old file only when
    // the whole entry decoded and its CRC matched.
    // A link in the target's place is replaced by the file, never written through (a temporary file
    // would otherwise be renamed over the link's target).
    if (existing.isSymLink() && !QFile::remove(target)) {
        fail(ErrorCannotWrite, QStringLiteral("%1: シンボリック リンクを置き換えられません。").arg(relative));
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        fail(ErrorCannotWrite, QStringLiteral("%1: 書き込めません（%2）。").arg(relative, out.errorString()));
        return false;
    }
    try {
        report(relative, m_done);
        // The write callback throws on a short write, so a disk error ends decoding through the
        // same catch as a broken entry.
        MacBinaryFilter filter(entry.os == 'm', entry.originalSize, [&](const std::uint8_t *data, std::size_t size) {
            if (out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
                throw ArchiveError(ErrorCannotWrite,
                                   QStringLiteral("%1: 書き込めません（%2）。").arg(relative, out.errorString()));
        });
        reader.decode(entry, [&](const std::uint8_t *data, std::size_t size) {
            // m_done counts decoded bytes before the filter drops any, matching m_total, which
            // sums original sizes.
            m_done += size;
            report(relative, m_done);
            filter.feed(data, size);
        });
        filter.finish();
    } catch (const ArchiveError &e) {
        // The temporary file is discarded, so the existing file keeps its contents.
        out.cancelWriting();
        fail(e.code(), e.message() + QStringLiteral(" 元のファイルは変更していません。"));
        return false;
    }
    if (!out.commit()) {
        fail(ErrorCannotWrite, QStringLiteral("%1: 書き込めません（%2）。").arg(relative, out.errorString()));
        return false;
    }
    // The time is set after commit, because commit puts the temporary file in the target's place.
    setModificationTime(target, entry.modified);
    say(QStringLiteral("展開: ") + relative);
    return true;
}

void Archiver::extract(const CommandLine &line, bool withFolders)
{
    ArchiveReader reader(line.archive);
    // Without a base folder, files are extracted into the current folder.
    const QString folder = line.baseFolder.isEmpty() ? QStringLiteral(".") : line.baseFolder;
    if (!QDir().mkpath(folder))
        throw ArchiveError(ErrorMakeDirectory, QStringLiteral("フォルダ %1 を作成できません。").arg(native(folder)));
    const QString root = QDir(folder).absolutePath();
    int count = 0, matched = 0;
    m_total = m_done = 0;
    for (const Entry &entry : reader.entries())
        if (selected(line, entry))
            m_total += entry.originalSize;
    for (const Entry &entry : reader.entries()) {
        if (!selected(line, entry))
            continue;
        ++matched;
        if (extractOne(reader, entry, root, withFolders, line))
            ++count;
    }
    // The not-found error is raised only when names were given; an empty archive with no names
    // just reports 0 files.
    if (matched == 0 && !line.names.isEmpty())
        fail(ErrorNotFindFile, QStringLiteral("指定したファイルは書庫にありません。"));
    say(QStringLiteral("%1 個のファイルを %2 に展開しました。").arg(count).arg(native(root)));
}

void Archiver::list(const CommandLine &line)
{
    ArchiveReader reader(line.archive);
    std::vector<const Entry *> shown;
    for (const Entry &entry : reader.entries())
        if (selected(line, entry))
            shown.push_back(&entry);

    const QString nameHeading = QStringLiteral("ファイル名");
    // The name column is at least 12 wide and at least as wide as its heading, and it grows to the
    // longest path.
    int nameWidth = std::max(displayWidth(nameHeading), 12);
    for (const Entry *e : shown)
        nameWidth = std::max(nameWidth, displayWidth(e->path));
    const QString dashes = QString(nameWidth, QLatin1Char('-')) + QStringLiteral(" ---------- ---------- ------ ---------- -------- ----- ----");

    say(padRight(nameHeading, nameWidth) + QLatin1Char(' ') + padLeft(QStringLiteral("元サイズ"), 10) + QLatin1Char(' ')
        + padLeft(QStringLiteral("圧縮サイズ"), 10) + QLatin1Char(' ') + padLeft(QStringLiteral("圧縮率"), 6)
        + QStringLiteral(" 日付       時刻     方式  CRC"));
    say(dashes);
    std::uint64_t original = 0, packed = 0;
    std::int64_t newest = 0;
    for (const Entry *e : shown) {
        say(padRight(e->path, nameWidth) + QLatin1Char(' ') + padLeft(QString::number(e->originalSize), 10)
            + QLatin1Char(' ') + padLeft(QString::number(e->packedSize), 10) + QLatin1Char(' ')
            + padLeft(ratioText(e->packedSize, e->originalSize), 6) + QLatin1Char(' ') + timeText(e->modified)
            + QLatin1Char(' ') + QString::fromLatin1(e->method) + QLatin1Char(' ')
            + QStringLiteral("%1").arg(e->crc, 4, 16, QLatin1Char('0')).toUpper());
        original += e->originalSize;
        packed += e->packedSize;
        newest = std::max(newest, e->modified);
    }
    say(dashes);
    QString summary = padRight(QStringLiteral("%1 ファイル").arg(shown.size()), nameWidth) + QLatin1Char(' ')
                      + padLeft(QString::number(original), 10) + QLatin1Char(' ') + padLeft(QString::number(packed), 10)
                      + QLatin1Char(' ') + padLeft(ratioText(packed, original), 6);
    // The newest date is printed only when at least one entry was listed.
    if (!shown.empty())
        summary += QLatin1Char(' ') + timeText(newest);
    say(summary);
}

void Archiver::test(const CommandLine &line)
{
    ArchiveReader reader(line.archive);
    int good = 0;
    m_total = m_done = 0;
    for (const Entry &entry : reader.entries())
        if (selected(line, entry))
            m_total += entry.originalSize;
    for (const Entry &entry : reader.entries()) {
        // Directory entries are skipped here, although their sizes were counted in the total.
        if (!selected(line, entry) || entry.isDirectory())
            continue;
        try {
            report(entry.path, m_done);
            // The decoded data is discarded; only the length and CRC checks inside decode matter.
            reader.decode(entry, [&](const std::uint8_t *, std::size_t size) {
                m_done += size;
                report(entry.path, m_done);
            });
            say(QStringLiteral("正常: ") + entry.path);
            ++good;
        } catch (const ArchiveError &e) {
            fail(e.code(), e.message());
        }
    }
    say(QStringLiteral("%1 個のファイルを検査しました。").arg(good));
}

} // namespace lzh
