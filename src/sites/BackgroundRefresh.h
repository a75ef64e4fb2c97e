#pragma once

#include "sites/PinRefresh.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

namespace fp::sites {

// Runs a PinRefresh on a worker thread of its own, so that the window stays responsive, and
// reports on the thread that made it: progress as pins are judged, then the plan. The
// resolver and the probe are used by the worker alone from start() on.
class BackgroundRefresh final : public QObject {
    Q_OBJECT
public:
    BackgroundRefresh(std::unique_ptr<platform::IResolver> resolver,
                      std::unique_ptr<platform::IProbe> probe, QObject* parent = nullptr);
    // Aborts a refresh still running and waits for its thread, which ends promptly.
    ~BackgroundRefresh() override;
    BackgroundRefresh(const BackgroundRefresh&) = delete;
    BackgroundRefresh& operator=(const BackgroundRefresh&) = delete;

    // Starts judging the pins; once per object.
    void start(QList<Pin> pins);
    // Asks the refresh to stop; `finished` follows with an aborted plan.
    void abort();
    // From start() until `finished` has been emitted.
    bool isRunning() const { return m_running; }

signals:
    void progressed(int judged, int total);
    void finished(const fp::sites::RefreshPlan& plan);

private:
    void work(const QList<Pin>& pins, std::stop_token stop);
    void reportProgress(int judged, int total);

    std::unique_ptr<platform::IResolver> m_resolver;
    std::unique_ptr<platform::IProbe> m_probe;
    bool m_running = false;
    // The latest count, and whether a report of it is on its way to this object's thread:
    // many pins judged at once make one report.
    std::atomic<int> m_judged{0};
    std::atomic<bool> m_reportPending{false};
    std::jthread m_thread; // last: it ends before the resolver and the probe go
};

} // namespace fp::sites
