#pragma once

#include <cstddef>
#include <cstdint>

namespace lzh {

// The CRC-16 of LZH archives (polynomial 0xA001 reflected, start value 0), over file data and headers.
std::uint16_t crc16(const std::uint8_t *data, std::size_t size, std::uint16_t crc = 0);

} // namespace lzh
