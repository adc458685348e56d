/*
 * Turns the archiver's command text into a CommandLine, and matches entry names against wildcards.
 * splitItems cuts the text into items at unquoted spaces and notes which items held quotes. parse
 * reads the first item as the one-letter command, then unquoted dash items as switches until "--".
 * It takes the first path as the archive name, joining pieces split at spaces, and sorts the rest
 * into one base folder and the names. Every rejection is an ArchiveError thrown out of parse.
 */
#include "commandline.h"

#include "archiveerror.h"

#include <QFileInfo>

namespace lzh {

namespace {

// Malformed lines report ErrorCommandName; an unknown command or switch is thrown separately.
[[noreturn]] void badLine(const QString &why)
{
    throw ArchiveError(ErrorCommandName, QStringLiteral("コマンド行が正しくありません: %1").arg(why));
}

struct Item {
    QString text;
    bool quoted = false; // a switch must not be quoted
};

QList<Item> splitItems(const QString &text)
{
    QList<Item> items;
    Item current;
    bool inItem = false;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            inItem = true;
            current.quoted = true;
        } else if (!inQuotes && c.isSpace()) {
            if (inItem)
                items.append(current);
            current = Item();
            inItem = false;
        } else {
            current.text.append(c);
            inItem = true;
        }
    }
    if (inQuotes)
        badLine(QStringLiteral("引用符 \" が閉じていません。"));
    if (inItem)
        items.append(current);
    return items;
}

} // namespace

CommandLine CommandLine::parse(const QString &text)
{
    if (text.contains(QChar(0)))
        badLine(QStringLiteral("使えない文字 (NUL) が含まれています。"));
    const QList<Item> items = splitItems(text);
    if (items.isEmpty())
        badLine(QStringLiteral("コマンドがありません。"));

    CommandLine line;
    const QString command = items.first().text.toLower();
    // The command is one letter of audexlvt in either case: "A" becomes 'a', while "ab" or "q" is
    // refused.
    if (command.size() != 1 || !QStringLiteral("audexlvt").contains(command.at(0)))
        throw ArchiveError(ErrorCommandName, QStringLiteral("コマンド %1 は使えません。").arg(items.first().text));
    line.command = command.at(0);

    bool switchesEnded = false;
    QList<Item> paths;
    for (qsizetype i = 1; i < items.size(); ++i) {
        const Item &item = items.at(i);
        // Only unquoted items can be switches, so a quoted "-x" is a path; the item "--" gives sw
        // "-" and makes every later item a path.
        if (!switchesEnded && !item.quoted && item.text.startsWith(QLatin1Char('-'))) {
            const QString sw = item.text.mid(1).toLower();
            if (sw == QLatin1String("-"))
                switchesEnded = true;
            else if (sw == QLatin1String("c"))
                line.noTimeCheck = true;
            else if (sw == QLatin1String("y"))
                line.yesToAll = true;
            else if (sw == QLatin1String("jn"))
                line.removeMissing = true;
            else if (sw == QLatin1String("n") || sw == QLatin1String("n1"))
                ; // no progress window: there is none
            else
                throw ArchiveError(ErrorNotSupport, QStringLiteral("スイッチ %1 には対応していません。").arg(item.text));
            continue;
        }
        Item path = item;
        path.text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        paths.append(path);
    }
    // Catches both a line with no paths and a first path of "", which splitItems keeps as an empty
    // item.
    if (paths.isEmpty() || paths.first().text.isEmpty())
        badLine(QStringLiteral("書庫名がありません。"));
    // An unquoted archive path on a drive whose name holds a space ("/media/USB DISK/A.LZH") arrives
    // in pieces: join the following unquoted pieces when that names an existing file.
    if (!paths.first().quoted && !QFileInfo::exists(paths.first().text)) {
        QString joined = paths.first().text;
        // For "/media/USB" and "DISK/A.LZH", the first pass tries "/media/USB DISK/A.LZH"; if it
        // is a file, remove(1, k) drops the k joined pieces. Joining stops at the first quoted
        // piece.
        for (qsizetype k = 1; k < paths.size() && !paths.at(k).quoted; ++k) {
            joined += QLatin1Char(' ') + paths.at(k).text;
            if (QFileInfo(joined).isFile()) {
                paths.remove(1, k);
                paths.first().text = joined;
                break;
            }
        }
    }
    line.archive = paths.takeFirst().text;

    const bool extracting = line.command == QLatin1Char('e') || line.command == QLatin1Char('x');
    for (const Item &item : std::as_const(paths)) {
        const QString &path = item.text;
        // Empty items left by "" are ignored rather than taken as names.
        if (path.isEmpty())
            continue;
        // A path is a folder when it ends in '/', or, for e and x only, when it names an existing
        // directory and has no wildcard. Only the first folder becomes baseFolder; any later
        // folder is kept as a name.
        const bool folder = path.endsWith(QLatin1Char('/'))
                            || (extracting && !path.contains(QLatin1Char('*')) && !path.contains(QLatin1Char('?'))
                                && QFileInfo(path).isDir());
        if (folder && line.baseFolder.isEmpty())
            line.baseFolder = path;
        else
            line.names.append(path);
    }
    return line;
}

bool matchesWildcard(const QString &pattern, const QString &name)
{
    if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
        return true;
    // Iterative match with one back-tracking point for the last '*'.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    // Comparisons fold case, so "*.LZH" matches "a.lzh". On a mismatch after a '*', the star takes
    // one more character of the name and the match retries: "*.txt" against "a.b.txt" fails at the
    // first '.', then the star grows until ".txt" lines up.
    while (n < name.size()) {
        if (p < pattern.size()
            && (pattern.at(p) == QLatin1Char('?') || pattern.at(p).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "ab*" matches "ab"; an empty pattern matches only an empty
    // name.
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace lzh
