/*
 * Records line lengths as a file is read and answers where any line starts. append and extendLast
 * grow the last entries, and length reads one byte or, for the 255 marker, the long-line list.
 * start adds at most 63 lengths to the stored start of its block.
 */
#include "sites/LineIndex.h"

#include "platform/ErrorNumbers.h"

#include <algorithm>
#include <limits>

namespace fp::sites {

// The file size is taken as the most lines there can be, clamped to the int32 range that count()
// returns. One block start is reserved per 64 of those lines, plus one.
void LineIndex::reserveFor(qint64 fileSize) {
    // Pages that the lines never reach are never touched, so they cost no memory.
    const auto lines =
        static_cast<size_t>(std::min<qint64>(fileSize, std::numeric_limits<std::int32_t>::max()));
    m_lengths.reserve(lines);
    m_blockStarts.reserve(lines / kBlock + 1);
}

void LineIndex::appendSlowly(qint64 length) {
    if (m_lengths.size() >= kMaxLines)
        throw err::error(err::Overflow);
    if (m_lengths.size() % kBlock == 0)
        m_blockStarts.push_back(m_size);
    // A length of 255 or more goes to m_long, exactly 255 included, since that byte value is the
    // marker.
    if (length < kLong) {
        m_lengths.push_back(static_cast<std::uint8_t>(length));
    } else {
        m_lengths.push_back(kLong);
        m_long.emplace_back(count() - 1, length);
    }
    m_size += length;
}

void LineIndex::extendLast(qint64 bytes) {
    const qint64 length = this->length(count() - 1) + bytes;
    m_size += bytes;
    // A long last line has the last entry of m_long, since entries are added in line order. A
    // 200-byte line grown by 60 reaches 260 and moves to m_long.
    if (m_lengths.back() == kLong) {
        m_long.back().second = length;
    } else if (length < kLong) {
        m_lengths.back() = static_cast<std::uint8_t>(length);
    } else {
        m_lengths.back() = kLong;
        m_long.emplace_back(count() - 1, length);
    }
}

qint64 LineIndex::length(std::int32_t line) const {
    const std::uint8_t length = m_lengths[static_cast<size_t>(line)];
    if (length != kLong)
        return length;
    // m_long is sorted by line, so a binary search finds the entry; every marked line got one when
    // it was marked.
    const auto found = std::lower_bound(m_long.begin(), m_long.end(), line,
                                        [](const std::pair<std::int32_t, qint64>& entry,
                                           std::int32_t wanted) { return entry.first < wanted; });
    return found->second;
}

qint64 LineIndex::start(std::int32_t line) const {
    // The end of the last line is answered here, because when count() is a multiple of 64 that
    // block has no start yet.
    if (line == count())
        return m_size;
    const std::int32_t block = line / kBlock;
    qint64 start = m_blockStarts[static_cast<size_t>(block)];
    for (std::int32_t i = block * kBlock; i < line; ++i)
        start += length(i);
    return start;
}

} // namespace fp::sites
