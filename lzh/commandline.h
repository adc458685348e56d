#pragma once

#include <QString>
#include <QStringList>

namespace lzh {

// A command line of the archiver, split the way the backup module writes them:
//   a "archive" "folder/*.*"       u "archive" "folder/*.*"     d -jn "archive" "folder/"*.*
//   e -c -y "archive" "folder/"    l  "archive" "*.*"
// Items are separated by spaces; double quotes group an item and may cover only part of it. Paths
// may use '\' or '/' between folders.
struct CommandLine {
    QChar command;          // a u d e x l v t
    bool noTimeCheck = false;    // -c: extract even over newer files
    bool yesToAll = false;       // -y: overwrite without asking
    bool removeMissing = false;  // -jn: d removes entries whose files no longer exist
    QString archive;
    QString baseFolder;     // the item ending in a folder separator (or, for e and x, naming a folder)
    QStringList names;      // file names or wildcards, possibly with folders

    // Splits and checks the text; throws ArchiveError (ErrorCommandName / ErrorNotSupport).
    static CommandLine parse(const QString &text);
};

// Case-insensitive wildcard match with '*' and '?'; "*.*" and "*" match every name.
bool matchesWildcard(const QString &pattern, const QString &name);

} // namespace lzh
