/*
 * Exercises the update hand-off and the updater it writes out, inside the sandboxed program folder
 * that ProgramFixture sets up. HandOffTest covers the main program's side: handOffUpdate writes
 * the embedded updater beside a waiting patch and asks the launcher to start it,
 * removeUpdateLeftovers clears stale update files, and takeUpdaterMessage returns the updater's
 * note once. UpdaterTest then runs the written-out updater as a real process, passing the public
 * key and an optional root through environment variables. A marker file written by the signed
 * shell-script patch shows whether it ran. Each refusal case expects no marker and a message
 * starting "The update was not installed: ".
 */
#include "update/UpdateFiles.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Signature.h"
#include "support/ProgramFixture.h"
#include "support/RecordingLauncher.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace fp;

namespace {

// Builds a path inside the fixture's program folder, so each test's files land in its own sandbox.
QString programFile(const char* name) {
    return platform::joinPath(platform::programFolder(), QLatin1String(name));
}

// Reads the updater embedded under kUpdaterResource; if the resource cannot be opened the result
// is an empty array, so the equality check against the written file fails instead of crashing.
QByteArray updaterResource() {
    QFile resource(QLatin1String(update::kUpdaterResource));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

class HandOffTest : public test::ProgramFixture {
protected:
    // Collects the launches requested during a test; each entry is a list of strings that the
    // tests read by index.
    test::RecordingLauncher launcher;
};

TEST_F(HandOffTest, WithoutAPatchNothingIsWrittenOrStarted) {
    EXPECT_FALSE(update::handOffUpdate({}));
    EXPECT_FALSE(QFile::exists(programFile("Update.exe")));
    EXPECT_TRUE(launcher.launches.isEmpty());
}

TEST_F(HandOffTest, AWaitingPatchStartsTheUpdaterWrittenOutBesideIt) {
    // The patch is found whatever the case of its name.
    test::SandboxRoot::write(programFile("FPTUpdate.exe"), "patch");
    // A stale million-byte Update.exe shows that the hand-off replaces the file as a whole: if any
    // old bytes were left at the end, the equality with the resource below would fail.
    test::SandboxRoot::write(programFile("Update.exe"), QByteArray(1000000, 'o'));
    EXPECT_TRUE(update::handOffUpdate({}));
    const QByteArray updater = test::SandboxRoot::read(programFile("Update.exe"));
    EXPECT_GT(updater.size(), 1000);
    // The literal is split so that the hex escape ends after 7f; written as one string, the hex
    // digits in "E" would be read as part of the escape.
    EXPECT_TRUE(updater.startsWith("\x7f"
                                   "ELF"));
    EXPECT_EQ(updater, updaterResource());
    EXPECT_TRUE(QFileInfo(programFile("Update.exe")).isExecutable());
    ASSERT_EQ(launcher.launches.size(), 1);
    // QList::value gives an empty string past the end of the list, so the two checks that follow
    // pass when the launch carries nothing after the updater's path.
    EXPECT_EQ(launcher.launches[0].value(1), programFile("Update.exe"));
    EXPECT_EQ(launcher.launches[0].value(2), QString());
    EXPECT_EQ(launcher.launches[0].value(3), QString());
}

// Leftovers are matched regardless of case, as "fptupdate.EXE" shows. They include signatures,
// partial downloads and "verified" copies with any suffix, while a finished full download and the
// updater's unread message stay.
TEST_F(HandOffTest, StartUpCleanUpRemovesTheLeftoversOnly) {
    for (const char* name :
         {"fptupdate.EXE", "fptupdate.EXE.sig", "Update.exe", "FPTUpdate.exe.part",
          "FPTSetup.exe.part", "FPTUpdate.verified.a1B2c3"})
        test::SandboxRoot::write(programFile(name), "leftover");
    test::SandboxRoot::write(programFile("FPTSetup.exe"), "setup");
    test::SandboxRoot::write(programFile("Update.msg"), "message");
    update::removeUpdateLeftovers();
    // The expected list is in alphabetical order, so this comparison relies on the order
    // files::list returns.
    EXPECT_EQ(platform::files::list(platform::programFolder()),
              (QStringList{QStringLiteral("FPTSetup.exe"), QStringLiteral("Update.msg")}));
    update::removeUpdateLeftovers(); // nothing left to remove is no failure
}

// With no message file the result is an empty string. A present file yields its text without the
// trailing newline and is consumed, so a second read is empty again.
TEST_F(HandOffTest, TheUpdatersMessageIsShownOnce) {
    EXPECT_EQ(update::takeUpdaterMessage(), QString());
    test::SandboxRoot::write(programFile("Update.msg"), "The update was not installed.\n");
    EXPECT_EQ(update::takeUpdaterMessage(), QStringLiteral("The update was not installed."));
    EXPECT_EQ(update::takeUpdaterMessage(), QString());
}

// The updater itself, written out by the hand-off and run as the main program would leave
// it: beside a patch that writes a marker file when it runs.
class UpdaterTest : public test::ProgramFixture {
protected:
    // Each updater test starts with the hand-off having written Update.exe beside the patch, and
    // with a freshly generated key pair, so no signature carries over between tests.
    UpdaterTest() : keys(platform::signature::generateKeyPair()) {
        // The recorder is alive during the hand-off, as in HandOffTest, so the launch the hand-off
        // requests is recorded; the updater is actually run later by runUpdater with the test's
        // environment.
        test::RecordingLauncher launcher;
        test::SandboxRoot::write(programFile("FPTUpdate.exe"), patch);
        update::handOffUpdate({});
    }

    // This is where the patch writes when the root variable is not overridden.
    QString marker() const { return sandbox.path() + QStringLiteral("/marker"); }

    // Runs the updater with the given key (and sandbox, when one is given in place of the
    // test's); true when it ended by itself.
    bool runUpdater(const QByteArray& publicKey, const QString& root = {}) {
        QProcess updater;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The root is overridden only when a second argument is given; otherwise the updater
        // inherits the fixture's environment.
        if (!root.isEmpty())
            environment.insert(QStringLiteral("FLEETPATH_ROOT"), root);
        // The key is passed base64-encoded; an empty key, as in the NoKey case, becomes an empty
        // value rather than a missing variable.
        environment.insert(QStringLiteral("FLEETPATH_UPDATE_KEY"),
                           QString::fromLatin1(publicKey.toBase64()));
        environment.insert(QStringLiteral("FLEETPATH_UPDATE_PARENT_PID"), QStringLiteral("0"));
        updater.setProcessEnvironment(environment);
        updater.start(programFile("Update.exe"), {});
        // A run that has not ended within 20000 ms returns false, which every caller turns into a
        // failed ASSERT.
        return updater.waitForFinished(20000);
    }

    // Signs whatever bytes are passed rather than the file on disk, so a case can pair a signature
    // with content other than the patch.
    void sign(const QByteArray& bytes) {
        test::SandboxRoot::write(programFile("FPTUpdate.exe.sig"),
                                 platform::signature::signDetached(bytes, keys.secretKey));
    }

    // The patch is a shell script that writes "ran" plus a newline into a marker file under the
    // root variable; the tests read that file back as proof that it ran.
    const QByteArray patch = "#!/bin/sh\necho ran > \"$FLEETPATH_ROOT/marker\"\n";
    platform::signature::KeyPair keys;
};

TEST_F(UpdaterTest, RunsAPatchWhoseSignatureVerifies) {
    sign(patch);
    ASSERT_TRUE(runUpdater(keys.publicKey));
    EXPECT_EQ(test::SandboxRoot::read(marker()), QByteArray("ran\n"));
    EXPECT_FALSE(QFile::exists(programFile("Update.msg")));
}

// The key a sandbox may give stands in for the vendor's only in a sandbox its user may take:
// not in a folder that others can write, where anyone could have put the patch's marker too.
TEST_F(UpdaterTest, AKeyGivenInASandboxOthersCanWriteIsNotTaken) {
    sign(patch);
    const QString shared = sandbox.path() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    // Mode 0777 lets every user write the shared root, so the updater must ignore the key given
    // there, and the correctly signed patch does not run.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    ASSERT_TRUE(runUpdater(keys.publicKey, shared));
    EXPECT_FALSE(QFile::exists(shared + QStringLiteral("/marker")));
    EXPECT_TRUE(test::SandboxRoot::read(programFile("Update.msg"))
                    .startsWith("The update was not installed: "));
}

// Each value is one way for the signature check to fail; the parameterised test below expects
// every one of them to end the same way.
enum class Fault {
    TamperedPatch,
    WrongKey,
    NoSignature,
    EmptySignature,
    ShortSignature,
    OtherBytes,
    NoKey
};

class UpdaterRefuses : public UpdaterTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(UpdaterRefuses, NeverRunsAnUncheckedPatch) {
    QByteArray key = keys.publicKey;
    switch (GetParam()) {
    case Fault::TamperedPatch:
        sign(patch);
        // The signature still covers the original script, but the file now has one more line.
        test::SandboxRoot::write(programFile("FPTUpdate.exe"), patch + "\necho evil\n");
        break;
    case Fault::WrongKey:
        sign(patch);
        // A freshly generated public key, unrelated to the secret key that signed the patch.
        key = platform::signature::generateKeyPair().publicKey;
        break;
    case Fault::NoSignature:
        break;
    case Fault::EmptySignature:
        test::SandboxRoot::write(programFile("FPTUpdate.exe.sig"), "");
        break;
    case Fault::ShortSignature:
        sign(patch);
        // The signature is kept but cut to its first 63 bytes.
        test::SandboxRoot::write(
            programFile("FPTUpdate.exe.sig"),
            test::SandboxRoot::read(programFile("FPTUpdate.exe.sig")).left(63));
        break;
    case Fault::OtherBytes:
        sign("other bytes");
        break;
    case Fault::NoKey:
        sign(patch);
        // The key variable is still set, but to an empty value.
        key.clear();
        break;
    }
    // Every refusal ends with the updater exiting by itself, having deleted both the patch and its
    // signature and left a message for the main program.
    ASSERT_TRUE(runUpdater(key));
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_FALSE(QFile::exists(programFile("FPTUpdate.exe")));
    EXPECT_FALSE(QFile::exists(programFile("FPTUpdate.exe.sig")));
    const QString message = update::takeUpdaterMessage();
    EXPECT_TRUE(message.startsWith(QLatin1String("The update was not installed: ")))
        << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, UpdaterRefuses,
                         ::testing::Values(Fault::TamperedPatch, Fault::WrongKey,
                                           Fault::NoSignature, Fault::EmptySignature,
                                           Fault::ShortSignature, Fault::OtherBytes, Fault::NoKey));

// With neither a patch nor a signature present, the updater exits without running anything and
// without writing a message.
TEST_F(UpdaterTest, WithoutAPatchTheUpdaterDoesNothing) {
    QFile::remove(programFile("FPTUpdate.exe"));
    ASSERT_TRUE(runUpdater(keys.publicKey));
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_FALSE(QFile::exists(programFile("Update.msg")));
}

// A release signed with the signing tool verifies with the key it prints, as the updater
// checks it; the same file changed by one byte does not.
TEST_F(UpdaterTest, TheSigningToolMakesSignaturesTheUpdaterAccepts) {
    // The tool's path comes from a macro set at build time.
    const QString tool = QStringLiteral(FLEETPATH_SIGN_TOOL);
    const QString secret = sandbox.path() + QStringLiteral("/secret.key");
    const QString release = sandbox.path() + QStringLiteral("/release.exe");
    test::SandboxRoot::write(release, patch);
    QProcess keygen;
    // keygen writes the secret key to the named file and prints the base64 public key on standard
    // output; trimmed drops the line break before decoding.
    keygen.start(tool, {QStringLiteral("keygen"), secret});
    ASSERT_TRUE(keygen.waitForFinished(20000));
    const QByteArray publicKey = QByteArray::fromBase64(keygen.readAllStandardOutput().trimmed());
    EXPECT_FALSE(QFileInfo(secret).permissions() & QFileDevice::ReadOther);
    QProcess signer;
    // sign writes the signature to the release's path with ".sig" appended.
    signer.start(tool, {QStringLiteral("sign"), secret, release});
    ASSERT_TRUE(signer.waitForFinished(20000));
    ASSERT_EQ(signer.exitCode(), 0);
    const QByteArray signature = test::SandboxRoot::read(release + QStringLiteral(".sig"));
    EXPECT_TRUE(platform::signature::verifyDetached(patch, signature, publicKey));
    // Appending a single space is enough to make the same signature fail.
    EXPECT_FALSE(platform::signature::verifyDetached(patch + ' ', signature, publicKey));

    // The release holds the same bytes as the fixture's patch, so its signature is also valid for
    // FPTUpdate.exe.
    test::SandboxRoot::write(programFile("FPTUpdate.exe.sig"), signature);
    ASSERT_TRUE(runUpdater(publicKey));
    EXPECT_EQ(test::SandboxRoot::read(marker()), QByteArray("ran\n"));
}

// The checked bytes run from a copy that nobody else can have changed: made anew in a folder
// only the user can write, run from its descriptor, and gone when the patch has ended.
TEST_F(UpdaterTest, TheCheckedCopyRunsFromItsDescriptorAndLeavesNothingBehind) {
    // The script records "$0", the path the shell was started with, instead of a fixed word.
    const QByteArray recording = "#!/bin/sh\necho \"$0\" > \"$FLEETPATH_ROOT/marker\"\n";
    test::SandboxRoot::write(programFile("FPTUpdate.exe"), recording);
    sign(recording);
    ASSERT_TRUE(runUpdater(keys.publicKey));
    // A path under /dev/fd/ shows that the script was started through an open descriptor, not by a
    // file name in the program folder.
    EXPECT_TRUE(test::SandboxRoot::read(marker()).startsWith("/dev/fd/"))
        << test::SandboxRoot::read(marker()).toStdString();
    // After a successful run the patch and signature remain and nothing is added, so no run folder
    // or copy is left behind.
    EXPECT_EQ(platform::files::list(platform::programFolder()),
              (QStringList{QStringLiteral("FPTUpdate.exe"), QStringLiteral("FPTUpdate.exe.sig"),
                           QStringLiteral("Update.exe")}));
}

// A run folder that others could write (or that is not a folder of the user's own) gives no
// certainty about what would run: the patch is refused and the user told.
TEST_F(UpdaterTest, APatchIsNotRunFromAFolderThatOthersCanWrite) {
    // Update.run is the folder the updater would run from; elsewhere is a private folder outside
    // the program folder, used by the link case.
    const QString runFolder = programFile("Update.run");
    const QString elsewhere = sandbox.path() + QStringLiteral("/elsewhere");
    struct Case {
        const char* what;
        std::function<bool()> make; // false: the case cannot be made here
    };
    const Case cases[] = {
        {"writable by everyone",
         [&] { return QDir().mkpath(runFolder) && ::chmod(qPrintable(runFolder), 0777) == 0; }},
        {"writable by its group",
         [&] { return QDir().mkpath(runFolder) && ::chmod(qPrintable(runFolder), 0770) == 0; }},
        {"a link to a folder of the user's own",
         [&] {
             // elsewhere is itself private to the user, so the only reason for refusal is that
             // Update.run is a link.
             return QDir().mkpath(elsewhere) && ::chmod(qPrintable(elsewhere), 0700) == 0 &&
                    QFile::link(elsewhere, runFolder);
         }},
        {"a file",
         [&] {
             test::SandboxRoot::write(runFolder, "x");
             return true;
         }},
        {"another user's (as root only)",
         [&] {
             // Handing a folder to another user needs root, so when not running as root this case
             // cannot be made and is skipped.
             return ::geteuid() == 0 && QDir().mkpath(runFolder) &&
                    ::chmod(qPrintable(runFolder), 0700) == 0 &&
                    ::chown(qPrintable(runFolder), test::kUnprivilegedId, test::kUnprivilegedId) ==
                        0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The path is removed first as a file, which takes away a link or a plain file left by the
        // previous case, and then as a folder.
        QFile::remove(runFolder);
        QDir(runFolder).removeRecursively();
        QFile::remove(marker());
        // Each refused run deletes the patch and its signature, so both are written again for
        // every case.
        test::SandboxRoot::write(programFile("FPTUpdate.exe"), patch);
        sign(patch);
        // Only the root-only case may fail to be made; any other failure stops the test.
        if (!c.make()) {
            ASSERT_TRUE(std::string_view(c.what).find("root") != std::string_view::npos)
                << "the case could not be made";
            continue;
        }
        ASSERT_TRUE(runUpdater(keys.publicKey));
        EXPECT_FALSE(QFile::exists(marker()));
        EXPECT_FALSE(QFile::exists(programFile("FPTUpdate.exe")));
        const QString message = update::takeUpdaterMessage();
        EXPECT_EQ(message, QStringLiteral("The update was not installed: the folder it would run "
                                          "from, Update.run, is not this user's alone. Please "
                                          "check for updates again."));
    }
    // A folder of the user's own that others may read but not write does.
    QFile::remove(runFolder);
    QDir(runFolder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(runFolder));
    // With 0755, others may read and enter the folder but not write to it.
    ASSERT_EQ(::chmod(qPrintable(runFolder), 0755), 0);
    test::SandboxRoot::write(programFile("FPTUpdate.exe"), patch);
    sign(patch);
    ASSERT_TRUE(runUpdater(keys.publicKey));
    EXPECT_EQ(test::SandboxRoot::read(marker()), QByteArray("ran\n"));
}

} // namespace
