#include "sites/SiteListEditor.h"

#include "errors/Procedure.h"
#include "sites/HostsFile.h"
#include "sites/HostsStore.h"
#include "sites/SiteListModel.h"

namespace fp::sites {

SiteListEditor::SiteListEditor(HostsStore& store, SiteListModel& list, SiteListView& view)
    : m_store(store), m_list(list), m_view(view) {}

QString SiteListEditor::fileChangedMessage() {
    return QStringLiteral("The hosts file was changed by another program. The list has been "
                          "reloaded; nothing was saved.");
}

void SiteListEditor::refill() {
    m_list.clear();
    m_store.Fill_List(m_list);
    m_store.setListedSites(m_list.count());
}

void SiteListEditor::reload() {
    refill();
    m_view.tell(run::Message::done(fileChangedMessage()));
}

bool SiteListEditor::reloadIfChanged() {
    if (!m_store.fileChangedSince(m_list))
        return false;
    reload();
    return true;
}

void SiteListEditor::deleteSite(std::optional<std::int32_t> row) {
    const run::BusyState::Hold busy(m_view.busy());
    if (!busy.entered())
        return;
    Procedure proc(QStringLiteral("frmMain cmdDelete_Click"));
    proc.run([&] {
        proc.at(110);
        if (m_list.count() == 0 || !row || *row < 0 || *row >= m_list.count())
            return;
        if (reloadIfChanged())
            return;
        proc.at(120);
        const QString address = m_list.data(m_list.index(*row, SiteListModel::Dns)).toString();
        if (m_view.ask(QStringLiteral("You sure you want to delete \"") + address +
                       QStringLiteral("?\"")) == run::Answer::No)
            return;
        proc.at(130);
        m_view.enableSave();
        m_list.removeSite(*row);
        proc.at(140);
        // The question let events run: an addition or another program may have written.
        if (reloadIfChanged() || !m_store.Save_Urls(m_list))
            return;
        proc.at(150);
        refill();
    });
}

void SiteListEditor::clearList() {
    const run::BusyState::Hold busy(m_view.busy());
    if (!busy.entered())
        return;
    Procedure proc(QStringLiteral("frmMain cmdClear_Click"));
    proc.run([&] {
        proc.at(110);
        if (m_list.count() == 0)
            return;
        proc.at(120);
        if (m_view.ask(QStringLiteral("Are you sure you want to clear the entire list?")) ==
            run::Answer::No)
            return;
        proc.at(130);
        // The machine's own name lines stay, and are what the count then shows.
        const std::int32_t kept = HostsFile::clear();
        proc.at(140);
        refill();
        proc.at(150);
        m_store.setTotalSites(kept);
    });
}

void SiteListEditor::saveList() {
    const run::BusyState::Hold busy(m_view.busy());
    if (!busy.entered())
        return;
    Procedure proc(QStringLiteral("frmMain cmdSave_Click"));
    proc.run([&] {
        proc.at(110);
        if (reloadIfChanged() || !m_store.Save_Urls(m_list))
            return;
        proc.at(120);
        m_view.tell(run::Message::done(QStringLiteral("Changes have been saved.")));
        proc.at(130);
        m_store.setListedSites(m_list.count());
    });
}

} // namespace fp::sites
