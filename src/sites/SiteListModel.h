#pragma once

#include "sites/FileFingerprint.h"
#include "sites/SiteList.h"

#include <QAbstractTableModel>

namespace fp::sites {

// The site list as the "Edit URLS" tab shows it: columns "DNS", "URL" and "Desc.", one row
// per line of the hosts file. The view asks for the visible rows only, so 150,000 rows cost
// no more than the lines themselves.
class SiteListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Dns = 0, Url = 1, Desc = 2 };

    explicit SiteListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const SiteList& rows() const { return m_rows; }
    std::int32_t count() const { return m_rows.count(); }
    void appendRows(const SiteList& rows);
    void appendRow(SiteColumns columns);
    void removeSite(std::int32_t row);
    void clear();

    // What the rows were filled from (or last written to): a rewrite from the list is allowed
    // only while the file still holds it. Clearing the list forgets it.
    const FileFingerprint& source() const { return m_source; }
    void setSource(FileFingerprint source) { m_source = std::move(source); }

private:
    SiteList m_rows;
    FileFingerprint m_source;
};

} // namespace fp::sites
