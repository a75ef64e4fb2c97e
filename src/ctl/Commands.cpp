#include "ctl/Commands.h"

#include "AppIdentity.h"
#include "ctl/DecodedRows.h"
#include "ctl/QuickList.h"
#include "platform/Elevation.h"
#include "platform/FileReader.h"
#include "platform/Files.h"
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

int list(const Invocation& invocation, Console& console) {
    const auto format = invocation.json ? Listing::Format::Json : Listing::Format::Text;
    const auto write = [&console](std::string_view piece) {
        console.write(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    };
    // The quick listing of fleetpathctl's front may have handed on the rest of its listing.
    const QByteArray handedOn = qgetenv(kListedSoFarVariable);
    const std::optional<ListedSoFar> listed =
        listedSoFar(handedOn.isNull() ? nullptr : handedOn.constData());
    qunsetenv(kListedSoFarVariable);
    std::optional<Listing> listing;
    if (listed)
        listing.emplace(format, write, &decodedRow, listed->rows);
    else
        listing.emplace(format, write, &decodedRow);
    const auto take = [&listing](QByteArrayView line) {
        listing->line(std::string_view(line.data(), static_cast<std::size_t>(line.size())));
    };
    if (listed) {
        platform::files::FileReader reader = platform::files::FileReader::adopt(
            listed->fd, sites::HostsFile::path(), listed->offset);
        sites::HostsFile::streamLines(reader, take);
    } else {
        sites::HostsFile::streamLines(take);
    }
    listing->finish();
    return Success;
}

int add(const Invocation& invocation, Console& console) {
    const QString name = sites::lookupName(sites::reduceTypedAddress(invocation.operands.first()));
    sites::ICMP icmp;
    const sites::LookUp found = sites::lookUp(icmp, name);
    if (!found.address) {
        console.error(QStringLiteral("IP Address: ") + sites::ICMP::notFoundText());
        return Failure;
    }
    const QString host = sites::pinnedHostName(name);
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
    if (!invocation.yes &&
        !console.confirm(QStringLiteral("Are you sure you want to restore your other list? "
                                        "Anything in your current list will be deleted."))) {
        console.error(QStringLiteral("nothing was restored"));
        return Failure;
    }
    sites::HostsFile::restoreOtherList();
    return Success;
}

int runCommandLine(const QStringList& arguments, Console& console) {
    const Parsed parsed = parseArguments(arguments);
    if (!parsed.invocation) {
        console.error(parsed.usageError);
        return UsageError;
    }
    const Invocation& invocation = *parsed.invocation;
    try {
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
        }
    } catch (const RuntimeError& failure) {
        console.error(failure.description());
    }
    return Failure;
}

int commandLineMain(int argc, char* argv[]) {
    // The elevation's helper process and the look-ups wait on the event loop's sources.
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    Console console(stdout, stderr, stdin);
    const int status = runCommandLine(arguments, console);
    // The helper ends once its input closes; pkexec runs as root and cannot be ended from here.
    platform::elevation().endSession();
    std::fflush(stdout);
    return status;
}

} // namespace fp::ctl
