#pragma once

#include "run/RunView.h"

#include <QStringList>

namespace fp::sites {
class HostsStore;
} // namespace fp::sites

namespace fp::preset {

// The window of the preset run: besides the adding controls and the status line (progress),
// the example line that the status line covers, and the result dialog.
class PresetView : public run::AddingView {
public:
    virtual void showExample(bool shown) = 0;
    // Loads the result dialog hidden; one still loaded from an earlier run keeps its labels.
    virtual void loadResults() = 0;
    // Shows an engine's label (its objectName) in the result dialog.
    virtual void showResult(const QString& label) = 0;
    // Shows the result dialog without modality, with at least the labels of this run: a dialog
    // that the user closed during the run comes back with them.
    virtual void presentResults(const QStringList& labelsOfThisRun) = 0;
};

// Adds the search-engine preset: every host of the table that resolves gets its SiteEntry, and
// the result dialog lists the engines whose last host was written. Does nothing while the
// window is busy; ends at the next row when the window has closed.
class PresetRun {
public:
    PresetRun(sites::HostsStore& store, PresetView& view);

    void run();

private:
    void addAll();

    sites::HostsStore& m_store;
    PresetView& m_view;
    QStringList m_shown;
};

} // namespace fp::preset
