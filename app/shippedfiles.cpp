/*
 * Copies into the home folder each shipped settings file that the home folder lacks, so an
 * existing file is never replaced; a file absent from the shipped folder is skipped, and the names
 * actually copied are returned.
 */
#include "shippedfiles.h"

#include "errors.h"
#include "home.h"
#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QStringList shippedFileNames()
{
    return {QStringLiteral("Vova.INI"), QStringLiteral("KokyakuSQL.ini"), QStringLiteral("DoduRUR.INI")};
}

QStringList installShippedFiles()
{
    QStringList copied;
    for (const QString &name : shippedFileNames()) {
        if (QFileInfo::exists(home::filePath(name)))
            continue;
        QFile source(QDir(home::shippedFolder()).filePath(name));
        if (!source.open(QIODevice::ReadOnly))
            continue; // nothing shipped to copy; the readers fall back to their defaults
        // A write failure leaves this function as an exception, so names after the failing one are
        // neither tried nor returned.
        writeFileAtomically(QDir(home::folder()).filePath(name), source.readAll());
        copied.append(name);
    }
    return copied;
}
