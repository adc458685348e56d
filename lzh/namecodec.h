#pragma once

#include <QByteArray>
#include <QString>

// File names inside archives are code page 932 (windows-31j), as the shop's Windows archives hold them.
// (The library stays free of the program's platform layer, so it converts with Qt directly.)
namespace lzh {

QByteArray encodeName(const QString &name);
QString decodeName(const QByteArray &bytes);

} // namespace lzh
