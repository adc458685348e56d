#pragma once

#include <cstdint>
#include <vector>

namespace lzh {

// Code lengths of a Huffman code for the given symbol frequencies, no code longer than maxLength.
// Unused symbols get length 0. With a single used symbol its length is 0 as well: the LZH block
// header then names that symbol and its code takes no bits.
std::vector<std::uint8_t> huffmanLengths(const std::vector<std::uint32_t> &freq, int maxLength = 16);

// Canonical codes for the lengths: shorter codes first, equal lengths in symbol order, the order the
// LZH decoders rebuild their tables in.
std::vector<std::uint16_t> canonicalCodes(const std::vector<std::uint8_t> &lengths);

} // namespace lzh
