#include "sites/HostsLines.h"
#include "sites/LineIndex.h"
#include "sites/SiteList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace fp::sites {
namespace {

std::string shown(const QByteArray& bytes) {
    std::string out;
    for (const char c : bytes)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return '"' + out + '"';
}

std::vector<LineSpan> spans(const QByteArray& content) {
    std::vector<LineSpan> lines;
    forEachLine(content, [&](const LineSpan& line) { lines.push_back(line); });
    return lines;
}

// Every string of up to `length` characters over "a", CR and LF: the line ends in every
// order and position, at the start, the end and side by side.
std::vector<QByteArray> everyShortContent(int length) {
    std::vector<QByteArray> all{QByteArray()};
    for (size_t from = 0; from < all.size(); ++from) {
        if (all[from].size() == length)
            continue;
        for (const char c : {'a', '\r', '\n'})
            all.push_back(all[from] + c);
    }
    return all;
}

TEST(HostsLines, LinesEndAtLfCrLfOrALoneCr) {
    struct Case {
        QByteArray content;
        std::vector<std::pair<QByteArray, LineEnd>> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\n", {{"", LineEnd::Lf}}},
        {"\n\n", {{"", LineEnd::Lf}, {"", LineEnd::Lf}}},
        {"\r\n", {{"", LineEnd::CrLf}}},
        {"\r", {{"", LineEnd::Cr}}},
        {"\n\r\n", {{"", LineEnd::Lf}, {"", LineEnd::CrLf}}},
        {"\r\r\n", {{"", LineEnd::Cr}, {"", LineEnd::CrLf}}},
        {"\nb", {{"", LineEnd::Lf}, {"b", LineEnd::None}}},
        {"a\rX\n\nb",
         {{"a", LineEnd::Cr}, {"X", LineEnd::Lf}, {"", LineEnd::Lf}, {"b", LineEnd::None}}},
        {"ab", {{"ab", LineEnd::None}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QByteArray, LineEnd>> got;
        for (const LineSpan& line : spans(c.content)) {
            ASSERT_LE(line.start, line.end) << shown(c.content);
            got.emplace_back(c.content.mid(line.start, line.end - line.start), line.lineEnd);
        }
        EXPECT_EQ(got, c.lines) << shown(c.content);
    }
}

// What is read comes back byte for byte, and every row stays a row of its own whatever rows
// are deleted around it.
TEST(HostsLines, EveryShortContentRoundTripsAndKeepsItsRowsAfterAnyDeletion) {
    for (const QByteArray& content : everyShortContent(6)) {
        const SiteList list = SiteList::fromBytes(content);
        ASSERT_EQ(list.toBytes(), content) << shown(content);
        for (std::int32_t row = 0; row < list.count(); ++row) {
            SiteList edited = list;
            edited.remove(row);
            const QByteArray saved = edited.toBytes();
            const SiteList reread = SiteList::fromBytes(saved);
            ASSERT_EQ(reread.count(), edited.count())
                << shown(content) << " without row " << row << " saved as " << shown(saved);
            for (std::int32_t i = 0; i < reread.count(); ++i)
                EXPECT_EQ(reread.columns(i), edited.columns(i)) << shown(saved);
        }
    }
}

// A save streams the content into the new file in pieces of the replacement's size: whatever
// the size, the pieces make the same bytes, and what the content notes about them (where each
// line starts, the first line end, size and digest) is what a reading of the bytes finds.
TEST(HostsLines, ContentReadInPiecesIsTheSavedFileWithItsLineIndex) {
    for (const QByteArray& content : everyShortContent(5)) {
        const SiteList list = SiteList::fromBytes(content);
        std::vector<SiteList> variants{list};
        for (std::int32_t row = 0; row < list.count(); ++row) {
            variants.push_back(list);
            variants.back().remove(row);
        }
        variants.push_back(list);
        variants.back().append(SiteColumns{QStringLiteral("1.1.1.1"), QStringLiteral("x"), {}});
        for (const SiteList& variant : variants) {
            const QByteArray saved = variant.toBytes();
            const std::vector<LineSpan> lines = spans(saved);
            for (const qsizetype piece : {1, 2, 3, 7}) {
                SiteList::Content made(variant);
                QByteArray pieces;
                char buffer[8];
                while (const qsizetype got = made.read(buffer, piece))
                    pieces.append(buffer, got);
                ASSERT_EQ(pieces, saved) << shown(content) << " in pieces of " << piece;
                EXPECT_EQ(made.size(), saved.size());
                EXPECT_EQ(made.firstLineEnd(), firstLineEnd(saved)) << shown(saved);
                EXPECT_EQ(made.digest(), platform::ContentDigest::of(saved));
                const LineIndex index = made.takeIndex();
                ASSERT_EQ(static_cast<size_t>(index.count()), lines.size()) << shown(saved);
                for (std::int32_t i = 0; i < index.count(); ++i) {
                    EXPECT_EQ(index.start(i), lines[static_cast<size_t>(i)].start) << shown(saved);
                    EXPECT_EQ(index.length(i), lines[static_cast<size_t>(i)].fullLength())
                        << shown(saved);
                }
            }
        }
    }
}

TEST(HostsLines, ALoneCrRowBeforeAnEmptyLineStaysItsOwnLine) {
    SiteList list = SiteList::fromBytes("a\rX\n\nb");
    list.remove(1);
    const QByteArray saved = list.toBytes();
    EXPECT_EQ(SiteList::fromBytes(saved).count(), 3) << shown(saved);
    // Only the line end that would have merged changes.
    EXPECT_EQ(saved, QByteArray("a\r\n\nb"));
}

// A file read through a buffer arrives in pieces: a CR LF, a lone CR or a line may be cut
// anywhere, and the lines are the same.
TEST(HostsLines, ContentCutAnywhereSplitsIntoTheSameLines) {
    const auto same = [](const LineSpan& a, const LineSpan& b) {
        return a.start == b.start && a.end == b.end && a.lineEnd == b.lineEnd &&
               (a.end == a.start || a.first == b.first);
    };
    std::vector<QByteArray> contents = everyShortContent(6);
    // Past the 64 bytes the vector unit takes at once.
    for (const QByteArray& line : {QByteArray(63, 'x'), QByteArray(64, 'y'), QByteArray(130, 'z')})
        for (const char* end : {"\r", "\n", "\r\n"})
            contents.push_back(line + end + line + end + "\n\r" + line);
    for (const QByteArray& content : contents) {
        const std::vector<LineSpan> whole = spans(content);
        for (qsizetype first = 0; first <= content.size(); ++first) {
            for (qsizetype second = first; second <= content.size(); ++second) {
                std::vector<LineSpan> pieces;
                const auto take = [&](const LineSpan& line) { pieces.push_back(line); };
                LineSplitter splitter;
                const QByteArrayView bytes(content);
                splitter.feed(bytes.first(first), take);
                splitter.feed(bytes.sliced(first, second - first), take);
                splitter.feed(bytes.sliced(second), take);
                splitter.finish(take);
                ASSERT_TRUE(
                    std::equal(pieces.begin(), pieces.end(), whole.begin(), whole.end(), same))
                    << shown(content) << " cut at " << first << " and " << second;
            }
        }
    }
}

// Lines that end in a lone CR once took a search to the end of the content each (800 KB of
// them took ten seconds). Every mix of line ends splits in one pass.
TEST(HostsLines, EveryMixOfLineEndsSplitsInOnePass) {
    struct Case {
        const char* what;
        QByteArray line;
        LineEnd end;
    };
    const Case cases[] = {
        {"lone CR", "0.0.0.0 ads.example\r", LineEnd::Cr},
        {"LF", "0.0.0.0 ads.example\n", LineEnd::Lf},
        {"CR LF", "0.0.0.0 ads.example\r\n", LineEnd::CrLf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t lines = 60000; // 1.2 MB
        const QByteArray content = c.line.repeated(lines);
        std::int32_t found = 0;
        bool allEnds = true;
        const auto started = std::chrono::steady_clock::now();
        forEachLine(content, [&](const LineSpan& line) {
            ++found;
            allEnds = allEnds && line.lineEnd == c.end && line.length() == 19;
        });
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(found, lines);
        EXPECT_TRUE(allEnds);
        // A generous bound: one pass takes a millisecond, the old search seconds.
        EXPECT_LT(took, std::chrono::seconds(1));
    }
}

TEST(LineIndex, FindsEveryLineStartInAboutOneByteALine) {
    // Lines of every length class: empty ends, short lines, lines of 254, 255 and more bytes,
    // across the blocks of 64 lines that keep a start.
    std::vector<qint64> lengths;
    for (int i = 0; i < 300; ++i)
        lengths.push_back(i % 7 == 0 ? 254 + i % 3 : i % 5 == 0 ? 100000 + i : 1 + i % 60);
    LineIndex index;
    index.reserveFor(1000);
    for (const qint64 length : lengths)
        index.append(length);
    ASSERT_EQ(index.count(), 300);
    qint64 start = 0;
    for (std::int32_t line = 0; line < index.count(); ++line) {
        ASSERT_EQ(index.start(line), start) << line;
        ASSERT_EQ(index.length(line), lengths[static_cast<size_t>(line)]) << line;
        start += lengths[static_cast<size_t>(line)];
    }
    EXPECT_EQ(index.start(index.count()), start);
    EXPECT_EQ(index.size(), start);

    // The last line grows by the line end written after it, into the long lengths too.
    for (const qint64 grown : {2, 200, 2}) {
        index.extendLast(grown);
        start += grown;
        lengths.back() += grown;
        EXPECT_EQ(index.length(299), lengths.back());
        EXPECT_EQ(index.size(), start);
    }
}

} // namespace
} // namespace fp::sites
