/*
 * Collects the machine's own hosts-file lines from the current file, then checks that the new
 * content holds each of them at least as often. BoundedLines splits pieces as they stream in and
 * hands only the picked lines to a visitor. MachineLines first counts each system-name line of the
 * current content in a hash, with duplicates raising the count. finishCurrent then prepares the
 * second splitter, and each exact whole-line match in the new content lowers a count. The current
 * side must finish before feedNew and finishNew run.
 */
#include "hostshelper/MachineLines.h"

#include "platform/ErrorNumbers.h"
#include "platform/FileReader.h"
#include "platform/RuntimeError.h"
#include "sites/SystemNames.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace fp::hostshelper {

namespace {

[[noreturn]] void refuse(const QString& why) {
    throw RuntimeError(err::InvalidProcedureCall, QStringLiteral("Invalid request: ") + why);
}

// Only a line that may begin with a loop-back address can be one of the machine's.
bool mayBeTheMachines(const sites::LineSpan& line) {
    return line.length() > 0 && sites::mayStartLoopBackLine(line.first);
}

} // namespace

void BoundedLines::hold(QByteArrayView bytes) {
    if (m_cut || bytes.isEmpty())
        return;
    // Once the held bytes reach the limit, the line is marked cut and later bytes are dropped;
    // with a limit of 10, 8 bytes held and 5 offered, only 2 are appended.
    const qsizetype room = m_limit - m_line.size();
    if (bytes.size() > room) {
        m_line.append(bytes.first(room));
        m_cut = true;
        return;
    }
    m_line.append(bytes);
}

MachineLines::MachineLines(QString machineHostName)
    : m_machineHostName(std::move(machineHostName)) {}

void MachineLines::feedCurrent(QByteArrayView piece) {
    m_current.feed(piece, mayBeTheMachines,
                   [this](QByteArrayView line, bool whole) { takeCurrent(line, whole); });
}

void MachineLines::finishCurrent() {
    m_current.finish(mayBeTheMachines,
                     [this](QByteArrayView line, bool whole) { takeCurrent(line, whole); });
    // The new splitter's limit is the longest machine line, so any longer new line arrives cut and
    // can never match.
    m_current = BoundedLines(0);
    m_new = BoundedLines(m_longest);
    // One flag per length from 0 to the longest: a longest line of 19 bytes gives 20 flags and
    // sets index 19.
    m_lengths.assign(static_cast<size_t>(m_longest) + 1, false);
    for (auto it = m_missing.cbegin(); it != m_missing.cend(); ++it)
        m_lengths[static_cast<size_t>(it.key().size())] = true;
}

void MachineLines::readCurrent(const platform::files::Target& file) {
    std::optional<platform::files::FileReader> reader;
    try {
        reader.emplace(platform::files::FileReader::open(file));
    } catch (const RuntimeError& failure) {
        // A missing file only means there are no machine lines; finishCurrent still runs, so the
        // new side is set up either way.
        if (failure.number() != err::FileNotFound)
            throw;
    }
    if (reader) {
        constexpr qint64 kPiece = 64 * 1024;
        const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
        while (const qint64 got = reader->read(buffer.get(), kPiece))
            feedCurrent(QByteArrayView(buffer.get(), got));
    }
    finishCurrent();
}

void MachineLines::takeCurrent(QByteArrayView line, bool whole) {
    if (!whole) {
        // Too long to tell whether it is one of the machine's lines: only a loop-back line can
        // be, and a save must not drop what it cannot check.
        if (sites::isLoopBackLine(line))
            refuse(QStringLiteral("a loop-back line of the hosts file is too long to check"));
        return;
    }
    if (!sites::isSystemNameLine(line, m_machineHostName))
        return;
    // Checked before the line is counted, so at most kMaxLines lines and kMaxBytes bytes are ever
    // kept.
    if (m_count == kMaxLines || m_bytes + line.size() > kMaxBytes)
        refuse(QStringLiteral("the hosts file holds more lines of the computer's own names than "
                              "a save can check"));
    ++m_missing[line.toByteArray()];
    ++m_count;
    m_bytes += line.size();
    m_longest = std::max(m_longest, line.size());
}

void MachineLines::feedNew(QByteArrayView piece) {
    if (m_missing.isEmpty())
        return;
    m_new.feed(
        piece, [this](const sites::LineSpan& line) { return hasTheLengthOfOne(line); },
        [this](QByteArrayView line, bool whole) { findNew(line, whole); });
}

void MachineLines::finishNew() {
    m_new.finish([this](const sites::LineSpan& line) { return hasTheLengthOfOne(line); },
                 [this](QByteArrayView line, bool whole) { findNew(line, whole); });
    if (!m_missing.isEmpty())
        refuse(QStringLiteral("a save keeps the lines that give this computer its own names "
                              "(such as localhost) as they are"));
}

bool MachineLines::hasTheLengthOfOne(const sites::LineSpan& line) const {
    const long long length = line.length();
    return length <= m_longest && m_lengths[static_cast<size_t>(length)];
}

void MachineLines::findNew(QByteArrayView line, bool whole) {
    if (!whole)
        return;
    // Looked up without a copy: the raw view lives as long as the look-up.
    const auto found = m_missing.find(QByteArray::fromRawData(line.data(), line.size()));
    if (found == m_missing.end())
        return;
    // Erasing at zero makes an empty hash mean every line was found; further copies in the new
    // content then miss the look-up and are ignored.
    if (--found.value() == 0)
        m_missing.erase(found);
}

} // namespace fp::hostshelper
