#pragma once

#include <QString>

#include <optional>

namespace fp::sites {
class HostsStore;
}

namespace fp::bookmarks {

// Where an accepted candidate goes: its name look-up and the hosts-file write.
class ISiteSink {
public:
    virtual ~ISiteSink() = default;

    // The host's address as dotted text; nothing when it cannot be found.
    virtual std::optional<QString> resolve(const QString& host) = 0;
    // Writes one SiteEntry. A leading "www." is dropped from the host, in the caller's
    // variable too. False after a failure that was already reported.
    virtual bool add(const QString& address, QString& host, const QString& comment) = 0;
};

// The program's sink: a fresh ICMP object's DoPing and LastIP for the look-up, the main
// window's hosts store for the write (which counts the site and waits one second).
class HostsSiteSink final : public ISiteSink {
public:
    explicit HostsSiteSink(sites::HostsStore& store) : m_store(store) {}

    std::optional<QString> resolve(const QString& host) override;
    bool add(const QString& address, QString& host, const QString& comment) override;

private:
    sites::HostsStore& m_store;
};

} // namespace fp::bookmarks
