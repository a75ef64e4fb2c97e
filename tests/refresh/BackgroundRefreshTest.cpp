/*
 * Tests BackgroundRefresh, which owns a resolver and a probe, judges the pins away from the
 * calling thread after start(), and reports progressed and finished back on its own thread.
 * Scripted look-ups give quick answers. HangingProbe only returns once a stop is requested, which
 * shows that abort() and destruction end the worker through its stop token. FailingResolver shows
 * that an exception thrown during the refresh comes back in the plan's failure.
 */
#include "sites/BackgroundRefresh.h"

#include "refresh/ScriptedLookups.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace fp::sites {
namespace {

using platform::Ipv4Address;
using Kind = PinVerdict::Kind;

constexpr Ipv4Address A{192, 0, 2, 1};
constexpr Ipv4Address B{192, 0, 2, 2};
// Generous: each wait ends as soon as the awaited signal arrives.
constexpr int kSignalWait = 5000;

// A probe that never ends a probe by itself: it waits for the stop, as a probe of an address
// that never answers does until its time-out.
class HangingProbe final : public platform::IProbe {
public:
    // Takes every request the source hands out and counts them in asked, so a test can wait until
    // all pins have reached the probe. It then blocks without giving any result.
    void run(int, const Source& next, const ResultHandler&, std::stop_token stop) override {
        started = QThread::currentThread();
        while (next())
            ++asked;
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        // The predicate is always false, so this wait returns only once stop is requested on the
        // token. The local mutex and condition variable exist only to have something to wait on.
        stopped.wait(lock, stop, [] { return false; });
    }
    // Atomic because the worker thread writes these while the test thread polls them.
    std::atomic<QThread*> started{nullptr};
    std::atomic<int> asked{0};
};

class FailingResolver final : public platform::IResolver {
public:
    void resolve(const QStringList&, int, const AnswerHandler&, std::stop_token) override {
        // Thrown on the worker's first resolve call. The test expects it back as plan.failure with
        // the number 57, not as an abort.
        throw RuntimeError(57, QStringLiteral("Device I/O error"));
    }
    QString servers() const override { return {}; }
};

// Every pin sits at A while DNS answers only B, so no pin is current and each one needs its pinned
// address probed.
QList<Pin> pinsOf(int count, test::ScriptedResolver& resolver) {
    QList<Pin> pins;
    for (int i = 0; i < count; ++i) {
        pins.append({QStringLiteral("site%1.test").arg(i), A});
        resolver.answers.insert(pins.last().host, test::dnsAddresses({B}));
    }
    return pins;
}

TEST(BackgroundRefreshTest, JudgesOnAWorkerAndReportsOnTheWindowsThread) {
    auto resolver = std::make_unique<test::ScriptedResolver>();
    auto probe = std::make_unique<test::ScriptedProbe>();
    const QList<Pin> pins = pinsOf(40, *resolver);
    for (const Pin& pin : pins)
        probe->set(pin.host, B, test::probeResult(platform::ProbeResult::Outcome::ServedOverTls));
    BackgroundRefresh refresh(std::move(resolver), std::move(probe));
    QList<int> judged;
    QObject::connect(&refresh, &BackgroundRefresh::progressed, [&](int done, int total) {
        // The handler must run on the thread the refresh object belongs to, the test's thread, not
        // on the worker.
        EXPECT_EQ(QThread::currentThread(), refresh.thread());
        EXPECT_EQ(total, 40);
        judged.append(done);
    });
    QSignalSpy finished(&refresh, &BackgroundRefresh::finished);
    refresh.start(pins);
    EXPECT_TRUE(refresh.isRunning());
    // QSignalSpy::wait runs an event loop, which is what lets the worker's reports reach this
    // thread.
    ASSERT_TRUE(finished.wait(kSignalWait));
    EXPECT_FALSE(refresh.isRunning());
    // The plan arrives inside a QVariant as the first argument of the first finished emission.
    const auto plan = finished.first().first().value<RefreshPlan>();
    EXPECT_FALSE(plan.aborted);
    EXPECT_FALSE(plan.failure);
    ASSERT_EQ(plan.verdicts.size(), 40);
    EXPECT_EQ(plan.changes().size(), 40);
    // Reports may be merged, but they rise and end with every pin judged.
    ASSERT_FALSE(judged.isEmpty());
    EXPECT_TRUE(std::is_sorted(judged.begin(), judged.end()));
    EXPECT_EQ(judged.last(), 40);
}

TEST(BackgroundRefreshTest, AbortEndsAProbeThatWouldWaitLong) {
    auto resolver = std::make_unique<test::ScriptedResolver>();
    const QList<Pin> pins = pinsOf(3, *resolver);
    auto probe = std::make_unique<HangingProbe>();
    HangingProbe* hanging = probe.get();
    BackgroundRefresh refresh(std::move(resolver), std::move(probe));
    QSignalSpy finished(&refresh, &BackgroundRefresh::finished);
    refresh.start(pins);
    // Polls in 1 ms steps for up to about kSignalWait steps until all three pins have reached the
    // probe, so the ASSERT below fails instead of the test hanging.
    for (int i = 0; i < kSignalWait && hanging->asked < 3; ++i)
        QThread::msleep(1);
    ASSERT_EQ(hanging->asked, 3);
    EXPECT_NE(hanging->started.load(), QThread::currentThread());
    // Without abort the probe would never return, so abort must request the stop that HangingProbe
    // waits on.
    refresh.abort();
    ASSERT_TRUE(finished.wait(kSignalWait));
    const auto plan = finished.first().first().value<RefreshPlan>();
    EXPECT_TRUE(plan.aborted);
    // An aborted plan holds no verdicts, although every look-up had finished before the probe
    // hung.
    EXPECT_TRUE(plan.verdicts.isEmpty());
}

TEST(BackgroundRefreshTest, GoingAwayWhileRunningStopsTheWorker) {
    auto resolver = std::make_unique<test::ScriptedResolver>();
    const QList<Pin> pins = pinsOf(3, *resolver);
    auto probe = std::make_unique<HangingProbe>();
    HangingProbe* hanging = probe.get();
    int finishedCount = 0;
    {
        BackgroundRefresh refresh(std::move(resolver), std::move(probe));
        QObject::connect(&refresh, &BackgroundRefresh::finished, [&] { ++finishedCount; });
        refresh.start(pins);
        for (int i = 0; i < kSignalWait && hanging->asked < 3; ++i)
            QThread::msleep(1);
    } // would hang here were the worker not stopped
    // Delivers anything still queued; finishedCount stays 0 only if no finished signal is
    // delivered after the object is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(finishedCount, 0); // nothing reaches an object that is gone
}

TEST(BackgroundRefreshTest, AFailureComesBackInThePlan) {
    BackgroundRefresh refresh(std::make_unique<FailingResolver>(),
                              std::make_unique<test::ScriptedProbe>());
    QSignalSpy finished(&refresh, &BackgroundRefresh::finished);
    // One pin is enough, since the resolver throws on its first call.
    refresh.start({{QStringLiteral("site.test"), A}});
    ASSERT_TRUE(finished.wait(kSignalWait));
    const auto plan = finished.first().first().value<RefreshPlan>();
    ASSERT_TRUE(plan.failure);
    EXPECT_EQ(plan.failure->number(), 57);
    // A failure is reported apart from an abort.
    EXPECT_FALSE(plan.aborted);
}

} // namespace
} // namespace fp::sites
