/*
 * Carries one refresh from the window. start takes the busy hold, begin reads the pinned lines and
 * launches a BackgroundRefresh, finish takes the plan from its signal, present shows it and asks,
 * and write rewrites the file. m_read, the file as begin read it, is kept until end so that the
 * rewrite is checked against that read. end releases the read and the busy hold and emits ended.
 * start calls end at once when begin made no worker; otherwise finish calls it.
 */
#include "sites/PinRefreshRun.h"

#include "errors/Procedure.h"
#include "platform/RefreshSettings.h"
#include "sites/BackgroundRefresh.h"
#include "sites/HostsStore.h"
#include "sites/SiteListModel.h"

namespace fp::sites {

namespace {

using run::Message;

// Kinds other than Current and MovedButServed that carry no replacement, that is, pins that could
// not be judged or have no working address.
bool leftAloneForAReason(const PinVerdict& verdict) {
    return verdict.kind != PinVerdict::Kind::Current &&
           verdict.kind != PinVerdict::Kind::MovedButServed && !verdict.changesTheLine();
}

} // namespace

PinRefreshRun::PinRefreshRun(HostsStore& store, SiteListModel& list, RefreshView& view,
                             QObject* parent)
    : QObject(parent), m_store(store), m_list(list), m_view(view) {}

PinRefreshRun::~PinRefreshRun() = default;

QString PinRefreshRun::progressCaption(int judged, int total) {
    // The multiplication is done in qint64 so that judged * 100 cannot overflow int. 3 of 8 gives
    // 37, rounded down, and no pins gives 0.
    const int percent = total > 0 ? static_cast<int>(qint64(judged) * 100 / total) : 0;
    return QStringLiteral("Refreshing Pinned Sites %1% - Press Esc to Abort").arg(percent);
}

QString PinRefreshRun::noPinsMessage() {
    return QStringLiteral("There are no pinned sites to refresh: only the lines Fleetpath "
                          "wrote are refreshed.");
}

QString PinRefreshRun::nothingToChangeMessage(const RefreshPlan& plan) {
    qsizetype leftAlone = 0;
    for (const PinVerdict& verdict : plan.verdicts)
        leftAlone += leftAloneForAReason(verdict) ? 1 : 0;
    QString text = QStringLiteral("%1 pinned sites checked; no address needs changing.")
                       .arg(plan.verdicts.size());
    if (leftAlone > 0)
        text += QStringLiteral(" %1 could not be checked or have no working address, and are "
                               "left as they are.")
                    .arg(leftAlone);
    return text;
}

QString PinRefreshRun::writtenMessage(qsizetype changes) {
    return changes == 1 ? QStringLiteral("1 pinned address has been replaced.")
                        : QStringLiteral("%1 pinned addresses have been replaced.").arg(changes);
}

void PinRefreshRun::start(const QStringList& hosts) {
    // Either this object already holds the busy state, or something else keeps the window busy.
    if (m_busy || m_view.busy().isBusy())
        return;
    m_busy = std::make_unique<run::BusyState::Hold>(m_view.busy());
    begin(hosts);
    // begin returned without a worker, after a changed file, no pins or any other early return.
    // Nothing will call finish, so the run ends here.
    if (!m_worker)
        end();
}

void PinRefreshRun::begin(const QStringList& hosts) {
    Procedure proc(QStringLiteral("frmMain RefreshPins"));
    proc.run([&] {
        proc.at(110);
        // The selection was made in the list; a list that no longer shows the file is
        // refilled first.
        SiteListEditor editor(m_store, m_list, m_view);
        if (m_store.fileChangedSince(m_list)) {
            editor.refill();
            m_view.tell(Message::done(SiteListEditor::fileChangedMessage()));
            return;
        }
        proc.at(120);
        // The read is kept in m_read, so that write later compares against the file as read here.
        m_read = PinnedLines::read(hosts);
        const QList<Pin> pins = m_read->pins();
        if (pins.isEmpty()) {
            m_view.tell(Message::done(noPinsMessage()));
            return;
        }
        proc.at(130);
        m_worker = std::make_unique<BackgroundRefresh>(platform::refreshLookups().makeResolver(),
                                                       platform::refreshLookups().makeProbe());
        // The signals are connected before start, so no progress or finished signal can be missed.
        connect(m_worker.get(), &BackgroundRefresh::progressed, this, &PinRefreshRun::showProgress);
        connect(m_worker.get(), &BackgroundRefresh::finished, this, &PinRefreshRun::finish);
        // Shows 0% before the worker's first report.
        showProgress(0, static_cast<int>(pins.size()));
        m_worker->start(pins);
    });
}

void PinRefreshRun::abort() {
    if (m_worker)
        m_worker->abort();
}

void PinRefreshRun::showProgress(int judged, int total) {
    m_view.busy().setProgressCaption(progressCaption(judged, total));
}

void PinRefreshRun::finish(const RefreshPlan& plan) {
    // The worker's thread has ended; the object goes once this signal has returned.
    m_worker.release()->deleteLater();
    m_view.busy().setProgressCaption({});
    // A closed window or an aborted plan shows nothing; end runs either way.
    if (m_view.isOpen() && !plan.aborted)
        present(plan);
    end();
}

void PinRefreshRun::present(const RefreshPlan& plan) {
    Procedure proc(QStringLiteral("frmMain RefreshPins"));
    proc.run([&] {
        proc.at(140);
        // A failure carried in the plan is thrown inside the procedure, not shown as a plan with
        // no changes.
        if (plan.failure)
            throw *plan.failure;
        const QList<PinVerdict> changes = plan.changes();
        if (changes.isEmpty()) {
            m_view.tell(Message::done(nothingToChangeMessage(plan)));
            return;
        }
        proc.at(150);
        // The dialog waits for the user: the window may close, the file may change.
        if (m_view.confirmChanges(plan) != run::Answer::Yes || !m_view.isOpen())
            return;
        proc.at(160);
        write(changes);
    });
}

void PinRefreshRun::write(const QList<PinVerdict>& changes) {
    SiteListEditor editor(m_store, m_list, m_view);
    // The rewrite is built from m_read's own rows, and m_read writes it only while the file still
    // holds what it read.
    switch (m_read->write(m_read->withReplacements(changes))) {
    case RewriteOutcome::FileChanged:
        editor.refill();
        m_view.tell(Message::done(SiteListEditor::fileChangedMessage()));
        return;
    case RewriteOutcome::Unchanged:
        // No line matched a change, so nothing was written and the list is left as it is.
        return;
    case RewriteOutcome::Written:
        editor.refill();
        // The message counts the changed verdicts as passed in.
        m_view.tell(Message::done(writtenMessage(changes.size())));
        return;
    }
}

void PinRefreshRun::end() {
    // The busy hold is released before ended is emitted, so a listener already finds the window
    // free.
    m_read.reset();
    m_busy.reset();
    emit ended();
}

} // namespace fp::sites

#include "moc_PinRefreshRun.cpp"
