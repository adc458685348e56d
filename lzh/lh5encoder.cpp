/*
 * Compresses a buffer into the -lh5- bit stream. run walks the input, inserting each position into
 * hash chains and asking findMatch for the longest earlier copy, and it chooses lazily between a
 * literal and a match one byte later. literal and match buffer tokens and count their symbols.
 * When a block is full or the input ends, sendBlock builds Huffman codes from those counts, writes
 * the tables and tokens through the BitWriter, and resets the counts. All of this state belongs to
 * one Encoder, which encodeLh5 uses once.
 */
#include "lh5encoder.h"

#include "bitwriter.h"
#include "huffman.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace lzh {

namespace {

constexpr int DictionaryBits = 13;
constexpr int DictionarySize = 1 << DictionaryBits; // farthest distance
constexpr int MinMatch = 3;
constexpr int MaxMatch = 256;

constexpr int NC = 256 + MaxMatch - MinMatch + 1; // literals and lengths: 510 symbols
constexpr int NT = 19;                            // symbols of the code-length code
// Example: distance 5 is stored as 4, whose bit length is 3, so it falls in class 3.
constexpr int NP = DictionaryBits + 1;            // distance classes: bit length of distance - 1
// These are the bit widths of the counts that precede the T, C and P length tables. Nine bits hold
// up to 511, which is enough for the 510 C symbols.
constexpr int TBIT = 5, CBIT = 9, PBIT = 4;

// Search effort: how many earlier positions of one hash chain are tried, and the match length that
// ends the search or the lazy look one byte ahead.
constexpr int MaxChain = 256;
constexpr int GoodLength = 32;
constexpr int NiceLength = 256;
constexpr int MaxLazy = 128;
// A three-byte match this far back costs more bits than three literals.
constexpr int TooFar = 512;

// The token count of a block is written in 16 bits, so this must stay below 65536.
constexpr int BlockTokens = 32 * 1024;

constexpr int HashBits = 15;
constexpr int HashSize = 1 << HashBits;
constexpr int RingSize = 2 * DictionarySize; // chain links never alias within the window
constexpr int RingMask = RingSize - 1;

inline unsigned bitLength(unsigned v)
{
    return v == 0 ? 0 : 32 - __builtin_clz(v);
}

class Encoder {
public:
    Encoder(const std::uint8_t *data, std::size_t size, std::vector<std::uint8_t> &out, const EncodeProgress &progress)
        : m_progress(progress), m_data(data), m_size(size), m_bits(out), m_head(new std::int32_t[HashSize]),
          m_prev(new std::int32_t[RingSize])
    {
        std::fill_n(m_head.get(), HashSize, -1);
        m_codes.reserve(BlockTokens);
        m_dists.reserve(BlockTokens);
    }

    void run();

private:
    // Reads three bytes, so only positions with at least three bytes left may be hashed. The top
    // HashBits bits of the 32-bit product pick the bucket.
    unsigned hashAt(std::size_t pos) const
    {
        const std::uint32_t v = m_data[pos] | m_data[pos + 1] << 8 | m_data[pos + 2] << 16;
        return (v * 2654435761u) >> (32 - HashBits);
    }

    // Pushes pos onto the front of its chain. findMatch starts from m_prev of pos, so insert(pos)
    // must come before findMatch(pos). The last two positions are never inserted.
    void insert(std::size_t pos)
    {
        if (pos + MinMatch > m_size)
            return;
        const unsigned h = hashAt(pos);
        m_prev[pos & RingMask] = m_head[h];
        m_head[h] = static_cast<std::int32_t>(pos);
    }

    // Compares eight bytes at a time. On a difference, the trailing zero bits divided by eight
    // give the first differing byte when the host is little-endian. limit must not reach past the
    // end of either buffer.
    unsigned matchLength(const std::uint8_t *a, const std::uint8_t *b, unsigned limit) const
    {
        unsigned len = 0;
        while (len + 8 <= limit) {
            std::uint64_t x, y;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y)
                return len + (__builtin_ctzll(x ^ y) >> 3);
            len += 8;
        }
        while (len < limit && a[len] == b[len])
            ++len;
        return len;
    }

    // Longest match for pos that is longer than `better`, searching the chain already holding pos.
    unsigned findMatch(std::size_t pos, unsigned better, unsigned &distance) const;

    void literal(unsigned c);
    void match(unsigned length, unsigned distance);
    void sendBlock();
    void writePtLengths(const std::vector<std::uint8_t> &len, int n, int nbit, int special);
    void writeCLengths(const std::vector<std::uint8_t> &cLen, const std::vector<std::uint8_t> &tLen,
                       const std::vector<std::uint16_t> &tCode);

    const EncodeProgress &m_progress;
    const std::uint8_t *m_data;
    std::size_t m_size;
    BitWriter m_bits;
    std::unique_ptr<std::int32_t[]> m_head;
    // For each position modulo RingSize, this holds the previous position with the same hash, or
    // -1.
    std::unique_ptr<std::int32_t[]> m_prev;

    std::vector<std::uint16_t> m_codes; // per token: literal byte or 256 + length - 3
    std::vector<std::uint16_t> m_dists; // per match token: distance - 1
    std::vector<std::uint32_t> m_cFreq = std::vector<std::uint32_t>(NC, 0);
    std::vector<std::uint32_t> m_pFreq = std::vector<std::uint32_t>(NP, 0);
};

unsigned Encoder::findMatch(std::size_t pos, unsigned better, unsigned &distance) const
{
    const unsigned limit = static_cast<unsigned>(std::min<std::size_t>(MaxMatch, m_size - pos));
    if (limit < MinMatch)
        return 0;
    // Only matches longer than best count, and best < limit keeps cur[best] readable.
    unsigned best = std::max(better, unsigned(MinMatch - 1));
    if (best >= limit)
        return 0;
    int chain = better >= GoodLength ? MaxChain / 4 : MaxChain;
    const std::int64_t lowest = static_cast<std::int64_t>(pos) - DictionarySize;
    const std::uint8_t *cur = m_data + pos;
    std::int32_t candidate = m_prev[pos & RingMask];
    unsigned found = 0;
    // Any candidate at or above lowest reads a link that was written when that position was
    // inserted. Its ring slot is reused only RingSize positions later, which is beyond pos.
    while (candidate >= 0 && candidate >= lowest && chain-- > 0) {
        const std::uint8_t *p = m_data + candidate;
        // A candidate that differs at index best cannot beat best, so that byte is tested first.
        if (p[best] == cur[best] && p[0] == cur[0] && p[1] == cur[1]) {
            const unsigned len = matchLength(p, cur, limit);
            if (len > best) {
                best = len;
                found = len;
                distance = static_cast<unsigned>(pos - candidate);
                if (len >= NiceLength || len >= limit)
                    break;
            }
        }
        candidate = m_prev[candidate & RingMask];
    }
    if (found == MinMatch && distance > TooFar)
        return 0;
    return found;
}

// Lazy matching: prevLen and prevDist hold the match found at pos - 1, and literalPending means
// byte pos - 1 is still unsent. The match at pos - 1 is taken unless pos offers a longer one.
// Otherwise pos - 1 goes out as a literal and pos waits. Example: a length-5 match at 10 with
// nothing longer at 11 covers bytes 10 to 14, positions 12 to 14 are inserted, and pos becomes 15.
void Encoder::run()
{
    std::size_t pos = 0;
    unsigned prevLen = 0, prevDist = 0;
    bool literalPending = false;
    constexpr std::size_t ReportEvery = std::size_t(1) << 20;
    std::size_t nextReport = m_progress ? ReportEvery : std::size_t(-1);
    while (pos < m_size) {
        if (pos >= nextReport) {
            m_progress(pos);
            nextReport = pos + ReportEvery;
        }
        insert(pos);
        unsigned curLen = 0, curDist = 0;
        if (prevLen < MaxLazy)
            curLen = findMatch(pos, prevLen, curDist);
        if (prevLen >= MinMatch && curLen <= prevLen) {
            // The match found one byte back is at least as good: take it.
            match(prevLen, prevDist);
            const std::size_t end = pos - 1 + prevLen;
            for (std::size_t p = pos + 1; p < end; ++p)
                insert(p);
            pos = end;
            prevLen = 0;
            literalPending = false;
            continue;
        }
        if (literalPending)
            literal(m_data[pos - 1]);
        literalPending = true;
        prevLen = curLen;
        prevDist = curDist;
        ++pos;
    }
    // findMatch returns 0 within the last two bytes, so a waiting match is always taken inside the
    // loop, and only a literal can remain here.
    if (literalPending)
        literal(m_data[pos - 1]);
    if (!m_codes.empty())
        sendBlock();
    m_bits.flush();
}

void Encoder::literal(unsigned c)
{
    m_codes.push_back(static_cast<std::uint16_t>(c));
    ++m_cFreq[c];
    if (m_codes.size() >= BlockTokens)
        sendBlock();
}

void Encoder::match(unsigned length, unsigned distance)
{
    // Lengths 3 to 256 map to symbols 256 to 509, after the 256 byte values.
    const unsigned c = 256 + length - MinMatch;
    m_codes.push_back(static_cast<std::uint16_t>(c));
    m_dists.push_back(static_cast<std::uint16_t>(distance - 1));
    ++m_cFreq[c];
    ++m_pFreq[bitLength(distance - 1)];
    if (m_codes.size() >= BlockTokens)
        sendBlock();
}

// Trailing zero lengths are dropped, and the rest are sent as a count followed by entries. Lengths
// up to 6 take three bits, and a longer length k is sent as (1 << (k - 3)) - 2 in k - 3 bits, so 7
// becomes 14 in four bits. After entry special, a two-bit count skips up to three zero lengths at
// positions 3 to 5. A special of -1 never triggers this.
void Encoder::writePtLengths(const std::vector<std::uint8_t> &len, int n, int nbit, int special)
{
    while (n > 0 && len[n - 1] == 0)
        --n;
    m_bits.put(nbit, n);
    int i = 0;
    while (i < n) {
        const int k = len[i++];
        if (k <= 6)
            m_bits.put(3, k);
        else
            m_bits.put(k - 3, (1u << (k - 3)) - 2);
        if (i == special) {
            while (i < 6 && i < n && len[i] == 0)
                ++i;
            m_bits.put(2, (i - 3) & 3);
        }
    }
}

// Run lengths of unused symbols in the literal/length code lengths: each item is a code-length-code
// symbol (0-2 for runs of zeros, 3-18 for lengths 1-16) with its extra bits.
template <typename Emit>
void forEachCLengthItem(const std::vector<std::uint8_t> &cLen, Emit emit)
{
    // The same walk feeds both the T-symbol tally in sendBlock and the output in writeCLengths, so
    // the T code fits exactly what gets written.
    int n = NC;
    while (n > 0 && cLen[n - 1] == 0)
        --n;
    int i = 0;
    while (i < n) {
        const int k = cLen[i++];
        if (k != 0) {
            emit(k + 2, 0, 0);
            continue;
        }
        int count = 1;
        while (i < n && cLen[i] == 0) {
            ++i;
            ++count;
        }
        // Runs of one or two zeros are cheaper as single 0 symbols. Symbol 1 covers runs of 3 to
        // 18 and symbol 2 starts at 20, so a run of 19 is sent as one zero plus a run of 18.
        if (count <= 2) {
            for (int j = 0; j < count; ++j)
                emit(0, 0, 0);
        } else if (count <= 18) {
            emit(1, 4, count - 3);
        } else if (count == 19) {
            emit(0, 0, 0);
            emit(1, 4, 15);
        } else {
            emit(2, CBIT, count - 20);
        }
    }
}

void Encoder::writeCLengths(const std::vector<std::uint8_t> &cLen, const std::vector<std::uint8_t> &tLen,
                            const std::vector<std::uint16_t> &tCode)
{
    int n = NC;
    while (n > 0 && cLen[n - 1] == 0)
        --n;
    // This is the same trimmed count that forEachCLengthItem walks.
    m_bits.put(CBIT, n);
    forEachCLengthItem(cLen, [&](int t, int extraBits, int extra) {
        // When the T code has only one symbol, its length is 0, so the code takes no bits and the
        // reader uses the single symbol named in the header.
        m_bits.put(tLen[t], tCode[t]);
        m_bits.put(extraBits, extra);
    });
}

// The block is written as the token count, the C lengths, the P lengths, then each token: its C
// code and, for a match, the distance class and extra bits. A code with fewer than two used
// symbols is sent as a zero count plus that symbol, and its lengths stay 0. Clearing the counts at
// the end gives every block codes of its own.
void Encoder::sendBlock()
{
    const std::vector<std::uint8_t> cLen = huffmanLengths(m_cFreq);
    const std::vector<std::uint16_t> cCode = canonicalCodes(cLen);
    const std::vector<std::uint8_t> pLen = huffmanLengths(m_pFreq);
    const std::vector<std::uint16_t> pCode = canonicalCodes(pLen);

    m_bits.put(16, static_cast<std::uint32_t>(m_codes.size()));

    const int cUsed = static_cast<int>(std::count_if(m_cFreq.begin(), m_cFreq.end(), [](auto f) { return f > 0; }));
    if (cUsed >= 2) {
        std::vector<std::uint32_t> tFreq(NT, 0);
        forEachCLengthItem(cLen, [&](int t, int, int) { ++tFreq[t]; });
        const std::vector<std::uint8_t> tLen = huffmanLengths(tFreq);
        const std::vector<std::uint16_t> tCode = canonicalCodes(tLen);
        const int tUsed = static_cast<int>(std::count_if(tFreq.begin(), tFreq.end(), [](auto f) { return f > 0; }));
        if (tUsed >= 2) {
            writePtLengths(tLen, NT, TBIT, 3);
        } else {
            const int only = static_cast<int>(std::find_if(tFreq.begin(), tFreq.end(), [](auto f) { return f > 0; }) - tFreq.begin());
            m_bits.put(TBIT, 0);
            m_bits.put(TBIT, only);
        }
        writeCLengths(cLen, tLen, tCode);
    } else {
        const int only = static_cast<int>(std::find_if(m_cFreq.begin(), m_cFreq.end(), [](auto f) { return f > 0; }) - m_cFreq.begin());
        m_bits.put(TBIT, 0);
        m_bits.put(TBIT, 0);
        m_bits.put(CBIT, 0);
        m_bits.put(CBIT, only);
    }

    const int pUsed = static_cast<int>(std::count_if(m_pFreq.begin(), m_pFreq.end(), [](auto f) { return f > 0; }));
    if (pUsed >= 2) {
        writePtLengths(pLen, NP, PBIT, -1);
    } else {
        const auto it = std::find_if(m_pFreq.begin(), m_pFreq.end(), [](auto f) { return f > 0; });
        m_bits.put(PBIT, 0);
        m_bits.put(PBIT, it == m_pFreq.end() ? 0 : static_cast<int>(it - m_pFreq.begin()));
    }

    std::size_t d = 0;
    for (const std::uint16_t c : m_codes) {
        m_bits.put(cLen[c], cCode[c]);
        if (c >= 256) {
            const unsigned p = m_dists[d++];
            const unsigned bits = bitLength(p);
            m_bits.put(pLen[bits], pCode[bits]);
            // Classes 0 and 1 fix p by themselves, and any higher class is followed by bits - 1
            // extra bits.
            if (bits > 1)
                m_bits.put(bits - 1, p);
        }
    }

    m_codes.clear();
    m_dists.clear();
    std::fill(m_cFreq.begin(), m_cFreq.end(), 0);
    std::fill(m_pFreq.begin(), m_pFreq.end(), 0);
}

} // namespace

// Empty input gives empty output, with no block at all.
std::vector<std::uint8_t> encodeLh5(const std::uint8_t *data, std::size_t size, const EncodeProgress &progress)
{
    std::vector<std::uint8_t> out;
    out.reserve(size / 2 + 64);
    if (size == 0)
        return out;
    Encoder(data, size, out, progress).run();
    return out;
}

} // namespace lzh
