/*
 * Runs the search-engine preset while holding the window's busy state. It resolves each preset
 * row's ping host in turn and writes the address under the row's written host to the store. It
 * reports each row on the status line and collects the labels of engines whose last row was
 * written. Each step is marked with proc.at so that a failure can be placed.
 */
#include "preset/PresetRun.h"

#include "errors/Procedure.h"
#include "preset/SearchEngines.h"
#include "run/Pause.h"
#include "sites/HostsStore.h"
#include "sites/ICMP.h"
#include "sites/NameLookUp.h"

namespace fp::preset {

PresetRun::PresetRun(sites::HostsStore& store, PresetView& view) : m_store(store), m_view(view) {}

void PresetRun::run() {
    const run::BusyState::Hold busy(m_view.busy());
    // A second press while the window is busy, for example during the pause below, returns at
    // once.
    if (!busy.entered())
        return;
    addAll();
}

void PresetRun::addAll() {
    sites::ICMP icmp;
    Procedure proc(QStringLiteral("frmMain cmdSE_Click"));
    proc.run([&] {
        proc.at(110);
        m_view.showWorking(true);
        run::Pause(1000);
        // The pause lets events run, so the window may have closed by the time it ends.
        if (!m_view.isOpen())
            return;
        proc.at(120);
        m_view.enableAdding(false);
        m_view.showExample(false);
        proc.at(130);
        m_view.loadResults();
        proc.at(140);
        for (const PresetRow& row : presetRows()) {
            const sites::LookUp found = sites::lookUp(icmp, row.pingHost);
            m_view.progress(row.statusText);
            if (!found.address) {
                m_view.progress(row.failureText);
                continue;
            }
            QString host = row.writtenHost;
            const bool added = m_store.Add_To_List(*found.address, host, row.comment);
            if (!m_view.isOpen())
                return; // what was written stays; nobody is left to show the rest to
            if (!added) {
                m_view.progress(row.failureText);
            } else if (!row.resultLabel.isEmpty()) {
                m_shown.append(row.resultLabel);
                m_view.showResult(row.resultLabel);
            }
        }
        proc.at(150);
        m_view.presentResults(m_shown);
        proc.at(160);
        m_view.enableAdding(true);
        m_view.showWorking(false);
        m_view.progress({});
        m_view.showExample(true);
    });
}

} // namespace fp::preset
