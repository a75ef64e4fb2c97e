#include "import/CandidateFilter.h"

#include "errors/Procedure.h"
#include "import/ImportView.h"
#include "import/SiteSink.h"
#include "import/SupportedDomains.h"

namespace fp::bookmarks {

namespace {

constexpr qsizetype kMaxHostName = 253;
constexpr qsizetype kMaxLabel = 63;
constexpr int kDigitsAfterThirdDot = 4;

bool isDecimalDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// One number of a dotted address: 0 to 255, written without leading zeros (which some
// readers of the hosts file take for octal).
bool isAddressNumber(QStringView text) {
    if (text.isEmpty() || text.size() > 3 || (text.size() > 1 && text.front() == QLatin1Char('0')))
        return false;
    int value = 0;
    for (const QChar c : text) {
        if (!isDecimalDigit(c))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return value <= 255;
}

} // namespace

bool CandidateFilter::fitsHostNameRules(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxHostName)
        return false;
    qsizetype label = 0;
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.isSpace())
            return false;
        label = c == QLatin1Char('.') ? 0 : label + 1;
        if (label > kMaxLabel)
            return false;
    }
    return true;
}

bool CandidateFilter::startsWithDottedAddress(const QString& candidate) {
    const QStringView text(candidate);
    qsizetype start = 0;
    for (int number = 1; number <= 4; ++number) {
        qsizetype end = start;
        while (end < text.size() && isDecimalDigit(text[end]) && end - start <= 3)
            ++end;
        if (!isAddressNumber(text.sliced(start, end - start)))
            return false;
        const bool last = number == 4;
        const bool hostEnds = end == text.size() || QStringView(u"/:?#").contains(text[end]);
        if (last)
            return hostEnds;
        if (hostEnds || text[end] != QLatin1Char('.'))
            return false;
        start = end + 1;
    }
    return false;
}

void CandidateFilter::enterCandidate() {
    if (startsWithDottedAddress(CurrentSite))
        Numerical_IP(CurrentSite);
    else
        CheckString(1, QString(kSupportedDomains[kFirstDomainIndex]), CurrentSite);
}

// The search is a loop rather than a call per occurrence, so that a candidate holding
// millions of endings cannot exhaust the stack; the order of the tests is the same.
void CandidateFilter::CheckString(std::int32_t start, const QString& ending, QString& candidate) {
    Procedure proc(QStringLiteral("frmMain CheckString"));
    proc.run([&] {
        proc.at(110);
        QString current = ending;
        qsizetype from = start > 0 ? start - 1 : 0;
        for (;;) {
            const qsizetype found = candidate.indexOf(current, from, Qt::CaseSensitive);
            if (found >= 0) {
                const qsizetype after = found + current.size();
                if (after < candidate.size() && candidate[after] != QLatin1Char('/')) {
                    // Inside the host or behind it (".com.au", ":80", "?q"): search on.
                    from = found + 1;
                    continue;
                }
                proc.at(120);
                acceptAt(found, current, candidate);
                return;
            }
            if (DomainIndex <= 0 || DomainIndex > kFirstDomainIndex)
                return;
            --DomainIndex;
            current = QString(kSupportedDomains[static_cast<size_t>(DomainIndex)]);
            from = 0;
        }
    });
}

void CandidateFilter::acceptAt(qsizetype position, const QString& ending, QString& candidate) {
    candidate.truncate(position + 1);
    candidate += QStringView(ending).mid(1);
    // A name that no look-up could take is dropped as one that does not resolve would be,
    // but without announcing it.
    if (!fitsHostNameRules(candidate))
        return;
    m_view.progress(QStringLiteral("Adding: ") + candidate);
    Do_Ping();
}

void CandidateFilter::Do_Ping() {
    Procedure proc(QStringLiteral("frmMain Do_Ping"));
    proc.run([&] {
        proc.at(110);
        if (!fitsHostNameRules(CurrentSite))
            return;
        const std::optional<QString> address = m_sink.resolve(CurrentSite);
        proc.at(120);
        if (address && !address->isEmpty())
            m_sink.add(*address, CurrentSite, SiteComment);
    });
}

void CandidateFilter::Numerical_IP(const QString& candidate) {
    Procedure proc(QStringLiteral("frmMain Numerical_IP"));
    proc.run([&] {
        proc.at(110);
        int dots = 0;
        for (qsizetype i = 0; i < candidate.size(); ++i) {
            if (candidate[i] != QLatin1Char('.') || ++dots < 3)
                continue;
            proc.at(120);
            QString address = candidate.left(i + 1);
            for (int k = 1; k <= kDigitsAfterThirdDot; ++k) {
                const qsizetype next = i + k;
                if (next >= candidate.size() || !isDecimalDigit(candidate[next])) {
                    proc.at(130);
                    // The part before the third dot is taken as it stands; a text too long
                    // to be an address is not written.
                    if (!fitsHostNameRules(address))
                        return;
                    QString host = address;
                    m_sink.add(address, host, SiteComment);
                    return;
                }
                address += candidate[next];
            }
            return; // four digits after the third dot: not an address
        }
    });
}

} // namespace fp::bookmarks
