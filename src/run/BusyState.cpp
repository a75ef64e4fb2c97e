/*
 * Keeps a window's busy flag and progress caption, emitting changed when either is set.
 */
#include "run/BusyState.h"

namespace fp::run {

BusyState::BusyState(QObject* parent) : QObject(parent) {}

void BusyState::setBusy(bool busy) {
    m_busy = busy;
    if (!busy)
        m_progressCaption.clear();
    emit changed();
}

void BusyState::setProgressCaption(const QString& caption) {
    if (caption == m_progressCaption)
        return;
    m_progressCaption = caption;
    emit changed();
}

// A Hold enters only when the state was idle, and only a Hold that entered clears it, so a refused
// nested Hold leaves the outer run busy.
BusyState::Hold::Hold(BusyState& state) : m_state(state), m_entered(!state.isBusy()) {
    if (m_entered)
        m_state.setBusy(true);
}

BusyState::Hold::~Hold() {
    if (m_entered)
        m_state.setBusy(false);
}

} // namespace fp::run

#include "moc_BusyState.cpp"
