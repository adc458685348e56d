/*
 * Feeds lzh::encodeLh5 output to liblhasa's -lh5- decoder through an in-memory read callback, then
 * checks the decoded bytes and the decoder's CRC against the input and lzh::crc16. Source and
 * readSource form that callback pair: decodeWithLhasa hands the Source to the decoder, which pulls
 * bytes until it has produced the expected size. Further tests check that text and zeros shrink
 * well, that lzh::huffmanLengths caps code lengths at 16 while keeping a complete prefix code, and
 * that crc16 gives its known check value.
 */
#include "lzhtesthelpers.h"

#include "crc16.h"
#include "huffman.h"
#include "lh5encoder.h"

#include <lhasa.h>

#include <cstring>

namespace {

// Read cursor over the packed bytes; pos counts the bytes handed out so far.
struct Source {
    const std::vector<std::uint8_t> *data;
    std::size_t pos = 0;
};

// liblhasa's read callback: copies up to size bytes from the cursor and returns 0 once the data is
// used up.
std::size_t readSource(void *buf, std::size_t size, void *userData)
{
    auto *s = static_cast<Source *>(userData);
    // pos never passes data->size(), so the subtraction cannot wrap.
    const std::size_t n = std::min(size, s->data->size() - s->pos);
    std::memcpy(buf, s->data->data() + s->pos, n);
    s->pos += n;
    return n;
}

// Decodes a -lh5- stream with liblhasa, the decoder the archives are read with.
QByteArray decodeWithLhasa(const std::vector<std::uint8_t> &packed, std::size_t size, std::uint16_t &crc)
{
    Source source{&packed};
    char method[] = "-lh5-";
    // size tells the decoder how many bytes the stream decodes to.
    LHADecoder *decoder = lha_decoder_new(lha_decoder_for_name(method), readSource, &source, size);
    QByteArray out;
    std::vector<std::uint8_t> buf(65536);
    // Stops at the expected length, or early when the decoder returns 0; a short result then fails
    // the size assertion.
    while (std::size_t(out.size()) < size) {
        const std::size_t n = lha_decoder_read(decoder, buf.data(), buf.size());
        if (n == 0)
            break;
        out.append(reinterpret_cast<const char *>(buf.data()), qsizetype(n));
    }
    // The CRC the decoder computed over what it produced, checked against crc16 of the input.
    crc = lha_decoder_get_crc(decoder);
    lha_decoder_free(decoder);
    return out;
}

// Repeats one random block of period bytes and cuts the result to size. For example, period 8192
// and size 60000 give 7 whole blocks (57344 bytes) and the first 2656 bytes of an eighth.
QByteArray repeatedPattern(int period, int size)
{
    const QByteArray unit = randomBytes(period, 11);
    QByteArray data;
    while (data.size() < size)
        data += unit;
    return data.left(size);
}

struct PackCase {
    const char *name;
    QByteArray data;
};

} // namespace

// Each case aims at one part of the format: single-symbol trees, the longest match, the farthest
// distance, many blocks, data that does not shrink.
TEST(Lh5Encoder, RoundTripsThroughLhasa)
{
    // Forty parts alternate: 20 noise blocks of 3000 bytes, each with its own seed i, and 20 text
    // blocks of 60 lines each.
    QByteArray mixed;
    for (int i = 0; i < 40; ++i)
        mixed += (i % 2 ? randomBytes(3000, i) : sampleText(60));
    const std::vector<PackCase> cases = {
        {"one byte", QByteArray("x")},
        {"two bytes", QByteArray("xy")},
        {"every byte value", [] { QByteArray b; for (int i = 0; i < 256; ++i) b.append(char(i)); return b; }()},
        {"text", sampleText(3000)},
        {"incompressible", randomBytes(70000, 3)},
        {"zeros over many blocks (blocks of one literal/length symbol)", QByteArray(9 * 1024 * 1024, '\0')},
        {"period at the window size", repeatedPattern(8192, 60000)},
        {"period just beyond the window", repeatedPattern(8193, 60000)},
        {"mixed text and noise over several blocks", mixed},
    };
    for (const PackCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(c.data.constData());
        const std::vector<std::uint8_t> packed = lzh::encodeLh5(bytes, std::size_t(c.data.size()));
        std::uint16_t crc = 0;
        const QByteArray back = decodeWithLhasa(packed, std::size_t(c.data.size()), crc);
        ASSERT_EQ(back.size(), c.data.size());
        EXPECT_TRUE(back == c.data);
        // Checks the CRC of decoding against one computed over the original bytes.
        EXPECT_EQ(crc, lzh::crc16(bytes, std::size_t(c.data.size())));
    }
}

// 3000 lines of text must pack below a third of their size, and 1 MiB of zeros below 2000 bytes.
TEST(Lh5Encoder, PacksTextAndRepeatsWell)
{
    const QByteArray text = sampleText(3000);
    EXPECT_LT(lzh::encodeLh5(reinterpret_cast<const std::uint8_t *>(text.constData()), std::size_t(text.size())).size(),
              std::size_t(text.size() / 3));
    const QByteArray zeros(1 << 20, '\0');
    EXPECT_LT(lzh::encodeLh5(reinterpret_cast<const std::uint8_t *>(zeros.constData()), std::size_t(zeros.size())).size(),
              std::size_t(2000));
}

TEST(Huffman, LimitsCodeLengthsAndKeepsAPrefixCode)
{
    // Fibonacci frequencies make the unrestricted tree as deep as the alphabet is long.
    std::vector<std::uint32_t> freq(40);
    freq[0] = freq[1] = 1;
    for (std::size_t i = 2; i < freq.size(); ++i)
        freq[i] = freq[i - 1] + freq[i - 2];
    // 40 non-zero frequencies padded with zeros to 510 entries; the zero entries must get length
    // 0.
    freq.resize(510, 0);
    const std::vector<std::uint8_t> lengths = lzh::huffmanLengths(freq);
    double kraft = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_LE(lengths[i], 16);
        EXPECT_EQ(lengths[i] > 0, freq[i] > 0);
        if (lengths[i])
            kraft += 1.0 / double(1u << lengths[i]);
    }
    // The Kraft sum is 1 only if the lengths form a complete prefix code, with no code a prefix of
    // another and no unused code.
    EXPECT_DOUBLE_EQ(kraft, 1.0);
    EXPECT_EQ(lzh::crc16(reinterpret_cast<const std::uint8_t *>("123456789"), 9), 0xBB3D); // CRC-16/ARC check value
}
