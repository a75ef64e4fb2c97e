#pragma once

#include "run/RunView.h"
#include "sites/HostsStore.h"

#include <cstdint>
#include <optional>

namespace fp::sites {

class SiteListModel;

// The window of the site list: the "Save List" button besides the run's interface.
class SiteListView : public run::RunView {
public:
    virtual void enableSave() = 0;
};

// Deleting a site, clearing the list and saving it. None of them runs while the window is
// busy (an addition waits), and none rewrites the hosts file from a list that no longer shows
// it: the list is refilled and the user told instead.
class SiteListEditor {
public:
    SiteListEditor(HostsStore& store, SiteListModel& list, SiteListView& view);

    static QString fileChangedMessage();
    static QString systemLinesMessage();

    // Makes the list show the hosts file: a list that shows it as it stands is kept, any other
    // is emptied and filled from the file.
    void refill();
    // The file changed under the rows on show: the list is filled again and the user told,
    // unless the window is busy (what it runs checks the file before it writes).
    void reloadChangedFile();
    // Deletes the row (of the list) after the user's confirmation; nothing without a row.
    void deleteSite(std::optional<std::int32_t> row);
    void clearList();
    void saveList();

private:
    bool showsTheFile();
    void fillAgain();
    bool reloadIfChanged();
    void reload();
    // True after a save; a file changed meanwhile is shown again and the user told.
    bool saved(HostsStore::SaveOutcome outcome);
    // True when deleting the row, or writing the list's edits, would remove or change a line
    // the machine needs for its own names (as "Clear List" keeps them).
    bool changesSystemLines(std::optional<std::int32_t> deleted) const;

    HostsStore& m_store;
    SiteListModel& m_list;
    SiteListView& m_view;
};

} // namespace fp::sites
