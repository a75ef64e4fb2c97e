#pragma once

#include "sites/SiteListModel.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace fp::sites {

// The main window's side of the hosts file: TotalSites and ListedSites, and the procedures
// that append, fill and save. The window shows TotalSites through totalSitesChanged.
class HostsStore final : public QObject {
    Q_OBJECT
public:
    explicit HostsStore(QObject* parent = nullptr);

    std::int32_t TotalSites() const { return m_totalSites; }
    void setTotalSites(std::int32_t sites);
    std::int32_t ListedSites() const { return m_listedSites; }
    void setListedSites(std::int32_t sites) { m_listedSites = sites; }

    // "3 Total Sites": the caption of both count labels.
    static QString totalSitesCaption(std::int32_t sites);

    // Appends one SiteEntry, counts it and waits one second. A leading "www." is dropped
    // from the host, in the caller's variable too. False after a reported failure.
    bool Add_To_List(const QString& address, QString& host, const QString& comment);
    // Adds one row per line of the hosts file, creating a missing file first; the list
    // remembers the content it was filled from.
    bool Fill_List(SiteListModel& list);
    // How a save ended.
    enum class SaveOutcome {
        Saved,
        FileChanged, // the file no longer held what the list was filled from: nothing written
        Failed,      // reported
    };
    // Replaces the hosts file by the rows of the list, only while the file still holds what the
    // list was filled from (or last wrote); the list then remembers what it wrote.
    SaveOutcome Save_Urls(SiteListModel& list);
    // True when the hosts file no longer holds what the list was filled from (or last wrote).
    bool fileChangedSince(SiteListModel& list) const;

    // Start-up steps, run inside the window's load: they throw to its handler.
    void createHostsFileIfMissing();
    void countSitesAtStartUp();

signals:
    void totalSitesChanged(std::int32_t sites);

private:
    std::int32_t m_totalSites = 0;
    std::int32_t m_listedSites = 0;
};

} // namespace fp::sites
