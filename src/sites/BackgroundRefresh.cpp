/*
 * Runs PinRefresh on a jthread and brings its progress and final plan back to the object's thread
 * through queued calls.
 */
#include "sites/BackgroundRefresh.h"

#include "platform/ErrorNumbers.h"

namespace fp::sites {

BackgroundRefresh::BackgroundRefresh(std::unique_ptr<platform::IResolver> resolver,
                                     std::unique_ptr<platform::IProbe> probe, QObject* parent)
    : QObject(parent), m_resolver(std::move(resolver)), m_probe(std::move(probe)) {}

BackgroundRefresh::~BackgroundRefresh() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void BackgroundRefresh::start(QList<Pin> pins) {
    // A thread once started stays joinable even after it ends, so a second start is ignored.
    if (m_running || m_thread.joinable())
        return;
    m_running = true;
    m_thread = std::jthread(
        [this, pins = std::move(pins)](std::stop_token stop) { work(pins, std::move(stop)); });
}

void BackgroundRefresh::abort() {
    m_thread.request_stop();
}

void BackgroundRefresh::work(const QList<Pin>& pins, std::stop_token stop) {
    RefreshPlan plan;
    try {
        PinRefresh refresh(*m_resolver, *m_probe);
        plan = refresh.run(
            pins, [this](int judged, int total) { reportProgress(judged, total); }, stop);
    } catch (...) {
        plan = RefreshPlan();
        plan.failure = err::currentFailure();
    }
    QMetaObject::invokeMethod(
        this,
        [this, plan] {
            m_running = false;
            emit finished(plan);
        },
        Qt::QueuedConnection);
}

void BackgroundRefresh::reportProgress(int judged, int total) {
    m_judged = judged;
    // Only the first of several reports made before the queued call runs posts that call. The call
    // reads the latest m_judged, so counts merge rather than queue.
    if (m_reportPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, total] {
            m_reportPending = false;
            emit progressed(m_judged, total);
        },
        Qt::QueuedConnection);
}

} // namespace fp::sites

#include "moc_BackgroundRefresh.cpp"
