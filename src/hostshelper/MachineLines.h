#pragma once

#include "platform/Files.h"
#include "sites/LineBreaks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <algorithm>
#include <vector>

namespace fp::hostshelper {

// The lines of content that arrives in pieces, each handed over without its line end, as far
// as its first `limit` bytes: a longer line is handed over cut, and said to be so. Only the
// lines a cheap look at their place (a sites::LineSpan: length, first byte) picks are handed
// over; a line that lies whole in its piece is not copied. So content of any size, and lines
// of any length, cost `limit` bytes at most, and the many lines not picked little time.
class BoundedLines {
public:
    explicit BoundedLines(qsizetype limit) : m_limit(limit) {}
    // Calls visit(QByteArrayView line, bool whole) for every line that ends in these bytes and
    // that pick(const sites::LineSpan&) picks.
    template <class Pick, class Visit> void feed(QByteArrayView piece, Pick&& pick, Visit&& visit);
    // The content ends: the line still open, if any, ends here.
    template <class Pick, class Visit> void finish(Pick&& pick, Visit&& visit);

private:
    void hold(QByteArrayView bytes);
    void forget() {
        if (m_line.isEmpty() && !m_cut)
            return;       // as most lines leave it
        m_line.resize(0); // keeps its memory for the next line
        m_cut = false;
    }

    qsizetype m_limit;
    sites::LineSplitter m_splitter;
    QByteArray m_line;    // the held bytes of a line that began in an earlier piece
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
    void readCurrent(const platform::files::Target& file);

    // Looks for them in the new content, piece by piece; finishNew refuses content that lacks
    // one of them (a line that is there twice must be there twice).
    void feedNew(QByteArrayView piece);
    void finishNew();

    qsizetype count() const { return m_count; }

private:
    void takeCurrent(QByteArrayView line, bool whole);
    // Most lines differ in length from every one of them already: only the others are read.
    bool hasTheLengthOfOne(const sites::LineSpan& line) const;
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

template <class Pick, class Visit>
void BoundedLines::feed(QByteArrayView piece, Pick&& pick, Visit&& visit) {
    const long long base = m_fed;
    m_splitter.feed(piece, [&](const sites::LineSpan& line) {
        if (pick(line)) {
            if (line.start >= base) {
                const qsizetype length = line.end - line.start;
                visit(piece.sliced(line.start - base, std::min(length, m_limit)),
                      length <= m_limit);
            } else {
                // Its first bytes are held; a line that ended at a CR before this piece has
                // them all.
                if (line.end > base)
                    hold(piece.first(line.end - base));
                visit(QByteArrayView(m_line), !m_cut);
            }
        }
        forget();
        m_open = line.start + line.fullLength();
    });
    QByteArrayView rest = piece.sliced(std::max(m_open, base) - base);
    // A CR at the end always ends the line: the next bytes only say whether an LF belongs to it.
    if (rest.endsWith('\r'))
        rest.chop(1);
    hold(rest);
    m_fed += piece.size();
}

template <class Pick, class Visit> void BoundedLines::finish(Pick&& pick, Visit&& visit) {
    // What is left of the content is held.
    m_splitter.finish([&](const sites::LineSpan& line) {
        if (pick(line))
            visit(QByteArrayView(m_line), !m_cut);
        forget();
    });
}

} // namespace fp::hostshelper
