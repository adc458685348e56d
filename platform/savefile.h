#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file by writing a temporary file beside it and renaming it over the old one, so that
// the file is either the old one or the new one, never half-written. Creates missing folders.
// Throws AppError with a readable message on failure.
void writeFileAtomically(const QString &path, const QByteArray &contents);
