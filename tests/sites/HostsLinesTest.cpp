#include "sites/HostsLines.h"
#include "sites/SiteList.h"

#include <gtest/gtest.h>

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

TEST(HostsLines, ALoneCrRowBeforeAnEmptyLineStaysItsOwnLine) {
    SiteList list = SiteList::fromBytes("a\rX\n\nb");
    list.remove(1);
    const QByteArray saved = list.toBytes();
    EXPECT_EQ(SiteList::fromBytes(saved).count(), 3) << shown(saved);
    // Only the line end that would have merged changes.
    EXPECT_EQ(saved, QByteArray("a\r\n\nb"));
}

} // namespace
} // namespace fp::sites
