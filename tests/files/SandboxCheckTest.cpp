// Which folders a user may take as the sandbox (FLEETPATH_ROOT): only a folder of their own that
// nobody else can write or replace, for root as for anyone.
#include "platform/Paths.h"
#include "platform/PlainSystem.h"
#include "platform/RuntimeError.h"
#include "support/SandboxRoot.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace fp::test {
namespace {

using platform::plain::SandboxCheck;
using Verdict = SandboxCheck::Verdict;

// Who owns a folder of a case, and who takes it as the sandbox.
enum class Who { Root, User, OtherUser };

// The check reads only owners and modes, so a case needs no process of the user who takes the
// folder. Root makes each case as it is; an ordinary user owns every folder it makes, so there
// the owner's part is the running user's and the taker is someone else whenever the case has
// them differ (root, when the taker is root).
struct Roles {
    uid_t owner;
    uid_t taker;
};

uid_t rootUid(Who who) {
    switch (who) {
    case Who::Root:
        return 0;
    case Who::User:
        return kUnprivilegedId;
    case Who::OtherUser:
        return kUnprivilegedId - 1;
    }
    return 0;
}

Roles rolesFor(Who owner, Who taker) {
    if (::geteuid() == 0)
        return {rootUid(owner), rootUid(taker)};
    const uid_t me = ::geteuid();
    if (owner == taker)
        return {me, me};
    return {me, taker == Who::Root ? 0 : me + 1};
}

void setOwnerAndMode(const QString& path, uid_t owner, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(native.constData(), owner, owner), 0) << native.constData();
    }
    ASSERT_EQ(::chmod(native.constData(), mode), 0) << native.constData();
}

// What FLEETPATH_ROOT names in a case: the folder, a link to it, or a name not yet made.
enum class Named { Folder, Link, Missing, ThroughLink };

struct Case {
    const char* what;
    Who owner; // of the folder
    mode_t mode;
    Who taker;
    Verdict expected;
    Named named = Named::Folder;
    mode_t parentMode = 0700;         // of the folder the case's folder lies in
    std::optional<Who> parentOwner{}; // the taker's by default
    bool rootOnly = false;            // needs a folder of another user's: root alone can make it
};

// Makes the case in `base` and checks it; `named` is what FLEETPATH_ROOT would name.
SandboxCheck check(const Case& c, const QString& base, QString& named) {
    const Roles roles = rolesFor(c.owner, c.taker);
    const uid_t parentOwner =
        ::geteuid() == 0 ? rootUid(c.parentOwner.value_or(c.taker)) : roles.owner;
    const QString parent = base + QStringLiteral("/parent");
    const QString folder = parent + QStringLiteral("/box");
    EXPECT_TRUE(QDir().mkpath(folder));
    named = folder;
    switch (c.named) {
    case Named::Folder:
        break;
    case Named::Link:
        named = parent + QStringLiteral("/link");
        EXPECT_TRUE(QFile::link(folder, named));
        break;
    case Named::Missing:
        named = folder + QStringLiteral("/not-yet");
        break;
    case Named::ThroughLink:
        EXPECT_TRUE(QFile::link(parent, base + QStringLiteral("/way")));
        named = base + QStringLiteral("/way/box");
        break;
    }
    setOwnerAndMode(folder, roles.owner, c.mode);
    setOwnerAndMode(parent, parentOwner, c.parentMode);
    return platform::plain::checkSandbox(QFile::encodeName(named).toStdString(), roles.taker);
}

TEST(SandboxCheckTest, OnlyAFolderOfTheUsersOwnThatNobodyElseCanWriteIsTaken) {
    const Case cases[] = {
        {"the user's own folder, 0700", Who::User, 0700, Who::User, Verdict::Accepted},
        {"the user's own folder, 0755", Who::User, 0755, Who::User, Verdict::Accepted},
        {"another user's folder", Who::OtherUser, 0700, Who::User, Verdict::OwnedByAnother},
        {"root's folder taken by a user", Who::Root, 0755, Who::User, Verdict::OwnedByAnother},
        {"a folder its group can write", Who::User, 0770, Who::User, Verdict::WritableByOthers},
        {"a folder everyone can write, sticky like /tmp", Who::User, 01777, Who::User,
         Verdict::WritableByOthers},
        {"root with a folder of root's that nobody else can write", Who::Root, 0700, Who::Root,
         Verdict::Accepted},
        {"root with a user's folder", Who::User, 0700, Who::Root, Verdict::OwnedByAnother},
        {"root with a folder of root's that others can write", Who::Root, 0775, Who::Root,
         Verdict::WritableByOthers},
        {"a link to the user's own folder", Who::User, 0700, Who::User, Verdict::Link, Named::Link},
        {"the user's own folder reached through a link above it", Who::User, 0700, Who::User,
         Verdict::Accepted, Named::ThroughLink},
        {"a folder not made yet, in the user's own", Who::User, 0700, Who::User, Verdict::Accepted,
         Named::Missing},
        {"a folder not made yet, where everyone may make it", Who::User, 01777, Who::User,
         Verdict::OpenToOthers, Named::Missing},
        {"in a folder everyone can write, not sticky", Who::User, 0700, Who::User,
         Verdict::UnsafeParent, Named::Folder, 0777},
        {"in a folder everyone can write, sticky like /tmp", Who::User, 0700, Who::User,
         Verdict::Accepted, Named::Folder, 01777},
        {"in another user's folder", Who::User, 0700, Who::User, Verdict::UnsafeParent,
         Named::Folder, 0755, Who::OtherUser, true},
        {"root in a user's folder", Who::Root, 0700, Who::Root, Verdict::UnsafeParent,
         Named::Folder, 0755, Who::User, true},
    };
    for (const Case& c : cases) {
        if (c.rootOnly && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        QString named;
        const SandboxCheck check = test::check(c, base.path(), named);
        EXPECT_EQ(check.verdict, c.expected) << check.refusal;
        const std::string name = QFile::encodeName(named).toStdString();
        if (c.expected == Verdict::Accepted) {
            EXPECT_TRUE(check.refusal.empty()) << check.refusal;
            // The program works in the real path: no link on the way.
            const QString real = QFileInfo(base.path()).canonicalFilePath() +
                                 (c.named == Named::Missing ? QStringLiteral("/parent/box/not-yet")
                                                            : QStringLiteral("/parent/box"));
            EXPECT_EQ(check.folder, QFile::encodeName(real).toStdString());
            continue;
        }
        // The refusal names the folder and says how to put it right.
        EXPECT_TRUE(check.refusal.starts_with("FLEETPATH_ROOT names " + name + ", which "))
            << check.refusal;
        EXPECT_TRUE(check.refusal.find("mktemp -d ~/") != std::string::npos ||
                    check.refusal.find("chmod go-w " + name) != std::string::npos ||
                    check.refusal.find("mkdir -m 700 " + name) != std::string::npos)
            << check.refusal;
    }
}

// Every service of the program works in the sandbox only when its user may take it: the window,
// fleetpathctl and a helper started directly all go through these.
TEST(SandboxRootTest, AFolderOthersCanWriteIsNeverWorkedIn) {
    SandboxRoot sandbox;
    EXPECT_FALSE(platform::sandboxRefusal());
    const QByteArray folder = QFile::encodeName(sandbox.path());
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    const std::optional<QString> refusal = platform::sandboxRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->startsWith(QStringLiteral("FLEETPATH_ROOT names ") + sandbox.path()))
        << refusal->toStdString();
    try {
        platform::windowsDirectory();
        ADD_FAILURE() << "the refused folder was used";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.number(), 70);
        EXPECT_EQ(failure.description(), *refusal);
    }
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    EXPECT_EQ(platform::windowsDirectory(), sandbox.windows());
}

} // namespace
} // namespace fp::test
