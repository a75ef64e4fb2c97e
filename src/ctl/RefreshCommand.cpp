/*
 * Checks the pins of the hosts named on the command line, rewrites the hosts file with the
 * replacements the check finds, and reports each verdict as text or JSON. The command runs in a
 * fixed order: it reads the pinned lines for the operands, refuses the whole command if any named
 * host has no pin, and only then asks DNS and probes through judge(). A plan that carries a
 * failure is thrown before anything is written. Changes go to the file unless it is a dry run, and
 * the report always covers the whole plan, whether or not the file was rewritten.
 */
#include "ctl/Commands.h"
#include "platform/RefreshSettings.h"
#include "platform/RuntimeError.h"
#include "sites/ICMP.h"
#include "sites/PinRefresh.h"
#include "sites/PinnedLines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The one command that asks DNS and probes addresses: the only code of fleetpathctl that needs
// the resolver's and the probe's libraries, kept apart so that the other commands start without
// loading them.
namespace fp::ctl {

namespace {

using sites::PinVerdict;
using Kind = PinVerdict::Kind;

QString dotted(const platform::Ipv4Address& address) {
    return sites::ICMP::DottedAddress(address);
}

// These are the verdict names that the JSON report shows; a kind outside the switch yields an
// empty string.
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
    // The pin is shown as its host, a blank and its dotted address; a replacement adds " -> " and
    // the new address before the reason.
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
        // The key "replacement" is always present, and it is null when the verdict keeps the pin,
        // so a script can read it without testing for it.
        pin.insert(QStringLiteral("replacement"), verdict.replacement
                                                      ? QJsonValue(dotted(*verdict.replacement))
                                                      : QJsonValue(QJsonValue::Null));
        pins.append(pin);
    }
    // The flag "written" is false for a dry run, for a plan with no changes and for any rewrite
    // outcome other than Written.
    const QJsonObject result{{QStringLiteral("written"), written}, {QStringLiteral("pins"), pins}};
    return QJsonDocument(result).toJson(QJsonDocument::Indented);
}

// The hosts named that have no pin, each with its error; true when all have one.
bool allPinned(const sites::PinnedLines& lines, const QStringList& hosts, Console& console) {
    // Every unpinned host gets its own error, rather than stopping at the first one.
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
    // The resolver and the probe live only for this one run.
    const std::unique_ptr<platform::IResolver> resolver = platform::refreshLookups().makeResolver();
    const std::unique_ptr<platform::IProbe> probe = platform::refreshLookups().makeProbe();
    sites::PinRefresh refresh(*resolver, *probe);
    sites::RefreshPlan plan = refresh.run(pins);
    // The failure is thrown as it is, so a partly judged plan never reaches the write.
    if (plan.failure)
        throw *plan.failure;
    return plan;
}

} // namespace

int refresh(const Invocation& invocation, Console& console) {
    sites::PinnedLines lines = sites::PinnedLines::read(invocation.operands);
    if (!allPinned(lines, invocation.operands, console))
        return Failure;
    const sites::RefreshPlan plan = judge(lines.pins(invocation.operands));
    const QList<PinVerdict> changes = plan.changes();
    bool written = false;
    // The file is touched only when there is something to change and the run is not a dry run.
    if (!invocation.dryRun && !changes.isEmpty()) {
        const sites::RewriteOutcome outcome = lines.write(lines.withReplacements(changes));
        // FileChanged means the file no longer held what was read, and the command fails with that
        // text.
        if (outcome == sites::RewriteOutcome::FileChanged) {
            console.error(fileChangedText());
            return Failure;
        }
        written = outcome == sites::RewriteOutcome::Written;
    }
    // The JSON report lists every verdict, including current pins, while the text report below
    // skips those.
    if (invocation.json) {
        console.write(refreshAsJson(plan, written));
        return Success;
    }
    for (const PinVerdict& verdict : plan.verdicts)
        if (verdict.kind != Kind::Current)
            console.print(verdictLine(verdict));
    // The dry-run note appears only when changes were found and then held back.
    if (invocation.dryRun && !changes.isEmpty())
        console.print(QStringLiteral("Dry run: nothing was written."));
    return Success;
}

} // namespace fp::ctl
