/*
 * Tests CFileDialog, which holds a file name in a fixed-size buffer padded with NULs and takes its
 * filter as bar-separated text, against a faked platform file dialog. Table cases check the static
 * helpers first: the bar filter becomes NUL-separated text and then Qt name filters, TrimNulls
 * cuts a returned buffer, and paddedBuffer pads a name or rejects it. ShowTest then drives Show
 * through FakeFileDialogs, which records each setup it is handed and answers with a preset list of
 * paths. RecordingMessageBox captures boxes instead of showing them. Each test gets a new fixture,
 * so no state carries over between tests.
 */
#include "modules/CFileDialog.h"
#include "support/RecordingMessageBox.h"
#include "support/SandboxRoot.h"

#include "support/ShellSupport.h"

#include <gtest/gtest.h>

namespace fp::test {
namespace {

// The separator used by both the buffer and the filter formats.
const QChar kNul(0);

// Builds text with NULs written as "\0" markers: nuls("a\\0b") is "a", NUL, "b".
QString nuls(const char* text) {
    // Only the two-character marker, a backslash followed by 0, is replaced; for example the four
    // characters a, backslash, 0, b become the three characters a, NUL, b.
    return QString::fromLatin1(text).replace(QStringLiteral("\\0"), QString(kNul));
}

// One table row: the filter as a caller sets it, the expected NUL form written with markers, and
// the Qt filters expected from that form.
struct FilterCase {
    const char* filter;
    const char* nulSeparated;
    QStringList qtFilters;
};

class FilterConversionTest : public ::testing::TestWithParam<FilterCase> {};

// The second conversion is fed the first one's output, so qtNameFilters is checked only on text
// that nulSeparatedFilter really produces.
TEST_P(FilterConversionTest, BarsBecomeNulsAndPairsBecomeQtFilters) {
    const QString converted =
        CFileDialog::nulSeparatedFilter(QString::fromLatin1(GetParam().filter));
    EXPECT_EQ(converted, nuls(GetParam().nulSeparated));
    EXPECT_EQ(CFileDialog::qtNameFilters(converted), GetParam().qtFilters);
}

// Every conversion ends in a NUL pair, so an empty filter gives just that pair, and a trailing bar
// adds one more empty field, giving three NULs at the end. "*.*" becomes "*" and semicolon lists
// become space lists. A description without a pattern, or a filter that starts with an empty pair,
// yields no Qt filters at all: the empty pair ends the list before "Hidden" is reached.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterConversionTest,
    ::testing::Values(
        FilterCase{"Opera5.adr|*.adr", "Opera5.adr\\0*.adr\\0\\0", {"Opera5.adr (*.adr)"}},
        FilterCase{"Bookmark.htm|*.htm", "Bookmark.htm\\0*.htm\\0\\0", {"Bookmark.htm (*.htm)"}},
        FilterCase{"", "\\0\\0", {}},
        FilterCase{"Pages|*.htm;*.html|All Files|*.*",
                   "Pages\\0*.htm;*.html\\0All Files\\0*.*\\0\\0",
                   {"Pages (*.htm *.html)", "All Files (*)"}},
        FilterCase{"Pages|*.htm|", "Pages\\0*.htm\\0\\0\\0", {"Pages (*.htm)"}},
        FilterCase{"Description only", "Description only\\0\\0", {}},
        FilterCase{"||Hidden|*.x", "\\0\\0Hidden\\0*.x\\0\\0", {}}));

struct TrimCase {
    const char* text;
    const char* trimmed;
};

class TrimNullsTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimNullsTest, CutsAtTheFirstNulPairThatIsNotAtTheEnd) {
    EXPECT_EQ(CFileDialog::TrimNulls(nuls(GetParam().text)), nuls(GetParam().trimmed));
}

// A padded path loses its padding, and a multi-select answer of the form folder, NUL, names has
// its single NULs turned into spaces. Text with a leading pair trims to nothing even if more text
// follows. A lone NUL, or a pair only at the very end, is kept unchanged. "a\0b\0\0\0" gives "a
// b": the first pair starts right after b, which is not the end, and the NUL before it becomes a
// space.
INSTANTIATE_TEST_SUITE_P(Texts, TrimNullsTest,
                         ::testing::Values(TrimCase{"/home/u/Bookmark.htm\\0\\0\\0\\0\\0\\0\\0\\0",
                                                    "/home/u/Bookmark.htm"},
                                           TrimCase{"/home/u\\0a.adr\\0b.adr\\0\\0\\0\\0",
                                                    "/home/u a.adr b.adr"},
                                           TrimCase{"\\0\\0\\0\\0", ""}, TrimCase{"\\0\\0path", ""},
                                           TrimCase{"no nuls at all", "no nuls at all"},
                                           TrimCase{"", ""}, TrimCase{"one\\0nul", "one\\0nul"},
                                           TrimCase{"pair at end\\0\\0", "pair at end\\0\\0"},
                                           TrimCase{"a\\0b\\0\\0\\0", "a b"}));

// An exact fit gets no padding. A name longer than the size throws RuntimeError 5 instead of being
// cut.
TEST(FileBufferTest, IsTheNamePaddedWithNulsToTheSize) {
    EXPECT_EQ(CFileDialog::paddedBuffer(QString(), 2048), QString(2048, kNul));
    EXPECT_EQ(CFileDialog::paddedBuffer(QStringLiteral("abc"), 5), nuls("abc\\0\\0"));
    EXPECT_EQ(CFileDialog::paddedBuffer(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    // A try/catch is used instead of EXPECT_THROW so that the error number can be checked as well.
    try {
        CFileDialog::paddedBuffer(QStringLiteral("abcd"), 3);
        FAIL() << "a name longer than the buffer was padded";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 5);
    }
}

// Show fixture: dialogs.answer sets what the fake returns, with an empty answer counting as a
// cancel. dialogs.setups keeps each request in order, and boxes.shown collects any message boxes.
class ShowTest : public ::testing::Test {
protected:
    // The bookmark file dialog as the Opera import sets it up.
    void setUpForOpera() {
        dialog.setDefaultExt(QStringLiteral("adr"));
        dialog.setDialogTitle(QStringLiteral("Select Your Opera Bookmark File"));
        dialog.setFilter(QStringLiteral("Opera5.adr|*.adr"));
        // An index of 4 lies past this one-pair filter. OpenGivesTheChosenPathAndItsName shows
        // that it falls back to the first pair.
        dialog.setFilterIndex(4);
        dialog.setFlags(12292);
        dialog.setMaxFileSize(2048);
        dialog.setInitialDir(sandbox.home());
    }

    SandboxRoot sandbox;
    RecordingMessageBox boxes;
    FakeFileDialogs dialogs;
    CFileDialog dialog;
};

// MaxFileSize starts at 260, and every other numeric property starts at zero and every text
// property empty.
TEST_F(ShowTest, StartsWithTheDocumentedDefaults) {
    EXPECT_EQ(dialog.MaxFileSize(), 260);
    EXPECT_EQ(dialog.FilterIndex(), 0);
    EXPECT_EQ(dialog.Flags(), 0);
    EXPECT_EQ(dialog.hWndParent(), 0u);
    EXPECT_TRUE(dialog.FileName().isEmpty());
    EXPECT_TRUE(dialog.Filter().isEmpty());
}

// With no FileName set beforehand, the setup's starting name is empty. FileTitle is the last
// component of the chosen path.
TEST_F(ShowTest, OpenGivesTheChosenPathAndItsName) {
    setUpForOpera();
    const QString chosen = sandbox.home() + QStringLiteral("/Opera5.adr");
    dialogs.answer = {chosen};

    EXPECT_TRUE(dialog.Show(true));

    EXPECT_EQ(dialog.FileName(), chosen);
    EXPECT_EQ(dialog.FileTitle(), QStringLiteral("Opera5.adr"));
    ASSERT_EQ(dialogs.opens, 1);
    const platform::FileDialogSetup& setup = dialogs.setups.first();
    EXPECT_EQ(setup.title, QStringLiteral("Select Your Opera Bookmark File"));
    EXPECT_EQ(setup.filters, QStringList{QStringLiteral("Opera5.adr (*.adr)")});
    EXPECT_EQ(setup.selectedFilter, 0); // index 4 of a one-pair filter
    EXPECT_EQ(setup.defaultSuffix, QStringLiteral("adr"));
    EXPECT_EQ(setup.initialFolder, sandbox.home());
    EXPECT_TRUE(setup.fileName.isEmpty());
    EXPECT_FALSE(setup.multipleFiles);
}

// No answer is preset, so both the open and the save dialog are cancelled. The earlier FileName is
// passed in as the starting name and is left unchanged afterwards, and a cancel shows no box.
TEST_F(ShowTest, CancelReturnsFalseAndKeepsTheProperties) {
    setUpForOpera();
    dialog.setFileName(QStringLiteral("/before/Opera5.adr"));
    dialog.setFileTitle(QStringLiteral("Opera5.adr"));

    EXPECT_FALSE(dialog.Show(true));
    EXPECT_FALSE(dialog.Show(false));

    EXPECT_EQ(dialog.FileName(), QStringLiteral("/before/Opera5.adr"));
    EXPECT_EQ(dialog.FileTitle(), QStringLiteral("Opera5.adr"));
    EXPECT_EQ(dialogs.setups.first().fileName, QStringLiteral("/before/Opera5.adr"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The buffer check runs before any dialog opens, so opens stays 0. Error 5 is reported in a box
// titled with the method name, and Show returns false instead of throwing.
TEST_F(ShowTest, NameLongerThanTheBufferIsARunTimeFailure) {
    dialog.setMaxFileSize(8);
    dialog.setFileName(QStringLiteral("/a/long/name.htm"));
    dialogs.answer = {QStringLiteral("/x")};

    EXPECT_FALSE(dialog.Show(true));

    EXPECT_EQ(dialogs.opens, 0);
    EXPECT_EQ(dialog.FileName(), QStringLiteral("/a/long/name.htm"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Show"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Error: 5. Invalid procedure call or argument"));
}

// With a buffer of 12, a ten-character choice is refused and a nine-character choice is accepted.
// A refused choice leaves FileName as it was.
TEST_F(ShowTest, ChoiceThatDoesNotFitTheBufferIsRefused) {
    dialog.setMaxFileSize(12);
    dialog.setFileName(QStringLiteral("/before"));

    dialogs.answer = {QStringLiteral("/123456789")}; // ten characters: no room for its end
    EXPECT_FALSE(dialog.Show(true));
    EXPECT_EQ(dialog.FileName(), QStringLiteral("/before"));

    dialogs.answer = {QStringLiteral("/12345678")};
    EXPECT_TRUE(dialog.Show(true));
    EXPECT_EQ(dialog.FileName(), QStringLiteral("/12345678"));
}

// OFN_ALLOWMULTISELECT turns on multipleFiles. Two chosen paths come back as the folder followed
// by each name, joined by spaces, and FileTitle is then empty.
TEST_F(ShowTest, SeveralFilesComeBackAsTheFolderAndTheNames) {
    dialog.setFlags(OFN_ALLOWMULTISELECT);
    dialogs.answer = {sandbox.home() + QStringLiteral("/a.adr"),
                      sandbox.home() + QStringLiteral("/b.adr")};

    EXPECT_TRUE(dialog.Show(true));

    EXPECT_TRUE(dialogs.setups.first().multipleFiles);
    EXPECT_EQ(dialog.FileName(), sandbox.home() + QStringLiteral(" a.adr b.adr"));
    EXPECT_EQ(dialog.FileTitle(), QString());
}

// Show(false) goes to the save dialog only. confirmOverwrite follows OFN_OVERWRITEPROMPT as it
// stands at each call, which is why the two recorded setups differ.
TEST_F(ShowTest, SaveAsksTheSaveDialogAndConfirmsOverwriteOnlyWhenFlagged) {
    const QString chosen = sandbox.home() + QStringLiteral("/list.txt");
    dialogs.answer = {chosen};

    EXPECT_TRUE(dialog.Show(false));
    dialog.setFlags(OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(dialog.Show(false));

    EXPECT_EQ(dialogs.saves, 2);
    EXPECT_EQ(dialogs.opens, 0);
    EXPECT_FALSE(dialogs.setups[0].confirmOverwrite);
    EXPECT_TRUE(dialogs.setups[1].confirmOverwrite);
    EXPECT_EQ(dialog.FileName(), chosen);
}

// Worked cases for a three-pair filter: index 2 selects pair 1 and index 3 selects pair 2. An
// index of 0, the out-of-range 4 and a negative -1 all select the first pair.
TEST_F(ShowTest, FilterIndexCountsFromOneAndFallsBackToTheFirstPair) {
    dialog.setFilter(QStringLiteral("A|*.a|B|*.b|C|*.c"));
    for (const auto& [index, selected] :
         {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {-1, 0}}) {
        dialog.setFilterIndex(static_cast<std::int16_t>(index));
        dialog.Show(true);
        EXPECT_EQ(dialogs.setups.last().selectedFilter, selected) << "FilterIndex " << index;
    }
}

} // namespace
} // namespace fp::test
