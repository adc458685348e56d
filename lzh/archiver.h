#pragma once

#include "commandline.h"

#include <QFileInfo>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>

namespace lzh {

class ArchiveReader;
struct Entry;

// Runs the archiver's commands on LZH archives and collects their text output:
//   a  add every named file, replacing entries of the same name
//   u  add files that are not in the archive or are newer than their entries
//   d  delete the named entries; with -jn the entries whose files no longer exist in the folder
//   e  extract the files into the folder (x keeps the stored folders); -y overwrites, -c also over newer files
//   l  list the entries (v does the same), t  test every entry's data against its CRC
class Archiver {
public:
    // Returns 0, or the error number of the first failure; the output describes each step.
    int run(const QString &commandLine);
    const QString &output() const { return m_output; }

    // Hears the file being packed, extracted or tested and the bytes done of all the command's files.
    using Progress = std::function<void(const QString &name, std::uint64_t done, std::uint64_t total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

private:
    void add(const CommandLine &line, bool onlyNewer);
    void remove(const CommandLine &line);
    void extract(const CommandLine &line, bool withFolders);
    void list(const CommandLine &line);
    void test(const CommandLine &line);

    // The files the names select, by the name they get in the archive.
    QMap<QString, QFileInfo> selectFiles(const CommandLine &line);
    bool selected(const CommandLine &line, const Entry &entry) const;
    bool extractOne(const ArchiveReader &reader, const Entry &entry, const QString &root, bool withFolders,
                    const CommandLine &line);

    void say(const QString &text);
    void fail(int code, const QString &text);

    void report(const QString &name, std::uint64_t done) const
    {
        if (m_progress)
            m_progress(name, done, m_total);
    }

    QString m_output;
    int m_result = 0;
    Progress m_progress;
    std::uint64_t m_total = 0;
    std::uint64_t m_done = 0;
};

// True when a stored path stays inside the folder it is extracted to: not empty, not absolute, no
// ".." part, no control characters.
bool isSafeEntryPath(const QString &path);

// The stored path as it is extracted: a leading drive letter ("C:") and leading separators, which some
// Windows archivers store, are dropped, so the file lands inside the target folder.
QString relativeEntryPath(const QString &path);

} // namespace lzh
