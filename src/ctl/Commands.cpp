/*
 * Carries out a parsed command line on the hosts file and turns the outcome into an exit status.
 * commandLineMain builds the Qt application and the Console, and runCommandLine parses the
 * arguments. Help and version go straight to carryOut; every other command goes through
 * carryOutOnTheFile, which first checks the sandbox and what an interrupted write left beside the
 * hosts file. carryOut dispatches to the sub-command functions, and a RuntimeError thrown by any
 * of them is reported once in runCommandLine as Failure. The elevation session is ended after the
 * command, whatever its status.
 */
#include "ctl/Commands.h"

#include "AppIdentity.h"
#include "ctl/DecodedRows.h"
#include "ctl/QuickList.h"
#include "platform/Elevation.h"
#include "platform/FileReader.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Replacement.h"
#include "platform/RuntimeError.h"
#include "sites/HostsFile.h"
#include "sites/ICMP.h"
#include "sites/NameLookUp.h"
#include "sites/PinnedLines.h"
#include "sites/SingleSite.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace fp::ctl {

QString fileChangedText() {
    return QStringLiteral("the hosts file was changed by another program while this ran; "
                          "nothing was written");
}

namespace {

using platform::replacement::Leftovers;

// What an interrupted write left beside the hosts file that this user may not tidy. Where the
// user may write the file, every read and write tidies first; elsewhere only the helper may,
// before its first write, and until then the file may be torn.
Leftovers leftoversBeyondReach() {
    const QString file = sites::HostsFile::path();
    // When this user may write the file, the answer is None without looking, because their own
    // reads and writes tidy leftovers first.
    if (!platform::elevation().needed(file))
        return Leftovers::None;
    return platform::replacement::leftoversOf(file);
}

// Refresh with --dry-run only reads, so it counts as a command that shows. Add, Remove and Restore
// always write.
bool changesTheFile(const Invocation& invocation) {
    switch (invocation.command) {
    case Command::Add:
    case Command::Remove:
    case Command::Restore:
        return true;
    case Command::Refresh:
        return !invocation.dryRun;
    default:
        return false;
    }
}

// Every case returns, so the final Failure is reached only for a value outside the listed
// enumerators.
int carryOut(const Invocation& invocation, Console& console) {
    switch (invocation.command) {
    case Command::Help:
        console.write(helpText().toUtf8());
        return Success;
    case Command::Version:
        console.print(QStringLiteral("fleetpathctl ") + app::versionText());
        return Success;
    case Command::List:
        return list(invocation, console);
    case Command::Add:
        return add(invocation, console);
    case Command::Remove:
        return remove(invocation, console);
    case Command::Refresh:
        return refresh(invocation, console);
    case Command::Restore:
        return restore(invocation, console);
    case Command::Repair:
        return repair(invocation, console);
    }
    return Failure;
}

// A command on the hosts file, once the sandbox is one the user may take and what an
// interrupted write left has been told. A command that would change a file that may be torn
// refuses (what it decided on may be torn too); one that shows it shows it and fails.
int carryOutOnTheFile(const Invocation& invocation, Console& console) {
    if (const std::optional<QString> refusal = platform::sandboxRefusal()) {
        console.error(*refusal);
        return Failure;
    }
    // Repair skips the check. Otherwise, with a torn file it would be told the file is torn and
    // report Failure even after putting it right.
    const Leftovers leftovers =
        invocation.command == Command::Repair ? Leftovers::None : leftoversBeyondReach();
    // Temporaries alone only warn: the command still runs and its own status stands.
    if (leftovers == Leftovers::Temporaries)
        console.error(temporariesLeftText());
    if (leftovers != Leftovers::InterruptedWrite)
        return carryOut(invocation, console);
    if (changesTheFile(invocation)) {
        console.error(tornFileRefusalText());
        return Failure;
    }
    // A showing command such as list or a dry-run refresh still prints its output, but the status
    // is Failure whatever its result, so a script can see that the file may be torn.
    console.error(tornFileText());
    carryOut(invocation, console);
    return Failure;
}

} // namespace

QString tornFileText() {
    return QStringLiteral("an earlier change to the hosts file was interrupted and the file may "
                          "be torn: run \"fleetpathctl repair\" to put it right");
}

QString tornFileRefusalText() {
    return QStringLiteral("an earlier change to the hosts file was interrupted and the file may "
                          "be torn, so nothing was written: run \"fleetpathctl repair\" to put "
                          "it right first");
}

QString temporariesLeftText() {
    return QStringLiteral("an earlier change to the hosts file left temporary files beside it: "
                          "\"fleetpathctl repair\" removes them");
}

int list(const Invocation& invocation, Console& console) {
    const auto format = invocation.json ? Listing::Format::Json : Listing::Format::Text;
    const auto write = [&console](std::string_view piece) {
        console.write(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    };
    // The quick listing of fleetpathctl's front may have handed on the rest of its listing.
    const QByteArray handedOn = qgetenv(kListedSoFarVariable);
    // A null pointer means the variable is unset, which listedSoFar can tell apart from a set but
    // empty value.
    const std::optional<ListedSoFar> listed =
        listedSoFar(handedOn.isNull() ? nullptr : handedOn.constData());
    // Cleared once read, so the hand-over is taken once and no process started from here inherits
    // it.
    qunsetenv(kListedSoFarVariable);
    std::optional<Listing> listing;
    // The resumed Listing writes no "[" and puts a comma before its first row, because the front
    // has already written the "[" and listed->rows rows.
    if (listed)
        listing.emplace(format, write, &decodedRow, listed->rows);
    else
        listing.emplace(format, write, &decodedRow);
    const auto take = [&listing](QByteArrayView line) {
        listing->line(std::string_view(line.data(), static_cast<std::size_t>(line.size())));
    };
    if (listed) {
        // Adopts the front's open descriptor at the offset where its listing stopped, so reading
        // resumes at the next unlisted line.
        platform::files::FileReader reader = platform::files::FileReader::adopt(
            listed->fd, sites::HostsFile::path(), listed->offset);
        sites::HostsFile::streamLines(reader, take);
    } else {
        sites::HostsFile::streamLines(take);
    }
    // Needed to close the JSON array and to write the last buffered chunk.
    listing->finish();
    return Success;
}

// A repeat add finds a pinned line for the host that already holds the looked-up address and
// succeeds without writing.
int add(const Invocation& invocation, Console& console) {
    const QString name = sites::lookupName(sites::reduceTypedAddress(invocation.operands.first()));
    sites::ICMP icmp;
    const sites::LookUp found = sites::lookUp(icmp, name);
    if (!found.address) {
        console.error(QStringLiteral("IP Address: ") + sites::ICMP::notFoundText());
        return Failure;
    }
    const QString host = sites::pinnedHostName(name);
    // An absent or empty --comment becomes "Un-named".
    const QString comment = invocation.comment.value_or(QString()).isEmpty()
                                ? QStringLiteral("Un-named")
                                : *invocation.comment;
    sites::HostsFile::createIfMissing();
    for (const sites::Pin& pin : sites::PinnedLines::read({host}).pins()) {
        if (sites::ICMP::DottedAddress(pin.address) == *found.address) {
            console.print(host + QStringLiteral(" is already pinned to ") + *found.address +
                          QStringLiteral("; nothing was changed."));
            return Success;
        }
    }
    sites::HostsFile::append(*found.address, host, comment);
    console.print(QStringLiteral("Website Has Been Added!"));
    return Success;
}

// Reads only the given hosts' lines and writes back the file without them. If the file changed
// since the read, the write is refused and the result is Failure; any other outcome is Success.
int remove(const Invocation& invocation, Console& console) {
    sites::PinnedLines lines = sites::PinnedLines::read(invocation.operands);
    const sites::RewriteOutcome outcome = lines.write(lines.withoutHosts(invocation.operands));
    if (outcome == sites::RewriteOutcome::FileChanged) {
        console.error(fileChangedText());
        return Failure;
    }
    return Success;
}

int restore(const Invocation& invocation, Console& console) {
    const QString other = sites::HostsFile::otherListPath();
    if (!platform::files::fileExists(other)) {
        console.error(QStringLiteral("there is no other list to restore (") + other +
                      QStringLiteral(")"));
        return Failure;
    }
    // Without --yes, anything but an answer starting with "y", including the end of the input,
    // leaves the file untouched and gives Failure.
    if (!invocation.yes &&
        !console.confirm(QStringLiteral("Are you sure you want to restore your other list? "
                                        "Anything in your current list will be deleted."))) {
        console.error(QStringLiteral("nothing was restored"));
        return Failure;
    }
    sites::HostsFile::restoreOtherList();
    return Success;
}

// Checks the leftovers directly, whether or not elevation is needed, unlike leftoversBeyondReach.
int repair(const Invocation&, Console&) {
    // Nothing to put right asks for no password.
    if (platform::replacement::leftoversOf(sites::HostsFile::path()) ==
        platform::replacement::Leftovers::None)
        return Success;
    sites::HostsFile::repairInterruptedWrite();
    return Success;
}

// Usage errors get status 2 before the file is touched; a thrown RuntimeError becomes status 1.
int runCommandLine(const QStringList& arguments, Console& console) {
    const Parsed parsed = parseArguments(arguments);
    if (!parsed.invocation) {
        console.error(parsed.usageError);
        return UsageError;
    }
    const Invocation& invocation = *parsed.invocation;
    try {
        if (invocation.command == Command::Help || invocation.command == Command::Version)
            return carryOut(invocation, console);
        return carryOutOnTheFile(invocation, console);
    } catch (const RuntimeError& failure) {
        console.error(failure.description());
    }
    return Failure;
}

int commandLineMain(int argc, char* argv[]) {
    // The elevation's helper process and the look-ups wait on the event loop's sources.
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program's name, which parseArguments does not expect.
    arguments.removeFirst();
    Console console(stdout, stderr, stdin);
    const int status = runCommandLine(arguments, console);
    // The helper ends once its input closes; pkexec runs as root and cannot be ended from here.
    platform::elevation().endSession();
    // Flushes any buffered results before the status is returned.
    std::fflush(stdout);
    return status;
}

} // namespace fp::ctl
