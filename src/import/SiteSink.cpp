#include "import/SiteSink.h"

#include "sites/HostsStore.h"
#include "sites/ICMP.h"
#include "sites/NameLookUp.h"

namespace fp::bookmarks {

std::optional<QString> HostsSiteSink::resolve(const QString& host) {
    sites::ICMP icmp;
    // The echo's verdict does not matter: a host that resolves is pinned even when it does
    // not answer echo requests.
    return sites::lookUp(icmp, host).address;
}

bool HostsSiteSink::add(const QString& address, QString& host, const QString& comment) {
    return m_store.Add_To_List(address, host, comment);
}

} // namespace fp::bookmarks
