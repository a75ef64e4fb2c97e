/*
 * Builds a LookUp from one DoPing call: answered is its return, and address is LastIP unless that
 * is empty or the not-found text.
 */
#include "sites/NameLookUp.h"

#include "sites/ICMP.h"

namespace fp::sites {

LookUp lookUp(ICMP& icmp, const QString& name) {
    LookUp result;
    if (name.isEmpty() || name.size() > ICMP::kMaxHostLength)
        return result;
    result.answered = icmp.DoPing(name);
    const QString address = icmp.LastIP();
    if (!address.isEmpty() && address != ICMP::notFoundText())
        result.address = address;
    return result;
}

} // namespace fp::sites
