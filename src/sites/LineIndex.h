#pragma once

#include <QtGlobal>

#include <cstdint>
#include <utility>
#include <vector>

namespace fp::sites {

// Where each line of a file starts, in a little over one byte a line: every line's length (its
// line end included) in one byte, the few longer ones beside, and the start of every 64th line.
// A file of empty lines thus takes about as much memory as the file itself.
class LineIndex {
public:
    // Room for the lines of a file of this size, without copies while it grows.
    void reserveFor(qint64 fileSize);
    // The next line, `length` bytes with its line end.
    void append(qint64 length) {
        if (length < kLong && m_lengths.size() % kBlock != 0 && m_lengths.size() < kMaxLines) {
            m_lengths.push_back(static_cast<std::uint8_t>(length));
            m_size += length;
        } else {
            appendSlowly(length);
        }
    }
    // The last line grows by `bytes` (a line end written after it).
    void extendLast(qint64 bytes);

    std::int32_t count() const { return static_cast<std::int32_t>(m_lengths.size()); }
    qint64 start(std::int32_t line) const;
    qint64 length(std::int32_t line) const;
    // The bytes of all lines.
    qint64 size() const { return m_size; }

private:
    static constexpr size_t kMaxLines = 0x7fffffff;
    static constexpr std::int32_t kBlock = 64;
    static constexpr std::uint8_t kLong = 255;

    // A line that starts a block, is long, or is one too many.
    void appendSlowly(qint64 length);

    std::vector<std::uint8_t> m_lengths;                 // kLong: see m_long
    std::vector<std::pair<std::int32_t, qint64>> m_long; // (line, length), in line order
    std::vector<qint64> m_blockStarts;                   // of lines 0, 64, 128, ...
    qint64 m_size = 0;
};

} // namespace fp::sites
