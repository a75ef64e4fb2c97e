#pragma once

#include "import/ImportView.h"
#include "import/SiteSink.h"
#include "platform/RuntimeError.h"
#include "support/ProgramFixture.h"
#include "support/ShellSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <ostream>
#include <utility>

namespace fp::bookmarks::test {

// Looks names up in a table (or answers every name) and records what was asked and written;
// the write drops a leading "www." as the hosts store does.
class FakeSiteSink final : public ISiteSink {
public:
    struct Added {
        QString address;
        QString host;
        QString comment;
        friend bool operator==(const Added&, const Added&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Added& added) {
            return out << '{' << added.address.toStdString() << ", " << added.host.toStdString()
                       << ", " << added.comment.toStdString() << '}';
        }
    };

    std::optional<QString> resolve(const QString& host) override {
        lookups.append(host);
        if (resolveEveryName)
            return QStringLiteral("192.0.2.1");
        const auto found = addresses.constFind(host);
        return found == addresses.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
    bool add(const QString& address, QString& host, const QString& comment) override {
        if (host.startsWith(QLatin1String("www.")))
            host.remove(0, 4);
        added.append({address, host, comment});
        // The hosts store waits here with events running: where an Abort press arrives.
        if (duringWrite)
            duringWrite();
        return true;
    }

    QStringList hostsAdded() const {
        QStringList hosts;
        for (const Added& site : added)
            hosts.append(site.host);
        return hosts;
    }

    bool resolveEveryName = true;
    QHash<QString, QString> addresses;
    QStringList lookups;
    QList<Added> added;
    std::function<void()> duringWrite;
};

// Records what a run shows.
class RecordingView final : public IImportView {
public:
    run::BusyState& busy() override { return busyState; }
    void progress(const QString& text) override { adding.append(text); }
    void tell(const run::Message& message) override {
        told.append(message.text);
        tab.append(message.dialog == run::Message::Dialog::Info ? QStringLiteral("info")
                                                                : QStringLiteral("done"));
    }
    run::Answer ask(const QString&) override { return run::Answer::None; }
    bool isOpen() const override { return open; }
    void showTotalBookmarks(std::int32_t total) override { totals.append(total); }
    void setProgressMax(std::int32_t maximum) override { maxima.append(maximum); }
    void showProgress(std::int32_t value, const QString& caption) override {
        values.append(value);
        captions.append(caption);
    }
    void processEvents() override {
        ++eventRounds;
        if (duringEvents)
            duringEvents();
    }
    Browser chosenBrowser() const override { return browser; }
    // The calls that start and end a run, one line each, in order.
    void showAbortCaption(bool abort) override { log(abort ? "Abort" : "GO"); }
    void showRunning(bool running) override { log(running ? "running" : "idle"); }
    void enableOtherTabs(bool enabled) override { log(enabled ? "tabs on" : "tabs off"); }
    void enableSupported(bool enabled) override { log(enabled ? "supported on" : "supported off"); }
    void setCaption(const QString& caption) override {
        log(caption == standardCaption() ? "standard caption" : "other caption");
    }
    void showTotalSites() override { log("total sites"); }

    run::BusyState busyState;
    bool open = true;
    Browser browser = Browser::InternetExplorer;
    QStringList tab;
    QStringList told;
    QStringList adding; // the status line
    QList<std::int32_t> totals;
    QList<std::int32_t> maxima;
    QList<std::int32_t> values;
    QStringList captions;
    int eventRounds = 0;
    std::function<void()> duringEvents;

private:
    void log(const char* call) { tab.append(QString::fromLatin1(call)); }
};

// The percentages that progress captions carry, in order ("33.33", "100", ...).
inline QStringList percentages(const QStringList& captions) {
    QStringList shares;
    for (const QString& caption : captions) {
        const qsizetype open = caption.lastIndexOf(QLatin1Char('['));
        const qsizetype percent = caption.lastIndexOf(QLatin1Char('%'));
        shares.append(caption.mid(open + 1, percent - open - 1));
    }
    return shares;
}

// The failure number of a call that must fail, and its description; 0 when it did not fail.
template <class Call> std::pair<int, QString> failureOf(Call&& call) {
    try {
        call();
    } catch (const RuntimeError& failure) {
        return {failure.number(), failure.description()};
    }
    return {0, {}};
}

// A path of the test data's bookmark files.
inline QString bookmarkData(const char* name) {
    return QStringLiteral(FLEETPATH_TEST_DATA "/bookmarks/") + QString::fromLatin1(name);
}

// Takes every permission from a file or folder; false (permissions given back) when they do
// not bind this user, as for root: the caller then skips its test.
inline bool makeUnreadable(const QString& path) {
    QFile::setPermissions(path, QFileDevice::Permissions());
    if (!QFileInfo(path).isReadable())
        return true;
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return false;
}

} // namespace fp::bookmarks::test
