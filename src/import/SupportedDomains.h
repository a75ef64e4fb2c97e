#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace fp::bookmarks {

// The domain endings a bookmarked host may end in, indexed by DomainIndex: the filter tests
// them from the last (".com", 18) down to the first (".de", 0). frmSupported lists the same
// endings in the same order.
inline constexpr std::array<QLatin1String, 19> kSupportedDomains = {
    QLatin1String(".de"),  QLatin1String(".dk"),  QLatin1String(".no"),  QLatin1String(".nl"),
    QLatin1String(".gr"),  QLatin1String(".it"),  QLatin1String(".se"),  QLatin1String(".hr"),
    QLatin1String(".edu"), QLatin1String(".gov"), QLatin1String(".at"),  QLatin1String(".ru"),
    QLatin1String(".uk"),  QLatin1String(".nu"),  QLatin1String(".sk"),  QLatin1String(".ch"),
    QLatin1String(".org"), QLatin1String(".net"), QLatin1String(".com"),
};

// The index every candidate starts from: ".com".
inline constexpr std::int16_t kFirstDomainIndex = 18;

} // namespace fp::bookmarks
