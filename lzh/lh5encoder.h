#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace lzh {

// Compresses data with the -lh5- method: LZSS over an 8 KiB window (matches of 3 to 256 bytes) whose
// literals, lengths and distances are coded with static Huffman codes sent at the start of each block.
// `progress`, when given, hears the number of bytes read so far about every mebibyte.
using EncodeProgress = std::function<void(std::size_t done)>;
std::vector<std::uint8_t> encodeLh5(const std::uint8_t *data, std::size_t size, const EncodeProgress &progress = {});

} // namespace lzh
