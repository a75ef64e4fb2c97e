#pragma once

#include "sites/LineBreaks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <algorithm>
#include <vector>

namespace fp::hostshelper {

// The lines of content that arrives in pieces, each handed over without its line end, as far
// as its first `limit` bytes: a longer line is handed over cut, and said to be so. So content
// of any size, and lines of any length, cost `limit` bytes at most.
class BoundedLines {
public:
    explicit BoundedLines(qsizetype limit) : m_limit(limit) {}
    // Calls visit(QByteArrayView line, bool whole) for every line that ends in these bytes.
    template <class Visit> void feed(QByteArrayView piece, Visit&& visit);
    // The content ends: the line still open, if any, ends here.
    template <class Visit> void finish(Visit&& visit);

private:
    void hold(QByteArrayView bytes);
    template <class Visit> void handOver(Visit& visit) {
        visit(QByteArrayView(m_line), !m_cut);
        m_line.resize(0); // keeps its memory for the next line
        m_cut = false;
    }

    qsizetype m_limit;
    sites::LineSplitter m_splitter;
    QByteArray m_line;    // the held bytes of the line still open
    bool m_cut = false;   // it is longer than the limit
    long long m_fed = 0;  // bytes fed so far
    long long m_open = 0; // where the line still open starts
};

// The machine's own lines of the hosts file (sites/SystemNames), which a save must keep: they
// are taken from the file as it stands, then each is looked for, byte for byte as a whole line
// (its line end aside), in the new content as it streams past. There are few of them: they are
// bounded in number and size, and a file that holds more than that is refused a save, as is a
// file with a loop-back line too long to tell. Failures are error 5.
class MachineLines {
public:
    static constexpr qsizetype kMaxLines = 1024;
    static constexpr qsizetype kMaxBytes = 256 * 1024;

    explicit MachineLines(QString machineHostName);

    // Takes the machine's lines of the current content, piece by piece.
    void feedCurrent(QByteArrayView piece);
    void finishCurrent();
    // Takes the machine's lines of the file at `path`; a missing file has none.
    void readCurrent(const QString& path);

    // Looks for them in the new content, piece by piece; finishNew refuses content that lacks
    // one of them (a line that is there twice must be there twice).
    void feedNew(QByteArrayView piece);
    void finishNew();

    qsizetype count() const { return m_count; }

private:
    void takeCurrent(QByteArrayView line, bool whole);
    void findNew(QByteArrayView line, bool whole);

    QString m_machineHostName;
    QHash<QByteArray, qsizetype> m_missing; // each line, and how many times it is still missing
    qsizetype m_count = 0;
    qsizetype m_bytes = 0;
    qsizetype m_longest = 0;
    std::vector<bool> m_lengths; // the lengths they have, up to the longest
    BoundedLines m_current{kMaxBytes};
    BoundedLines m_new{0}; // made for the longest line once the current lines are known
};

template <class Visit> void BoundedLines::feed(QByteArrayView piece, Visit&& visit) {
    const long long base = m_fed;
    m_splitter.feed(piece, [&](const sites::LineSpan& line) {
        // Its bytes in this piece; a line that ended at a CR before it has them all.
        if (line.end > base) {
            const long long from = std::max(line.start, base);
            hold(piece.sliced(from - base, line.end - from));
        }
        handOver(visit);
        m_open = line.start + line.fullLength();
    });
    QByteArrayView rest = piece.sliced(std::max(m_open, base) - base);
    // A CR at the end always ends the line: the next bytes only say whether an LF belongs to it.
    if (rest.endsWith('\r'))
        rest.chop(1);
    hold(rest);
    m_fed += piece.size();
}

template <class Visit> void BoundedLines::finish(Visit&& visit) {
    m_splitter.finish([&](const sites::LineSpan&) { handOver(visit); });
}

} // namespace fp::hostshelper
