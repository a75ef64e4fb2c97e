#pragma once

#include <QString>

#include <optional>

namespace fp::sites {

class ICMP;

// What the look-up and echo of one name found.
struct LookUp {
    // The dotted address; nothing when the name did not resolve.
    std::optional<QString> address;
    // The echo was answered. A name that resolves is pinned whether or not it answers.
    bool answered = false;
};

// Looks the name up and echoes it (DoPing), and reads LastIP: the not-found text means no
// address. An empty name, or one too long to be looked up, goes the not-found way without a
// look-up, so that no line without an address is ever written, and an address that LastIP
// kept from an earlier name is never taken for this one.
LookUp lookUp(ICMP& icmp, const QString& name);

} // namespace fp::sites
