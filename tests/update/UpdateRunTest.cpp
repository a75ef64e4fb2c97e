/*
 * Drives UpdateRun against a local TestServer whose address is stored in the emulated registry,
 * recording each call UpdateRun makes on a FakeUpdateView and the values it leaves in
 * UpdateFields. check reads the version reply and, for a newer version, shows the news with the
 * downloads offered; otherwise it tells the user the version is current. downloadPatch and
 * downloadFull store files in the program folder through a temporary path, so a failed download
 * leaves any older file whole. A failed check is only shown to the user, while each failed
 * download also files one error report.
 */
#include "update/FakeUpdateView.h"
#include "update/TestServer.h"

#include "modules/ModRegistry.h"
#include "platform/Paths.h"
#include "support/ProgramFixture.h"
#include "update/Download.h"
#include "update/UpdateRun.h"
#include "update/UpdateServer.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace fp;
using update::UpdateRun;

namespace {

// Turns a list of literals into the QStringList form that FakeUpdateView records.
QStringList calls(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

// Writes the server address as a string value under HKEY_LOCAL_MACHINE through ModRegistry, where
// updateServer reads it; an empty address makes updateServer fall back to its built-in default.
void setServer(const QString& address) {
    ModRegistry::RegistrySetKeyValue(
        platform::HKEY_LOCAL_MACHINE, QLatin1String(update::kServerKey),
        QLatin1String(update::kServerValue), address, platform::REG_SZ);
}

class UpdateRunTest : public test::ProgramFixture {
protected:
    // run is built from references to inet, view and fields, which the member order constructs
    // before it; moving run above them would hand it objects that do not exist yet.
    UpdateRunTest() : inet(platform::makeTransfer()), run(*inet, view, fields) {
        // Ordinary tests use a timeout of 3000; those that make the server hang lower it to 150 so
        // they end quickly.
        inet->setTimeout(3000);
        setServer(server.base());
    }

    QString programFile(const char* name) const {
        return platform::joinPath(platform::programFolder(), QLatin1String(name));
    }

    test::TestServer server;
    std::unique_ptr<platform::ITransfer> inet;
    test::FakeUpdateView view;
    update::UpdateFields fields;
    UpdateRun run;
};

// A newer version ends with the downloads on and the check left off. A current version shows an
// info message and then resets the tab. A failure resets the tab and then reports "done".
const QStringList kNewerCalls =
    calls({"initLights", "check off", "busy", "news", "downloads on", "idle"});
const QStringList kCurrentCalls =
    calls({"initLights", "check off", "busy", "info", "idle", "initLights", "check on"});
const QStringList kFailedCalls =
    calls({"initLights", "check off", "busy", "idle", "check on", "done", "initLights"});

// 3.0.1 is newer than the own 3.0.0. The reply from patchavail.yes ends up in ServerReply, which
// later decides whether downloadPatch fetches anything.
TEST_F(UpdateRunTest, ANewerVersionShowsTheNewsAndOffersTheDownloads) {
    server.put("/fleetpath/update/fpt.ver", "3.0.1");
    server.put("/fleetpath/update/news.rtf", "{\\rtf1 News}");
    server.put("/fleetpath/update/patchavail.yes", "yes");
    run.check();
    EXPECT_EQ(view.calls, kNewerCalls);
    EXPECT_EQ(view.newsCaption,
              QStringLiteral("You can update from version 3.0.0 to version 3.0.1"));
    EXPECT_EQ(view.newsText, QByteArray("{\\rtf1 News}"));
    EXPECT_EQ(fields.ServerReply, QStringLiteral("yes"));
    EXPECT_FALSE(fields.FullDownload);
}

struct ReplyCase {
    const char* reply; // nullptr: the file is missing and the server sends its error page
    // Whether the reply must count as newer than 3.0.0.
    bool newer;
};

class UpdateReplies : public UpdateRunTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(UpdateReplies, DecideBetweenNewsAndCurrent) {
    const ReplyCase c = GetParam();
    // A nullptr leaves fpt.ver unset, so the server answers with its missing-file page.
    if (c.reply)
        server.put("/fleetpath/update/fpt.ver", c.reply);
    server.put("/fleetpath/update/news.rtf", "news");
    run.check();
    if (c.newer) {
        EXPECT_EQ(view.calls, kNewerCalls);
        // No flag file on the server: its error page is kept for the patch download.
        EXPECT_TRUE(fields.ServerReply.contains(QLatin1String("File Not Found")));
    } else {
        EXPECT_EQ(view.calls, kCurrentCalls);
        EXPECT_EQ(view.told, QStringList{QStringLiteral(
                                 "You have the most current version.\r\rThank you for using "
                                 "Fleetpath.")});
        // For a current version ServerReply keeps the version reply itself, since no flag file is
        // read.
        EXPECT_EQ(fields.ServerReply, QString::fromUtf8(c.reply));
    }
}

// Replies are compared by characters. "3.0.0\r\n" is newer because its line break is kept and
// makes it longer, "10.0.0" is older because '1' sorts before '3', and an empty reply is older as
// a prefix.
INSTANTIATE_TEST_SUITE_P(Versions, UpdateReplies,
                         ::testing::Values(ReplyCase{"3.1", true}, ReplyCase{"4", true},
                                           ReplyCase{"3.0.0\r\n", true}, ReplyCase{nullptr, true},
                                           ReplyCase{"3.0.0", false}, ReplyCase{"10.0.0", false},
                                           ReplyCase{"", false}));

// Port 1 on the loopback address refuses the connection; the check shows the manual-download
// message but files no error report.
TEST_F(UpdateRunTest, AnUnreachableServerEndsInTheFailureMessage) {
    setServer(QStringLiteral("http://127.0.0.1:1"));
    run.check();
    EXPECT_EQ(view.calls, kFailedCalls);
    EXPECT_EQ(view.told, QStringList{QStringLiteral(
                             "Update failed. You can download the newest version of Ombrel "
                             "Fleetpath XP manually at: https://www.ombrel.com.")});
    EXPECT_EQ(errorReports(), 0);
}

TEST_F(UpdateRunTest, AServerThatNeverAnswersTimesOutIntoTheFailureMessage) {
    // The server takes the request for fpt.ver but never answers, so only the timeout ends the
    // check.
    server.hang("/fleetpath/update/fpt.ver");
    inet->setTimeout(150);
    run.check();
    EXPECT_EQ(view.calls, kFailedCalls);
}

TEST_F(UpdateRunTest, AHugeVersionReplyIsCutShortInTheCaption) {
    // As long as a version reply may be.
    server.put("/fleetpath/update/fpt.ver", std::string(update::kTextLimits.maxBytes, '9'));
    run.check();
    EXPECT_EQ(view.calls, kNewerCalls);
    EXPECT_TRUE(view.newsCaption.startsWith(
        QStringLiteral("You can update from version 3.0.0 to version 999")));
    EXPECT_LT(view.newsCaption.size(), 300);
}

TEST_F(UpdateRunTest, RepliesLargerThanAllowedEndInTheFailureMessage) {
    // Each path gets a fresh server, with fpt.ver put as 3.0.1 so that in the news.rtf case the
    // check gets past the version.
    for (const char* path : {"/fleetpath/update/fpt.ver", "/fleetpath/update/news.rtf"}) {
        SCOPED_TRACE(path);
        test::TestServer huge;
        setServer(huge.base());
        view.calls.clear();
        huge.put("/fleetpath/update/fpt.ver", "3.0.1");
        // The declared length, 1 << 32 = 4,294,967,296 bytes, does not fit in 32 bits; only 65536
        // bytes are sent.
        huge.breakOff(path, std::size_t(1) << 32, 65536);
        run.check();
        EXPECT_EQ(view.calls, kFailedCalls);
        EXPECT_EQ(errorReports(), 0);
    }
}

TEST_F(UpdateRunTest, TheServerComesFromTheRegistryOrIsTheVendors) {
    // Trailing slashes are stripped from the stored address before paths are joined to it.
    setServer(QStringLiteral("http://updates.example:8080//"));
    EXPECT_EQ(update::updateServer(), QStringLiteral("http://updates.example:8080"));
    EXPECT_EQ(update::serverAddress(update::kVersionPath),
              QStringLiteral("http://updates.example:8080/fleetpath/update/fpt.ver"));
    setServer(QString());
    EXPECT_EQ(update::updateServer(), QStringLiteral("https://www.ombrel.com"));
}

TEST_F(UpdateRunTest, NoPatchOnTheServerFetchesNothing) {
    // An error page in ServerReply means there is no patch, so downloadPatch tells the user and
    // sends no request, as the unchanged request count shows.
    fields.ServerReply = QStringLiteral("<h1>File Not Found</h1>");
    const int before = server.requests();
    run.downloadPatch();
    EXPECT_EQ(view.calls, calls({"info", "idle", "initLights", "check on"}));
    EXPECT_EQ(view.told.value(0),
              QStringLiteral("There is no upgrade patch available for the new version. Please "
                             "download the full program from our website."));
    EXPECT_EQ(server.requests(), before);
}

// Seeded with 42, so every run yields the same bytes. Only size / 4 whole 32-bit words are filled,
// so any bytes past the last whole word stay zero; 5 MiB divides evenly.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Gives server.put a std::string, which keeps any zero bytes in the binary content.
std::string str(const QByteArray& bytes) {
    return bytes.toStdString();
}

TEST_F(UpdateRunTest, APatchIsStoredByteForByteWithItsSignature) {
    // Five MiB of random bytes, so the comparison would catch any byte changed or dropped in
    // transfer.
    const QByteArray patch = randomBytes(5 * 1024 * 1024);
    server.put("/fleetpath/update/fptupdate.exe", str(patch));
    server.put("/fleetpath/update/fptupdate.exe.sig", std::string(64, 's'));
    fields.ServerReply = QStringLiteral("yes");
    run.downloadPatch();
    EXPECT_EQ(test::SandboxRoot::read(programFile("FPTUpdate.exe")), patch);
    EXPECT_EQ(test::SandboxRoot::read(programFile("FPTUpdate.exe.sig")), QByteArray(64, 's'));
    // No .part file remains once the patch is in place.
    EXPECT_FALSE(QFile::exists(programFile("FPTUpdate.exe.part")));
    EXPECT_EQ(view.asked, QStringList{QStringLiteral(
                              "Download complete. Choose YES to update now or NO to update it "
                              "later.")});
    // No: the tab is reset and the patch waits for the next exit.
    EXPECT_EQ(view.calls,
              calls({"downloadStage", "downloads off", "ask", "idle", "initLights", "check on"}));
}

TEST_F(UpdateRunTest, YesClosesTheMainWindowAndTakesNoFurtherStep) {
    server.put("/fleetpath/update/fptupdate.exe", "patch");
    server.put("/fleetpath/update/fptupdate.exe.sig", "sig");
    fields.ServerReply = QStringLiteral("yes");
    // The fake answers yes, after which the main window is closed and no reset follows.
    view.answerYes = true;
    run.downloadPatch();
    EXPECT_EQ(view.calls, calls({"downloadStage", "downloads off", "ask", "close"}));
}

TEST_F(UpdateRunTest, TheFullProgramReplacesAnOlderDownloadCompletely) {
    // Replacing a 100000-byte old setup with the 9-byte "new setup" shows that no tail of the old
    // file survives.
    test::SandboxRoot::write(programFile("FPTSetup.exe"), QByteArray(100000, 'o'));
    server.put("/fleetpath/fptsetup.exe", "new setup");
    run.downloadFull();
    EXPECT_EQ(test::SandboxRoot::read(programFile("FPTSetup.exe")), QByteArray("new setup"));
    EXPECT_EQ(view.told, QStringList{QStringLiteral("Update successfully downloaded to ") +
                                     platform::programFolder() + QLatin1Char('.')});
    EXPECT_TRUE(fields.FullDownload);
    EXPECT_EQ(view.calls,
              calls({"downloadStage", "downloads off", "info", "idle", "initLights", "check on"}));
}

TEST_F(UpdateRunTest, AnErrorPageIsStoredAsTheFullProgram) {
    // Nothing is put on the server, so the error page it returns is stored as FPTSetup.exe and
    // counted as a completed download.
    run.downloadFull();
    EXPECT_TRUE(test::SandboxRoot::read(programFile("FPTSetup.exe")).contains("File Not Found"));
    EXPECT_EQ(view.told.size(), 1);
}

TEST_F(UpdateRunTest, ADownloadThatStopsHalfWayLeavesTheOldFileWhole) {
    test::SandboxRoot::write(programFile("FPTSetup.exe"), "old setup");
    // The server declares 5 MiB and stops after 1 MiB, so the download ends short.
    server.breakOff("/fleetpath/fptsetup.exe", 5 * 1024 * 1024, 1024 * 1024);
    run.downloadFull();
    EXPECT_EQ(test::SandboxRoot::read(programFile("FPTSetup.exe")), QByteArray("old setup"));
    EXPECT_FALSE(
        QFile::exists(update::PendingDownload::temporaryPathFor(programFile("FPTSetup.exe"))));
    // The failure is reported once, naming GetFile, and the user is not told anything.
    EXPECT_EQ(errorReports(), 1);
    EXPECT_TRUE(lastErrorText().contains(QLatin1String("GetFile")))
        << lastErrorText().toStdString();
    EXPECT_TRUE(view.told.isEmpty());
    EXPECT_EQ(view.calls,
              calls({"downloadStage", "downloads off", "idle", "initLights", "check on"}));
}

// A download larger than its file may be is refused as soon as the server declares its length,
// and reported like any failed download: nothing is stored and the old file stays.
TEST_F(UpdateRunTest, DownloadsLargerThanAllowedAreRefusedAndStoreNothing) {
    struct Case {
        const char* path;
        const char* file;
        std::size_t declared;
        bool full;
        const char* detail;
    };
    // Each declared length is one byte over its limit: (64u << 20) + 1 is 67,108,865 for the patch
    // and (256u << 20) + 1 is 268,435,457 for the full program.
    const Case cases[] = {
        {"/fleetpath/update/fptupdate.exe", "FPTUpdate.exe", (64u << 20) + 1, false,
         "larger than the 64 MiB allowed"},
        {"/fleetpath/fptsetup.exe", "FPTSetup.exe", (256u << 20) + 1, true,
         "larger than the 256 MiB allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test::SandboxRoot::write(programFile(c.file), "old");
        server.breakOff(c.path, c.declared, 65536);
        // The signature is available, so in the patch case the refusal comes from the patch's
        // length alone.
        server.put("/fleetpath/update/fptupdate.exe.sig", "sig");
        fields.ServerReply = QStringLiteral("yes");
        // The report count carries over between cases, so each case compares against the count
        // taken just before it.
        const int reports = errorReports();
        c.full ? run.downloadFull() : run.downloadPatch();
        EXPECT_EQ(errorReports(), reports + 1);
        EXPECT_TRUE(lastErrorText().contains(QLatin1String("GetFile")));
        EXPECT_TRUE(lastErrorText().contains(QLatin1String(c.detail)))
            << lastErrorText().toStdString();
        EXPECT_EQ(test::SandboxRoot::read(programFile(c.file)), QByteArray("old"));
        EXPECT_FALSE(QFile::exists(update::PendingDownload::temporaryPathFor(programFile(c.file))));
        EXPECT_TRUE(view.asked.isEmpty());
        EXPECT_EQ(view.calls.last(), QStringLiteral("check on"));
    }
}

TEST_F(UpdateRunTest, APatchWithoutReachableSignatureIsNotStored) {
    server.put("/fleetpath/update/fptupdate.exe", "patch");
    // Without a reachable signature the patch is not kept either, even though the patch itself
    // downloaded.
    server.hang("/fleetpath/update/fptupdate.exe.sig");
    inet->setTimeout(150);
    fields.ServerReply = QStringLiteral("yes");
    run.downloadPatch();
    EXPECT_FALSE(QFile::exists(programFile("FPTUpdate.exe")));
    EXPECT_FALSE(QFile::exists(programFile("FPTUpdate.exe.part")));
    EXPECT_TRUE(view.asked.isEmpty());
    EXPECT_EQ(errorReports(), 1);
}

TEST_F(UpdateRunTest, NoConnectionStoresNothingAndResetsTheTab) {
    setServer(QStringLiteral("http://127.0.0.1:1"));
    run.downloadFull();
    EXPECT_FALSE(QFile::exists(programFile("FPTSetup.exe")));
    EXPECT_EQ(errorReports(), 1);
    EXPECT_EQ(view.calls.last(), QStringLiteral("check on"));
}

} // namespace
