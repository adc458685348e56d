/*
 * Builds length-limited Huffman codes: huffmanLengths turns symbol frequencies into code lengths,
 * then canonicalCodes turns those lengths into bit patterns, so only the lengths need sending. The
 * lengths come from a plain Huffman tree whose too-deep leaves are clamped, then rebalanced into a
 * complete prefix code.
 */
#include "huffman.h"

#include <algorithm>
#include <numeric>

namespace lzh {

std::vector<std::uint8_t> huffmanLengths(const std::vector<std::uint32_t> &freq, int maxLength)
{
    const int n = static_cast<int>(freq.size());
    std::vector<std::uint8_t> lengths(n, 0);

    // Used symbols, least frequent first.
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        if (freq[i] > 0)
            order.push_back(i);
    if (order.size() < 2)
        return lengths;
    // The sort is stable, so equal frequencies keep symbol order and the same input always gives
    // the same lengths.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[a] < freq[b]; });

    // Two-queue construction: leaves in sorted order, inner nodes in creation order (also sorted).
    const int leaves = static_cast<int>(order.size());
    std::vector<std::uint64_t> weight(2 * leaves);
    std::vector<int> parent(2 * leaves, -1);
    for (int i = 0; i < leaves; ++i)
        weight[i] = freq[order[i]];
    int nextLeaf = 0, nextInner = leaves, created = leaves;
    // Both queues are sorted, so the smaller head is the overall minimum, and ties take the leaf.
    // Example: frequencies 1, 1, 2 give lengths 2, 2, 1.
    auto takeSmallest = [&]() {
        if (nextLeaf < leaves && (nextInner >= created || weight[nextLeaf] <= weight[nextInner]))
            return nextLeaf++;
        return nextInner++;
    };
    while (created < 2 * leaves - 1) {
        const int a = takeSmallest();
        const int b = takeSmallest();
        weight[created] = weight[a] + weight[b];
        parent[a] = parent[b] = created;
        ++created;
    }
    // Depths from the root down (parents are created after their children).
    std::vector<int> depth(2 * leaves - 1, 0);
    for (int i = 2 * leaves - 3; i >= 0; --i)
        depth[i] = depth[parent[i]] + 1;

    // Count codes per length, clamping long ones, then restore the Kraft sum by lengthening short codes.
    std::vector<int> count(maxLength + 1, 0);
    for (int i = 0; i < leaves; ++i)
        ++count[std::min(depth[i], maxLength)];
    std::uint64_t kraft = 0;
    for (int len = 1; len <= maxLength; ++len)
        kraft += std::uint64_t(count[len]) << (maxLength - len);
    const std::uint64_t full = std::uint64_t(1) << maxLength;
    // The Kraft sum is counted in units of 2^-maxLength. Each pass moves one longest code under
    // the longest shorter one, cutting the sum by one. Example, maxLength 2 with depths 1, 2, 3,
    // 3: counts 1 and 3 sum to 5, and one pass leaves four codes of length 2.
    while (kraft > full) {
        --count[maxLength];
        for (int len = maxLength - 1; len > 0; --len) {
            if (count[len] > 0) {
                --count[len];
                count[len + 1] += 2;
                break;
            }
        }
        --kraft;
    }
    // The most frequent symbols get the shortest codes.
    int leaf = leaves - 1;
    for (int len = 1; len <= maxLength; ++len)
        for (int k = 0; k < count[len]; ++k)
            lengths[order[leaf--]] = static_cast<std::uint8_t>(len);
    return lengths;
}

std::vector<std::uint16_t> canonicalCodes(const std::vector<std::uint8_t> &lengths)
{
    unsigned count[18] = {};
    for (auto len : lengths)
        ++count[len];
    // Unused symbols must not shift the first codes.
    count[0] = 0;
    unsigned start[18] = {};
    // Example: lengths A=2, B=2, C=1 give C=0, A=10, B=11.
    for (int len = 1; len <= 16; ++len)
        start[len + 1] = (start[len] + count[len]) << 1;
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] > 0)
            codes[i] = static_cast<std::uint16_t>(start[lengths[i]]++);
    return codes;
}

} // namespace lzh
