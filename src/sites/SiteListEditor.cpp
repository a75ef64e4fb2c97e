/*
 * Carries out the window's delete, clear and save commands against the hosts file. Each command
 * takes the window's busy hold and returns at once if it is already held, then runs its steps
 * inside a Procedure whose at() calls mark how far it got. A file that changed since the list was
 * read is never written over: the list is emptied, filled from the file again and the user told
 * instead. Deleting and saving also refuse to remove or change the lines that give the machine its
 * own names.
 */
#include "sites/SiteListEditor.h"

#include "errors/Procedure.h"
#include "platform/RuntimeError.h"
#include "sites/HostsFile.h"
#include "sites/HostsStore.h"
#include "sites/SiteListModel.h"
#include "sites/SystemNames.h"

#include <QSysInfo>

#include <algorithm>

namespace fp::sites {

SiteListEditor::SiteListEditor(HostsStore& store, SiteListModel& list, SiteListView& view)
    : m_store(store), m_list(list), m_view(view) {}

QString SiteListEditor::fileChangedMessage() {
    return QStringLiteral("The hosts file was changed by another program. The list has been "
                          "reloaded; nothing was saved.");
}

QString SiteListEditor::systemLinesMessage() {
    return QStringLiteral("The lines that give this computer its own names (such as localhost) "
                          "cannot be deleted or changed. Nothing was saved.");
}

// A list still showing the file unedited is kept as it is, so no fill is needed; the count is set
// in both cases.
void SiteListEditor::refill() {
    if (!showsTheFile())
        fillAgain();
    m_store.setListedSites(m_list.count());
}

void SiteListEditor::reloadChangedFile() {
    const run::BusyState::Hold busy(m_view.busy());
    if (!busy.entered())
        return;
    reload();
}

// A list with any edit is never taken as the file, even when the file itself has not changed.
bool SiteListEditor::showsTheFile() {
    try {
        return m_list.showsItsSource() && !m_store.fileChangedSince(m_list);
    } catch (const RuntimeError&) {
        return false; // the fill says what is wrong
    }
}

// Emptying first means the fill starts from no rows, so its rows take the place of the old ones
// instead of following them.
void SiteListEditor::fillAgain() {
    m_list.clear();
    m_store.Fill_List(m_list);
    m_store.setListedSites(m_list.count());
}

void SiteListEditor::reload() {
    fillAgain();
    m_view.tell(run::Message::done(fileChangedMessage()));
}

// The deleted row's own file line is checked first, then every file line an edit replaces; an
// added row has no file line and cannot match.
bool SiteListEditor::changesSystemLines(std::optional<std::int32_t> deleted) const {
    const QString machine = QSysInfo::machineHostName();
    const auto isSystem = [&](const QByteArray& line) { return isSystemNameLine(line, machine); };
    if (deleted) {
        if (const std::optional<QByteArray> line = m_list.rows().fileLine(*deleted))
            if (isSystem(*line))
                return true;
    }
    const std::vector<QByteArray> replaced = m_list.rows().replacedLines();
    return std::any_of(replaced.begin(), replaced.end(), isSystem);
}

bool SiteListEditor::reloadIfChanged() {
    if (!m_store.fileChangedSince(m_list))
        return false;
    reload();
    return true;
}

// Only Saved counts as success; any other outcome except FileChanged leaves the list as it stands.
bool SiteListEditor::saved(HostsStore::SaveOutcome outcome) {
    if (outcome == HostsStore::SaveOutcome::FileChanged)
        reload();
    return outcome == HostsStore::SaveOutcome::Saved;
}

void SiteListEditor::deleteSite(std::optional<std::int32_t> row) {
    const run::BusyState::Hold busy(m_view.busy());
    if (!busy.entered())
        return;
    Procedure proc(QStringLiteral("frmMain cmdDelete_Click"));
    proc.run([&] {
        proc.at(110);
        // Bounds come first, so a row index the list no longer has (row 5 of a 5-row list) does
        // nothing.
        if (m_list.count() == 0 || !row || *row < 0 || *row >= m_list.count())
            return;
        if (reloadIfChanged())
            return;
        proc.at(115);
        // Checked before the removal, while the row still finds its file line.
        if (changesSystemLines(*row)) {
            m_view.tell(run::Message::done(systemLinesMessage()));
            return;
        }
        proc.at(120);
        const QString address = m_list.data(m_list.index(*row, SiteListModel::Dns)).toString();
        if (m_view.ask(QStringLiteral("You sure you want to delete \"") + address +
                       QStringLiteral("?\"")) == run::Answer::No)
            return;
        proc.at(130);
        // Enabled before the removal, so the deletion can still be saved with the button if the
        // write below does not happen.
        m_view.enableSave();
        m_list.removeSite(*row);
        proc.at(140);
        // The question let events run: an addition or another program may have written.
        if (reloadIfChanged() || !saved(m_store.Save_Urls(m_list)))
            return;
        proc.at(150);
        // Keeps the rows if the write left them showing the file, and fills them again otherwise.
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
        // The machine's own name lines stay, and are what the count then shows. A file that
        // changed since it was read for the clear is shown again instead.
        std::int32_t kept = 0;
        try {
            // The file is cleared directly, not through the list, which is why the list is
            // refilled afterwards to show what the file now holds.
            kept = HostsFile::clear();
        } catch (const HostsFile::FileChanged&) {
            reload();
            return;
        }
        proc.at(140);
        refill();
        proc.at(150);
        // Set after the refill, so the total shows the kept lines rather than the refilled count.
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
        // Checked before the system-line test, whose row lines would otherwise come from an
        // outdated file.
        if (reloadIfChanged())
            return;
        proc.at(115);
        if (changesSystemLines(std::nullopt)) {
            m_view.tell(run::Message::done(systemLinesMessage()));
            return;
        }
        if (!saved(m_store.Save_Urls(m_list)))
            return;
        proc.at(120);
        m_view.tell(run::Message::done(QStringLiteral("Changes have been saved.")));
        proc.at(130);
        m_store.setListedSites(m_list.count());
    });
}

} // namespace fp::sites
