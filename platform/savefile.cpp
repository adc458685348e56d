/*
 * Writes the whole byte array through QSaveFile after creating the parent folder, and throws
 * AppError when any step fails.
 */
#include "savefile.h"

#include "errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

void writeFileAtomically(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The checks short-circuit, so commit runs only after a full write; a short write also counts
    // as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        throw AppError(QStringLiteral("ファイル %1 に書き込めません。\n%2").arg(QDir::toNativeSeparators(path),
                                                                           file.errorString()));
}
