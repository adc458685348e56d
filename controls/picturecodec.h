#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures as a graphic field holds them: an 8-byte header (16-bit count 1, 16-bit type, 32-bit length
// of the data, little-endian) followed by the data. Type 0x0100 is a Windows BMP file, 0x0200 a JPEG
// file; data without the header is read as a BMP file.
//
//   QString reason;
//   const QByteArray stored = picture::graphicFromFile(path, picture::kMaxSide, &reason);
//   if (stored.isEmpty()) ... // not a readable image: reason says why
//   const QImage shown = picture::fromGraphicField(stored);
namespace picture {

// The longest side of a stored picture: a phone's photo of 12 to 48 megapixels would otherwise take
// 36 to 144 MB per customer.
constexpr int kMaxSide = 2048;

// Reads an image file and returns it as graphic-field data holding a 24-bit BMP, scaled down (never
// up) to at most maxSide pixels on its longer side. JPEG is decoded with libjpeg straight into the
// bitmap (scaled while decoding); other formats (PNG, BMP, GIF ...) through Qt's readers. Empty, with
// the reason in *reason, when the file cannot be read or is not a complete image.
QByteArray graphicFromFile(const QString &path, int maxSide = kMaxSide, QString *reason = nullptr);
// The same for a file's contents already in memory.
QByteArray graphicFromData(const QByteArray &data, int maxSide = kMaxSide, QString *reason = nullptr);

// Graphic-field data (type 0x0100) for an image.
QByteArray toGraphicField(const QImage &image);

// The picture of graphic-field data; a null image when it cannot be read.
QImage fromGraphicField(const QByteArray &data);

// A JPEG file's contents decoded with libjpeg, scaled while decoding to at most maxSide on the longer
// side (0: full size); a null image when it is not a complete JPEG image.
QImage decodeJpeg(const QByteArray &data, int maxSide = 0, QString *reason = nullptr);

} // namespace picture
