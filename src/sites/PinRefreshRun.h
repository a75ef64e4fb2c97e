#pragma once

#include "run/BusyState.h"
#include "sites/PinRefresh.h"
#include "sites/PinnedLines.h"
#include "sites/SiteListEditor.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace fp::sites {

class BackgroundRefresh;

// The window of a refresh of pins: the site list's window, and the dialog that shows a plan.
class RefreshView : public SiteListView {
public:
    // Shows every change (host, pinned address, new address, why) and the pins left as they
    // are, and asks whether to write the changes. Called only for a plan with changes.
    virtual run::Answer confirmChanges(const RefreshPlan& plan) = 0;
};

// Refreshes the pins of the hosts file from the window: the look-ups and probes run on a
// worker (BackgroundRefresh) while the window stays responsive; the run holds the window's busy
// state from start to end and shows its progress in the caption ("%"), which keeps the tabs.
// The plan is shown before anything is written, and the changes go into the file in one
// rewrite, only while it still holds what was read: a file that changed meanwhile (another
// program, an addition) is reloaded into the list and the user told.
class PinRefreshRun final : public QObject {
    Q_OBJECT
public:
    PinRefreshRun(HostsStore& store, SiteListModel& list, RefreshView& view,
                  QObject* parent = nullptr);
    ~PinRefreshRun() override;

    static QString progressCaption(int judged, int total);
    static QString noPinsMessage();
    static QString nothingToChangeMessage(const RefreshPlan& plan);
    static QString writtenMessage(qsizetype changes);

    // Refreshes the pins of these hosts, or of every pinned site when none is named. Does
    // nothing while the window is busy.
    void start(const QStringList& hosts = {});
    // Stops the look-ups and probes; the run then ends without writing.
    void abort();
    bool isRunning() const { return m_worker != nullptr; }

signals:
    // The run has ended, in whatever way, and released the busy state.
    void ended();

private:
    void begin(const QStringList& hosts);
    void showProgress(int judged, int total);
    void finish(const RefreshPlan& plan);
    void present(const RefreshPlan& plan);
    void write(const QList<PinVerdict>& changes);
    void end();

    HostsStore& m_store;
    SiteListModel& m_list;
    RefreshView& m_view;
    std::optional<PinnedLines> m_read; // the file as the refresh read it
    std::unique_ptr<run::BusyState::Hold> m_busy;
    std::unique_ptr<BackgroundRefresh> m_worker;
};

} // namespace fp::sites
