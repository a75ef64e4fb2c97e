#include "ctl/Commands.h"

#include "AppIdentity.h"
#include "ctl/Listing.h"
#include "platform/Files.h"
#include "platform/RefreshSettings.h"
#include "platform/RuntimeError.h"
#include "sites/HostsFile.h"
#include "sites/ICMP.h"
#include "sites/NameLookUp.h"
#include "sites/PinRefresh.h"
#include "sites/PinnedLines.h"
#include "sites/SingleSite.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fp::ctl {

namespace {

using sites::PinVerdict;
using Kind = PinVerdict::Kind;

QString dotted(const platform::Ipv4Address& address) {
    return sites::ICMP::DottedAddress(address);
}

QString fileChangedText() {
    return QStringLiteral("the hosts file was changed by another program while this ran; "
                          "nothing was written");
}

QString verdictName(Kind kind) {
    switch (kind) {
    case Kind::Current:
        return QStringLiteral("current");
    case Kind::MovedButServed:
        return QStringLiteral("moved-but-served");
    case Kind::StaleReplaced:
        return QStringLiteral("stale-replaced");
    case Kind::StaleNoWorkingAnswer:
        return QStringLiteral("stale-no-working-answer");
    case Kind::NoLongerResolves:
        return QStringLiteral("no-longer-resolves");
    case Kind::DnsFailure:
        return QStringLiteral("dns-failure");
    }
    return {};
}

// One line per verdict that says something: a replacement, or a pin kept for a reason.
QString verdictLine(const PinVerdict& verdict) {
    const QString pin = verdict.pin.host + u' ' + dotted(verdict.pin.address);
    if (verdict.replacement)
        return pin + QStringLiteral(" -> ") + dotted(*verdict.replacement) + QStringLiteral(": ") +
               verdict.reason();
    return pin + QStringLiteral(" kept: ") + verdict.reason();
}

QByteArray refreshAsJson(const sites::RefreshPlan& plan, bool written) {
    QJsonArray pins;
    for (const PinVerdict& verdict : plan.verdicts) {
        QJsonObject pin{{QStringLiteral("host"), verdict.pin.host},
                        {QStringLiteral("address"), dotted(verdict.pin.address)},
                        {QStringLiteral("verdict"), verdictName(verdict.kind)},
                        {QStringLiteral("reason"), verdict.reason()}};
        pin.insert(QStringLiteral("replacement"), verdict.replacement
                                                      ? QJsonValue(dotted(*verdict.replacement))
                                                      : QJsonValue(QJsonValue::Null));
        pins.append(pin);
    }
    const QJsonObject result{{QStringLiteral("written"), written}, {QStringLiteral("pins"), pins}};
    return QJsonDocument(result).toJson(QJsonDocument::Indented);
}

// The hosts named that have no pin, each with its error; true when all have one.
bool allPinned(const sites::PinnedLines& lines, const QStringList& hosts, Console& console) {
    bool all = true;
    for (const QString& host : hosts) {
        if (lines.pins({host}).isEmpty()) {
            console.error(host + QStringLiteral(" is not pinned in the hosts file"));
            all = false;
        }
    }
    return all;
}

sites::RefreshPlan judge(const QList<sites::Pin>& pins) {
    const std::unique_ptr<platform::IResolver> resolver = platform::refreshLookups().makeResolver();
    const std::unique_ptr<platform::IProbe> probe = platform::refreshLookups().makeProbe();
    sites::PinRefresh refresh(*resolver, *probe);
    sites::RefreshPlan plan = refresh.run(pins);
    if (plan.failure)
        throw *plan.failure;
    return plan;
}

} // namespace

int list(const Invocation& invocation, Console& console) {
    // A large file is read where it lies, a page at a time, as the listing goes; anything but
    // a regular file (which opening could block on) is left to the program's own reading.
    const QString path = sites::HostsFile::path();
    QFile file(path);
    QByteArray read;
    QByteArrayView content;
    const uchar* mapped = nullptr;
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && file.size() > 0)
        mapped = file.map(0, file.size());
    if (mapped) {
        content = QByteArrayView(reinterpret_cast<const char*>(mapped), file.size());
    } else {
        read = platform::files::readAll(path); // fails as the program does
        content = read;
    }
    const ListingSink print = [&console](QByteArrayView piece) { console.write(piece); };
    if (invocation.json)
        listAsJson(content, print);
    else
        listAsText(content, print);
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
        if (dotted(pin.address) == *found.address) {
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

int refresh(const Invocation& invocation, Console& console) {
    sites::PinnedLines lines = sites::PinnedLines::read(invocation.operands);
    if (!allPinned(lines, invocation.operands, console))
        return Failure;
    const sites::RefreshPlan plan = judge(lines.pins(invocation.operands));
    const QList<PinVerdict> changes = plan.changes();
    bool written = false;
    if (!invocation.dryRun && !changes.isEmpty()) {
        const sites::RewriteOutcome outcome = lines.write(lines.withReplacements(changes));
        if (outcome == sites::RewriteOutcome::FileChanged) {
            console.error(fileChangedText());
            return Failure;
        }
        written = outcome == sites::RewriteOutcome::Written;
    }
    if (invocation.json) {
        console.write(refreshAsJson(plan, written));
        return Success;
    }
    for (const PinVerdict& verdict : plan.verdicts)
        if (verdict.kind != Kind::Current)
            console.print(verdictLine(verdict));
    if (invocation.dryRun && !changes.isEmpty())
        console.print(QStringLiteral("Dry run: nothing was written."));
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

} // namespace fp::ctl
