/*
 * Computes the CRC-16 used by LZH archives with lookup tables built once at static initialisation.
 * crc16 consumes eight bytes per step through eight tables, then finishes any remaining bytes one
 * at a time with the first table.
 */
#include "crc16.h"

#include <array>

namespace lzh {

namespace {

// Eight tables so that the loop takes eight bytes per step ("slicing by eight").
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

Tables makeTables()
{
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        t[0][i] = static_cast<std::uint16_t>(c);
    }
    for (unsigned i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k)
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}

const Tables tables = makeTables();

} // namespace

std::uint16_t crc16(const std::uint8_t *data, std::size_t size, std::uint16_t crc)
{
    while (size >= 8) {
        // Only the first two bytes meet the 16-bit CRC; the other six are looked up directly.
        const unsigned a = (data[0] | data[1] << 8) ^ crc;
        crc = tables[7][a & 0xFF] ^ tables[6][a >> 8] ^ tables[5][data[2]] ^ tables[4][data[3]]
            ^ tables[3][data[4]] ^ tables[2][data[5]] ^ tables[1][data[6]] ^ tables[0][data[7]];
        data += 8;
        size -= 8;
    }
    while (size--)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ tables[0][(crc ^ *data++) & 0xFF]);
    return crc;
}

} // namespace lzh
