#pragma once

#include <cstdint>
#include <vector>

namespace lzh {

// Writes bits most significant first, as the LZH Huffman methods store them.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t> &out) : m_out(out) {}

    // Appends the low `count` bits of `value` (count at most 32).
    void put(unsigned count, std::uint32_t value)
    {
        if (count == 0)
            return;
        m_acc = (m_acc << count) | (value & ((std::uint64_t(1) << count) - 1));
        m_bits += count;
        while (m_bits >= 8) {
            m_bits -= 8;
            m_out.push_back(static_cast<std::uint8_t>(m_acc >> m_bits));
        }
    }

    // Pads the last byte with zero bits.
    void flush()
    {
        if (m_bits > 0)
            put(8 - m_bits, 0);
        m_acc = 0;
    }

    std::uint64_t bitCount() const { return m_out.size() * 8 + m_bits; }

private:
    std::vector<std::uint8_t> &m_out;
    std::uint64_t m_acc = 0;
    unsigned m_bits = 0;
};

} // namespace lzh
