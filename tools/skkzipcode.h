#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "shopdatabase.h"

// Reader of the public-domain SKK postal-code dictionary (SKK-JISYO.zipcode, EUC-JIS-2004): lines such
// as "4300946 /静岡県浜松市中区元城町/", comment lines starting with ";", and several addresses for one
// code separated by "/".
namespace skkzip {

using Entry = shopdata::ZipRecord;

// The prefecture at the start of an address (北海道, 東京都, 大阪府, 京都府 or a name ending in 県
// within its first four characters), or an empty text.
QString prefectureOf(const QString &address);

// Every address of the dictionary text, one entry per address, in file order.
// Throws AppError naming the line when a line is not "nnnnnnn /address/.../" or an address does not
// start with a prefecture.
QList<Entry> parse(const QByteArray &eucText);

// Reads and parses a dictionary file; throws AppError when it cannot be read.
QList<Entry> readFile(const QString &path);

// The Debian location of the dictionary (package skkdic-extra).
QString systemDictionaryPath();

} // namespace skkzip
