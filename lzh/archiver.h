#pragma once

#include "commandline.h"

#include <QFileInfo>
#include <QMap>
#include <QString>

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

    QString m_output;
    int m_result = 0;
};

// True when a stored path stays inside the folder it is extracted to: not empty, not absolute, no
// ".." part, no control characters.
bool isSafeEntryPath(const QString &path);

} // namespace lzh
