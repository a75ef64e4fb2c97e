#include "run/OffThread.h"

#include "platform/Clock.h"

#include <QCoreApplication>

namespace fp::run {

namespace {

// The longest wait between two looks at `giveUp`; the worker's end wakes the wait at once.
constexpr std::int32_t kLongestWait = 100;

} // namespace

Worker::Worker(std::function<void(std::stop_token)> work) {
    m_thread = std::jthread([this, work = std::move(work)](std::stop_token stop) {
        work(stop);
        m_done = true;
        // Wakes the waiting event loop; an event that arrives after the wait does nothing.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [] {}, Qt::QueuedConnection);
    });
}

bool Worker::wait(const std::function<bool()>& giveUp) {
    platform::IClock& clock = platform::clock();
    while (!m_done) {
        clock.waitForEvents(kLongestWait);
        if (!m_toldToStop && giveUp()) {
            m_toldToStop = true;
            m_thread.request_stop();
        }
    }
    m_thread.join();
    return !m_toldToStop;
}

} // namespace fp::run
