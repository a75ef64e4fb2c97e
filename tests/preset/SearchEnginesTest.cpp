#include "preset/SearchEngines.h"

#include <QSet>

#include <gtest/gtest.h>

namespace fp::preset {
namespace {

// 26 rows for 20 engines means some engines take more than one row, so only the rows that carry a
// label are matched against the engines.
TEST(SearchEngines, TwentySixRowsOfTwentyEngines) {
    const auto& rows = presetRows();
    ASSERT_EQ(rows.size(), 26u);
    ASSERT_EQ(presetEngines().size(), 20u);
    // Every engine's last row carries its label, in the order of the engines.
    std::vector<QString> labels;
    // Gathers the labels in row order and skips rows with an empty resultLabel, so the i-th label
    // found must equal the i-th engine's label.
    for (const PresetRow& row : rows)
        if (!row.resultLabel.isEmpty())
            labels.push_back(row.resultLabel);
    // Asserted before the loop, so labels[i] and presetEngines()[i] stay in range for all 20
    // indexes.
    ASSERT_EQ(labels.size(), 20u);
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(labels[i], presetEngines()[i].resultLabel);
}

TEST(SearchEngines, RowsFollowTheHostPatterns) {
    struct Expected {
        int row;
        const char* ping;
        const char* written;
        const char* failure;
        const char* comment;
        const char* label;
    };
    const Expected cases[] = {
        {0, "search.metacrawler.com", "search.metacrawler.com", "Could Not Add Search.MetaCrawler",
         "Metacrawler - Added By Ombrel Fleetpath XP", ""},
        {1, "www.metacrawler.com", "metacrawler.com", "Could Not Add MetaCrawler",
         "Metacrawler - Added By Ombrel Fleetpath XP", "lblMC"},
        {4, "www.altavista.com", "altavista.com", "Could Not Add AltaVista",
         "Altavista - Added By Ombrel Fleetpath XP", "lblAV"},
        {9, "search.aol.com", "search.aol.com", "Could Not Add AOL NetFind",
         "AOL NetFind - Added By Ombrel Fleetpath XP", "lblNF"},
        {10, "search.iwon.com", "search.iwon.com", "Could Not Add Search.IWon",
         "IWon - Added By Ombrel Fleetpath XP", ""},
        {18, "search.msn.com", "search.msn.com", "Could Not Add MSN Search",
         "MSN Search - Added By Ombrel Fleetpath XP", ""},
        {22, "hotbot.lycos.com", "hotbot.lycos.com", "Could Not Add HotBot",
         "HotBot - Added By Ombrel Fleetpath XP", "lblHB"},
        {23, "bigfoot.snap.com", "bigfoot.snap.com", "Could Not Add BigFoot",
         "BigFoot - Added By Ombrel Fleetpath XP", ""},
        {25, "www.snap.com", "snap.com", "Could Not Add Snap",
         "Snap - Added By Ombrel Fleetpath XP", "lblSnap"},
    };
    for (const Expected& e : cases) {
        // The sampled indexes must stay below the 26 rows the first test asserts, because the
        // table is indexed directly.
        const PresetRow& row = presetRows()[static_cast<size_t>(e.row)];
        // Streaming the row number into each expectation makes a mismatch name its row.
        EXPECT_EQ(row.pingHost, QLatin1String(e.ping)) << e.row;
        EXPECT_EQ(row.writtenHost, QLatin1String(e.written)) << e.row;
        EXPECT_EQ(row.failureText, QLatin1String(e.failure)) << e.row;
        EXPECT_EQ(row.comment, QLatin1String(e.comment)) << e.row;
        EXPECT_EQ(row.resultLabel, QLatin1String(e.label)) << e.row;
        EXPECT_TRUE(row.statusText.startsWith(QStringLiteral("Adding "))) << e.row;
    }
    // Checked over every row, not only the sampled ones.
    for (const PresetRow& row : presetRows())
        EXPECT_FALSE(row.writtenHost.startsWith(QStringLiteral("www.")))
            << row.writtenHost.toStdString();
}

} // namespace
} // namespace fp::preset
