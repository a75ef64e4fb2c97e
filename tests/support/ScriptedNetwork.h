/*
 * Network service for tests: resolveIpv4 answers from the addresses table and echo returns
 * echoResult, and each call first records its arguments in lookups or echoes so that a test can
 * check what was asked.
 */
#pragma once

#include "platform/Network.h"

#include <QHash>
#include <QList>

namespace fp::test {

// Answers look-ups from a table and echoes with a preset result; records what was asked.
class ScriptedNetwork final : public platform::INetwork {
public:
    ScriptedNetwork() : m_scope(*this) {}

    std::optional<platform::Ipv4Address> resolveIpv4(const QString& host) override {
        // Every host is recorded, whether it is found or not.
        lookups.append(host);
        const auto found = addresses.constFind(host);
        // A host missing from addresses resolves to no address, as a failed look-up would.
        if (found == addresses.constEnd())
            return std::nullopt;
        return *found;
    }
    platform::EchoResult echo(const platform::Ipv4Address& address, const QByteArray& data, int ttl,
                              int timeoutMilliseconds) override {
        // The timeout is only recorded; the call returns at once with the preset result.
        echoes.append({address, data, ttl, timeoutMilliseconds});
        return echoResult;
    }

    struct Echo {
        platform::Ipv4Address address;
        QByteArray data;
        int ttl;
        int timeout;
    };
    QHash<QString, platform::Ipv4Address> addresses;
    platform::EchoResult echoResult{true, platform::EchoResult::Success, 12};
    QStringList lookups;
    QList<Echo> echoes;

private:
    platform::ScopedService<platform::INetwork> m_scope;
};

} // namespace fp::test
