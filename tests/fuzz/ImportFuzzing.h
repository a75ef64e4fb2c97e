#pragma once

// What the import's fuzz targets share: a sink that answers every look-up without a network
// and checks what reaches it, and the checks themselves. A broken promise stops the run.

#include "import/CandidateFilter.h"
#include "import/ImportView.h"
#include "import/SiteSink.h"
#include "import/SupportedDomains.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

namespace fp::bookmarks::fuzz {

inline void require(bool promise) {
    if (!promise)
        std::abort();
}

// A looked-up name is a possible host name that ends in a supported domain ending.
inline bool endsInSupportedDomain(const QString& name) {
    for (const QLatin1String ending : kSupportedDomains)
        if (name.endsWith(ending))
            return true;
    return false;
}

class CheckingSink final : public ISiteSink {
public:
    std::optional<QString> resolve(const QString& host) override {
        require(CandidateFilter::fitsHostNameRules(host));
        require(endsInSupportedDomain(host));
        return QStringLiteral("192.0.2.1");
    }
    bool add(const QString& address, QString& host, const QString&) override {
        require(!address.isEmpty() && !host.isEmpty());
        require(CandidateFilter::fitsHostNameRules(address));
        return true;
    }
};

// Runs one candidate through the filter as a reader does.
inline void filterCandidate(const QString& candidate, const QString& comment) {
    CheckingSink sink;
    NullImportView view;
    CandidateFilter filter(sink, view);
    filter.CurrentSite = candidate;
    filter.SiteComment = comment;
    filter.enterCandidate();
    require(filter.DomainIndex >= 0 && filter.DomainIndex <= kFirstDomainIndex);
}

} // namespace fp::bookmarks::fuzz
