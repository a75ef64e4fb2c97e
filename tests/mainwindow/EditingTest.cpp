/*
 * Drives the main window's Edit tab against a hosts file in the sandbox, checking that the list
 * mirrors the file and that Delete, Clear and Save rewrite it only as the tests expect. Each test
 * starts with the three-line file written, the window shown and the tab chosen, so the list is
 * filled from the file. Modal questions and notices are answered through ModalAnswers, which must
 * exist before the click that opens them, or the click would block. Looping tests rewrite the file
 * and choose the tab again at the start of each case, so the list is refilled rather than carried
 * over from the case before.
 */
#include "MainWindowFixture.h"

#include "support/TestFiles.h"
#include "ui/QuestionAnswer.h"

#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace fp::test {
namespace {

// Row 0 is the system line, row 1 a.example and row 2 b.example; column 2 holds the name before "
// - ", so "#A - …" shows as "A". Lines end in CRLF and are kept that way on rewrite.
const QByteArray kThreeSites("127.0.0.1 localhost\r\n"
                             "192.0.2.10\ta.example\t#A - Ombrel Fleetpath\r\n"
                             "192.0.2.11\tb.example\t#B - Ombrel Fleetpath\r\n");

// The lblDone text shown when the file no longer matches what the list was filled from.
const QString kReloaded = QStringLiteral(
    "The hosts file was changed by another program. The list has been reloaded; nothing was "
    "saved.");

// The lblDone text shown when an action would delete or change a system line such as localhost.
const QString kSystemLines =
    QStringLiteral("The lines that give this computer its own names (such as localhost) cannot "
                   "be deleted or changed. Nothing was saved.");

class EditingTest : public MainWindowFixture {
protected:
    // The file is written before the tab is chosen, because choosing the tab is what reads it into
    // the list.
    void SetUp() override {
        writeHosts(kThreeSites);
        show();
        window->selectTab(ui::frmMain::EditUrls);
    }
    // Every rewrite in these tests is expected to leave the file read-only again.
    bool readOnly() const { return test::isReadOnly(hostsPath()); }
    QWidget* cmdSave() const { return child<QWidget>("cmdSave"); }
};

TEST_F(EditingTest, ChoosingTheTabFillsTheListFromTheFile) {
    EXPECT_EQ(listedRows(), 3);
    EXPECT_EQ(window->store().ListedSites(), 3);
    // The tab is chosen again after the file grew to four lines: the list refills, and a refill is
    // not an edit, so Save stays disabled.
    writeHosts(kThreeSites + "192.0.2.12\tc.example\t# - Ombrel Fleetpath\r\n");
    window->selectTab(ui::frmMain::EditUrls);
    EXPECT_EQ(listedRows(), 4);
    EXPECT_FALSE(cmdSave()->isEnabled());
}

// Row 1 is first answered No, which leaves file and Save untouched; the question quotes the
// address with the question mark inside the quotes. A second pass answers Yes.
TEST_F(EditingTest, DeleteAsksByAddressAndRewritesTheFile) {
    selectRow(1);
    {
        ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
        window->cmdDelete_Click();
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblQuestion")),
                  QStringLiteral("You sure you want to delete \"192.0.2.10?\""));
    }
    EXPECT_EQ(hosts(), kThreeSites);
    EXPECT_FALSE(cmdSave()->isEnabled());

    selectRow(1);
    {
        ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
        window->cmdDelete_Click();
        ASSERT_TRUE(answers.finished());
    }
    // Only row 1 is gone; the rewrite enables Save and lowers both the list and the store's count
    // to 2.
    EXPECT_EQ(hosts(), "127.0.0.1 localhost\r\n192.0.2.11\tb.example\t#B - Ombrel Fleetpath\r\n");
    EXPECT_TRUE(readOnly());
    EXPECT_TRUE(cmdSave()->isEnabled());
    EXPECT_EQ(listedRows(), 2);
    EXPECT_EQ(window->store().ListedSites(), 2);
}

// With no ModalAnswers in scope, any question opened here would never be answered.
TEST_F(EditingTest, DeleteWithoutASelectionAsksNothing) {
    listView()->selectionModel()->clear();
    window->cmdDelete_Click(); // a question here would block the test
    EXPECT_EQ(hosts(), kThreeSites);
}

TEST_F(EditingTest, DeletingTheLastRowKeepsTheTotalUntilTheNextTab) {
    writeHosts("192.0.2.10\ta.example\t#A - Ombrel Fleetpath\r\n");
    window->selectTab(ui::frmMain::EditUrls);
    // The total is set by hand to 7, so the caption can be told apart from the listed count, which
    // falls to 0.
    window->store().setTotalSites(7);
    selectRow(0);
    ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
    window->cmdDelete_Click();
    // Deleting the only line leaves a file with no bytes at all, not a bare line break.
    EXPECT_EQ(hosts(), "");
    EXPECT_TRUE(readOnly());
    EXPECT_EQ(window->store().ListedSites(), 0);
    EXPECT_EQ(caption("lblTotalSites"), QStringLiteral("7 Total Sites"));
}

// Clear keeps only the localhost line; both total captions then read 1, and the stored question
// answer is reset to empty.
TEST_F(EditingTest, ClearKeepsOnlyTheMachinesOwnNameLines) {
    {
        ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
        window->cmdClear_Click();
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblQuestion")),
                  QStringLiteral("Are you sure you want to clear the entire list?"));
    }
    EXPECT_EQ(hosts(), "127.0.0.1 localhost\r\n");
    EXPECT_TRUE(readOnly());
    EXPECT_EQ(listedRows(), 1);
    EXPECT_EQ(caption("lblTotalSites"), QStringLiteral("1 Total Sites"));
    EXPECT_EQ(caption("lblTotalSites2"), QStringLiteral("1 Total Sites"));
    EXPECT_EQ(ui::QuestionAnswer(), QString());
}

TEST_F(EditingTest, ClearAnsweredNoKeepsEverything) {
    ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
    window->cmdClear_Click();
    EXPECT_EQ(hosts(), kThreeSites);
    EXPECT_EQ(ui::QuestionAnswer(), QString());
}

TEST_F(EditingTest, SaveWritesTheRowsAsShown) {
    // Row 2, column 2 is renamed, so Save must write "#edited - …" for b.example and leave the
    // other lines byte for byte.
    listView()->model()->setData(listView()->model()->index(2, 2), QStringLiteral("edited"));
    ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
    window->cmdSave_Click();
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")),
              QStringLiteral("Changes have been saved."));
    EXPECT_EQ(hosts(), "127.0.0.1 localhost\r\n"
                       "192.0.2.10\ta.example\t#A - Ombrel Fleetpath\r\n"
                       "192.0.2.11\tb.example\t#edited - Ombrel Fleetpath\r\n");
}

TEST_F(EditingTest, SaveThatFailsIsNotAnnouncedAsSaved) {
    // The file is removed and a directory takes a name in the windows folder, so the write fails;
    // the failure must reach the error log under "frmMain Save_Urls" and no notice may open.
    QFile::remove(hostsPath());
    QDir(sandbox.windows()).mkdir(QStringLiteral("Hosts"));
    window->cmdSave_Click(); // a "Changes have been saved." box would block here
    EXPECT_TRUE(lastErrorText().contains(QStringLiteral("frmMain Save_Urls")));
}

TEST_F(EditingTest, ListOfAHundredAndFiftyThousandSitesFillsTheView) {
    // 150000 rows must all reach the model and the store; choosing another tab then puts the count
    // in lblTotalSites.
    writeHosts(test::largeHostsFile(150000, test::LargeHosts::Mixed));
    window->selectTab(ui::frmMain::EditUrls);
    EXPECT_EQ(listView()->model()->rowCount(), 150000);
    EXPECT_EQ(window->store().ListedSites(), 150000);
    window->selectTab(ui::frmMain::SingleUrl);
    EXPECT_EQ(caption("lblTotalSites"), QStringLiteral("150000 Total Sites"));
}

// A rewrite from the list never drops lines it has not seen: when the file changed since the
// list was filled, the list is refilled and the user told, and nothing is written.
TEST_F(EditingTest, FileChangedSinceTheListWasFilledIsReloadedNotOverwritten) {
    // Four lines, so a reload is visible as a fourth row.
    const QByteArray changed = kThreeSites + "192.0.2.12\tnew.example\t#New - Ombrel Fleetpath\r\n";
    struct Case {
        const char* what;
        bool changeBefore; // another program wrote before the press
        bool deleting;     // Delete (answered Yes) or Save
    };
    // "delete after a change" queues only the frmDone answer, so the change must be caught before
    // the question is asked. "change while the question is open" writes the file from inside the
    // question and answers Yes, so the check must run again after the answer.
    const Case cases[] = {
        {"delete after a change", true, true},
        {"change while the question is open", false, true},
        {"save after a change", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeHosts(kThreeSites);
        window->selectTab(ui::frmMain::EditUrls);
        if (c.changeBefore)
            writeHosts(changed);
        selectRow(1);
        ModalAnswers answers;
        if (c.deleting && !c.changeBefore)
            answers.then(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"))
                .inspecting([&](QWidget*) { writeHosts(changed); });
        answers.then(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        if (c.deleting)
            window->cmdDelete_Click();
        else
            window->cmdSave_Click();
        ASSERT_TRUE(answers.finished());
        // last() is used because the second case sees the question before the notice.
        EXPECT_EQ(answers.seen().last().text(QStringLiteral("lblDone")), kReloaded);
        EXPECT_EQ(hosts(), changed);
        EXPECT_EQ(listedRows(), 4);
        EXPECT_EQ(window->store().ListedSites(), 4);
    }
}

// What counts as a change of the file since the list was filled: other bytes, whatever their
// size or the file that holds them. The same bytes are no change, under new times or in a
// new file, and "Save List" goes ahead.
TEST_F(EditingTest, OnlyOtherBytesCountAsAChangeOfTheFile) {
    // Swapping one digit keeps the length, so only a comparison of bytes can tell this file from
    // the first.
    QByteArray sameSize = kThreeSites;
    sameSize.replace("192.0.2.11", "192.0.2.12");
    const QString path = hostsPath();
    // Writes a sibling file and renames it over the path, giving a different file with the chosen
    // bytes.
    const auto replaceBy = [&](const QByteArray& content) {
        const QString other = path + QStringLiteral(".new");
        SandboxRoot::write(other, content);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(other, path));
    };
    const auto touch = [&] {
        // Leaves the access time (UTIME_OMIT) and moves the modification time 60 seconds ahead, so
        // only the times change.
        const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), later, 0), 0);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        QByteArray content; // the file after the change
        bool changed;
        std::int32_t rows; // in the list afterwards
    };
    // Only "other size" adds a line, so it alone reloads to 4 rows. The unchanged cases save
    // normally and leave the file as it was.
    const Case cases[] = {
        {"other size", [&] { writeHosts(kThreeSites + "10.0.0.1 x\r\n"); },
         kThreeSites + "10.0.0.1 x\r\n", true, 4},
        {"same size, other bytes", [&] { writeHosts(sameSize); }, sameSize, true, 3},
        {"same bytes, new times",
         [&] {
             writeHosts(kThreeSites);
             touch();
         },
         kThreeSites, false, 3},
        {"replaced by a file of the same bytes", [&] { replaceBy(kThreeSites); }, kThreeSites,
         false, 3},
        {"replaced by a file of the same size", [&] { replaceBy(sameSize); }, sameSize, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeHosts(kThreeSites);
        window->selectTab(ui::frmMain::EditUrls);
        c.change();
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        window->cmdSave_Click();
        ASSERT_TRUE(answers.finished());
        EXPECT_EQ(answers.seen().last().text(QStringLiteral("lblDone")),
                  c.changed ? kReloaded : QStringLiteral("Changes have been saved."));
        EXPECT_EQ(hosts(), c.content);
        EXPECT_EQ(listedRows(), c.rows);
    }
}

// The lines that give the machine its own names stay: "Delete Site" does not delete them and
// "Save List" does not write an edit of them (nor does a deletion, which writes the list).
// The program says so and writes nothing.
TEST_F(EditingTest, TheMachinesOwnNameLinesAreNeitherDeletedNorChanged) {
    struct Case {
        const char* what;
        bool editLocalhost;
        // Row 0 is the localhost line; row 2 is an ordinary site deleted after localhost was
        // edited.
        int deleteRow; // -1: "Save List"
    };
    const Case cases[] = {
        {"deleting 127.0.0.1 localhost", false, 0},
        {"saving an edit of it", true, -1},
        {"deleting another row after an edit of it", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeHosts(kThreeSites);
        window->selectTab(ui::frmMain::EditUrls);
        if (c.editLocalhost)
            listView()->model()->setData(listView()->model()->index(0, 2), QStringLiteral("mine"));
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        if (c.deleteRow >= 0) {
            selectRow(c.deleteRow);
            // The refusal comes before any question; since only frmDone is answered, a question
            // would leave the answers unfinished.
            window->cmdDelete_Click(); // no question: a question would fail here
        } else {
            window->cmdSave_Click();
        }
        ASSERT_TRUE(answers.finished());
        // Exactly one dialog, the refusal notice, and the file and list stay at three lines.
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen().at(0).text(QStringLiteral("lblDone")), kSystemLines);
        EXPECT_EQ(hosts(), kThreeSites);
        EXPECT_EQ(listedRows(), 3);
    }
}

// Choosing the tab again shows the file: a list that shows it as it stands stays as it is, with
// its selection; an edited list, or a changed file, is filled again.
TEST_F(EditingTest, ChoosingTheTabAgainKeepsAListThatShowsTheFile) {
    struct Case {
        const char* what;
        bool edit;
        bool changeFile;
        bool filledAgain;
    };
    const Case cases[] = {
        {"nothing changed", false, false, false},
        {"an edit in the list", true, false, true},
        {"another program changed the file", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeHosts(kThreeSites);
        window->selectTab(ui::frmMain::EditUrls);
        selectRow(2);
        if (c.edit)
            listView()->model()->setData(listView()->model()->index(1, 2), QStringLiteral("x"));
        if (c.changeFile)
            writeHosts(QByteArray(kThreeSites).replace("#A", "#Z"));
        // A modelReset during the tab switch is what marks the list as filled again.
        QSignalSpy resets(listView()->model(), &QAbstractItemModel::modelReset);
        window->selectTab(ui::frmMain::SingleUrl);
        window->selectTab(ui::frmMain::EditUrls);
        EXPECT_EQ(!resets.isEmpty(), c.filledAgain);
        // Row 1's name reads "Z" only when the file changed; the edit "x" is discarded by the
        // refill, so it reads "A" again.
        EXPECT_EQ(listView()->model()->data(listView()->model()->index(1, 2)).toString(),
                  c.changeFile ? QStringLiteral("Z") : QStringLiteral("A"));
        // A refill drops the current row to -1; an untouched list keeps row 2 current.
        EXPECT_EQ(listView()->currentIndex().row(), c.filledAgain ? -1 : 2);
        EXPECT_EQ(window->store().ListedSites(), 3);
    }
}

// The user opens the list while an addition waits: the list shows the file from before the
// new entry. A delete afterwards must keep the new entry.
TEST_F(EditingTest, SiteAddedWhileTheListWasOpenSurvivesADelete) {
    // The test network resolves site.example to 192.0.2.7.
    network.addresses.insert(QStringLiteral("site.example"), {192, 0, 2, 7});
    window->selectTab(ui::frmMain::SingleUrl);
    txtURL()->setText(QStringLiteral("site.example"));
    // Queued for the event loop, so the Edit tab is chosen while the addition is still under way,
    // before the new line is in the file.
    QTimer::singleShot(0, [&] { window->selectTab(ui::frmMain::EditUrls); });
    {
        ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmDone"));
        window->cmdSingleOK_Click();
        ASSERT_TRUE(answers.finished());
    }
    EXPECT_EQ(listedRows(), 4) << "the list in view is refilled after the addition";
    selectRow(1);
    {
        ModalAnswers answers(QStringLiteral("cmdYes"), QStringLiteral("frmQuestion"));
        window->cmdDelete_Click();
        ASSERT_TRUE(answers.finished());
    }
    // The added site is appended after the surviving lines with the name "Un-named"; the delete
    // must not drop it.
    EXPECT_EQ(hosts(), "127.0.0.1 localhost\r\n"
                       "192.0.2.11\tb.example\t#B - Ombrel Fleetpath\r\n"
                       "192.0.2.7\tsite.example\t#Un-named - Ombrel Fleetpath\r\n");
}

// Keys typed into a cell editor belong to it: Backspace and Delete edit the text, Enter
// commits, Escape cancels; none of them asks to delete the row.
TEST_F(EditingTest, KeysInACellEditorEditTheCell) {
    struct Case {
        const char* what;
        Qt::Key finish;
        QString shown;
        bool saveEnabled;
    };
    const Case cases[] = {
        {"Enter commits", Qt::Key_Return, QStringLiteral("Ax"), true},
        {"Escape cancels", Qt::Key_Escape, QStringLiteral("A"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new window, so the enabled state of Save reflects this case alone.
        show(); // a fresh window: "Save List" starts disabled
        window->selectTab(ui::frmMain::EditUrls);
        const QModelIndex cell = listView()->model()->index(1, 2);
        listView()->setFocus();
        listView()->setCurrentIndex(cell);
        listView()->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(listView()->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        editor->setCursorPosition(1);
        // Starting from "A" with the cursor after it: Backspace gives "", typing gives "Ax",
        // Delete at position 1 gives "A", and X gives "Ax" again.
        QTest::keyClick(editor, Qt::Key_Backspace); // a question here fails the test at once
        QTest::keyClicks(editor, QStringLiteral("Ax"));
        editor->setCursorPosition(1);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_X);
        EXPECT_EQ(editor->text(), QStringLiteral("Ax"));
        QTest::keyClick(editor, c.finish);
        // Lets the commit or cancel reach the model before it is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(listView()->model()->data(cell).toString(), c.shown);
        EXPECT_EQ(cmdSave()->isEnabled(), c.saveEnabled);
        // Even after Enter, the file keeps its three lines until Save List is pressed.
        EXPECT_EQ(hosts(), kThreeSites) << "an edit is written by Save List only";
    }
}

// A screen reader selects through the table interface: that row is the one deleted.
TEST_F(EditingTest, RowSelectedThroughAccessibilityIsTheOneDeleted) {
    selectRow(0);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(listView());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    ASSERT_TRUE(list->tableInterface()->selectRow(2));
    ModalAnswers answers(QStringLiteral("cmdNo"), QStringLiteral("frmQuestion"));
    window->cmdDelete_Click();
    ASSERT_TRUE(answers.finished());
    EXPECT_EQ(answers.seen().value(0).text(QStringLiteral("lblQuestion")),
              QStringLiteral("You sure you want to delete \"192.0.2.11?\""));
}

} // namespace
} // namespace fp::test
