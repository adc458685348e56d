/*
 * Moves the shop's data out of a folder shared with the program so that the data stay whole in at
 * least one place at every step. moveOldHome first decides whether anything moves, then copies
 * every entry that is not a program file into a staging folder. It puts that folder in place with
 * one rename, and only then deletes the originals it copied. OldHomeMove::message turns the result
 * into the text for the user.
 */
#include "oldhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace home {

namespace {

// Hidden and system entries count too, both when copying and when deciding whether the new home is
// empty.
constexpr auto kEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// The program's own files in its folder: the shipped files and every ELF file (the program, its tools,
// modules and libraries). Settings and data files are never ELF files.
bool isProgramFile(const QFileInfo &entry)
{
    if (entry.fileName() == QStringLiteral("dist") && entry.isDir())
        return true;
    if (!entry.isFile())
        return false;
    QFile file(entry.filePath());
    // A file that cannot be opened or is shorter than four bytes is not a program file, so it
    // moves with the data.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("\x7f" "ELF");
}

bool copyEntry(const QFileInfo &source, const QString &target, QString &problem)
{
    // A link is recreated as a link to its target; what it points to is not copied.
    if (source.isSymLink()) {
        if (QFile::link(source.symLinkTarget(), target))
            return true;
    } else if (source.isDir()) {
        // mkdir fails when the target exists; the first entry that fails stops the copy and leaves
        // its path in problem.
        if (QDir().mkdir(target)) {
            const QDir dir(source.filePath());
            for (const QFileInfo &entry : dir.entryInfoList(kEntries)) {
                if (!copyEntry(entry, QDir(target).filePath(entry.fileName()), problem))
                    return false;
            }
            return true;
        }
    } else {
        QFile file(source.filePath());
        if (file.copy(target))
            return true;
        problem = QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(source.filePath()), file.errorString());
        return false;
    }
    problem = QDir::toNativeSeparators(source.filePath());
    return false;
}

bool removeEntry(const QFileInfo &entry)
{
    // A link to a folder is removed as a link, so the folder it points to is kept.
    if (entry.isDir() && !entry.isSymLink())
        return QDir(entry.filePath()).removeRecursively();
    return QFile::remove(entry.filePath());
}

bool isEmptyOrMissing(const QString &folder)
{
    const QFileInfo info(folder);
    // A dangling link at the new home is neither missing nor a folder, so it counts as occupied
    // and gives BothExist.
    if (!info.exists() && !info.isSymLink())
        return true;
    return info.isDir() && QDir(folder).entryList(kEntries).isEmpty();
}

} // namespace

QString OldHomeMove::message() const
{
    const QString from = QDir::toNativeSeparators(oldFolder);
    const QString to = QDir::toNativeSeparators(newFolder);
    switch (outcome) {
    case Outcome::NothingToMove:
        return {};
    case Outcome::Moved: {
        QString text = QStringLiteral("お店のデータと設定を新しい場所へ移しました。\n\n新しい場所: %1\n以前の場所: %2")
                           .arg(to, from);
        if (!problem.isEmpty())
            text += QStringLiteral("\n\n以前の場所から削除できなかったものがあります:\n%1").arg(problem);
        return text;
    }
    case Outcome::BothExist:
        return QStringLiteral("以前の場所にもお店のデータがあります。新しい場所にもデータがあるため、"
                              "以前のデータは移さずにそのまま残しています。\n\n使っている場所: %1\n以前の場所: %2")
            .arg(to, from);
    case Outcome::Failed:
        return QStringLiteral("お店のデータを新しい場所へ移せませんでした:\n%1\n\n"
                              "データは以前の場所にそのまま残っています。今回は以前の場所のデータを使います。\n\n"
                              "以前の場所: %2\n新しい場所: %3")
            .arg(problem, from, to);
    }
    return {};
}

OldHomeMove moveOldHome(const QString &oldFolder, const QString &newFolder, const QString &marker)
{
    OldHomeMove move;
    move.oldFolder = QDir(oldFolder).absolutePath();
    move.newFolder = QDir(newFolder).absolutePath();
    const QFileInfo oldInfo(move.oldFolder);
    const QFileInfo newInfo(move.newFolder);
    if (!QFileInfo::exists(QDir(move.oldFolder).filePath(marker)))
        return move;
    // Canonical paths resolve links: a new home that is a link to the old one is the same folder,
    // and nothing moves.
    if (newInfo.exists() && oldInfo.canonicalFilePath() == newInfo.canonicalFilePath())
        return move;
    if (!isEmptyOrMissing(move.newFolder)) {
        move.outcome = OldHomeMove::Outcome::BothExist;
        return move;
    }

    // Set before any work so that every early return below reports a failure.
    move.outcome = OldHomeMove::Outcome::Failed;
    const QString parent = newInfo.absolutePath();
    if (!QDir().mkpath(parent)) {
        move.problem = QStringLiteral("フォルダ %1 を作れません").arg(QDir::toNativeSeparators(parent));
        return move;
    }
    // For a new home named Shop the staging folder is .Shop-moving- plus letters chosen by
    // QTemporaryDir, in the same parent, so the rename below only changes a name within that
    // folder.
    QTemporaryDir staging(QDir(parent).filePath(QStringLiteral(".%1-moving-XXXXXX").arg(newInfo.fileName())));
    if (!staging.isValid()) {
        move.problem = staging.errorString();
        return move;
    }
    QList<QFileInfo> moved;
    for (const QFileInfo &entry : QDir(move.oldFolder).entryInfoList(kEntries, QDir::Name)) {
        if (isProgramFile(entry))
            continue;
        if (!copyEntry(entry, staging.filePath(entry.fileName()), move.problem))
            return move; // the staging folder goes with its guard; the old home is untouched
        moved.append(entry);
    }
    // An existing new home is empty here; it has to go so that the staging folder can take its
    // name.
    if (newInfo.exists() && !QDir().rmdir(move.newFolder)) {
        move.problem = QStringLiteral("フォルダ %1 を使えません").arg(QDir::toNativeSeparators(move.newFolder));
        return move;
    }
    if (!QDir().rename(staging.path(), move.newFolder)) {
        move.problem = QStringLiteral("フォルダ %1 を作れません").arg(QDir::toNativeSeparators(move.newFolder));
        return move;
    }
    // Without this the guard would delete the staging folder, which is now the new home.
    staging.setAutoRemove(false);

    // The data are complete in the new home; only now do they leave the old one.
    move.outcome = OldHomeMove::Outcome::Moved;
    QStringList left;
    for (const QFileInfo &entry : moved) {
        // A removal that fails leaves the outcome Moved; its path is listed in problem instead,
        // one per line.
        if (!removeEntry(entry))
            left.append(QDir::toNativeSeparators(entry.filePath()));
    }
    move.problem = left.join(u'\n');
    return move;
}

} // namespace home
