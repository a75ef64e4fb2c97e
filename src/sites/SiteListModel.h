#pragma once

#include "sites/FileFingerprint.h"
#include "sites/SiteList.h"

#include <QAbstractTableModel>

#include <optional>
#include <utility>

namespace fp::sites {

// The site list as the "Edit URLS" tab shows it: columns "DNS", "URL" and "Desc.", one row
// per line of the hosts file. The view asks for the rows it shows only, and a row's line is
// read from the file when it is asked for, so a list of a million lines costs little more
// than its line index.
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
    void appendRow(SiteColumns columns);
    void removeSite(std::int32_t row);
    void clear();

    // Adds the rows read from the file after those already there; the list remembers what the
    // file then held (`source`).
    void appendFileRows(SiteList rows, FileFingerprint source);
    // The list was just written to the file: its rows become the file's lines as written.
    void showWritten(SiteList rows, FileFingerprint source);
    // True while the rows are the file's lines exactly as last read or written, unedited.
    bool showsItsSource() const { return m_showsSource; }

    // What the rows were filled from (or last written to): a rewrite from the list is allowed
    // only while the file still holds it. Clearing the list forgets it.
    FileFingerprint& source() { return m_source; }
    const FileFingerprint& source() const { return m_source; }

signals:
    // A row on show found the file changed underfoot (rewritten in place by another program):
    // its rows show nothing until the list is filled again. Sent once per fill, after the event.
    void sourceChangedUnderfoot();

private:
    // Rows are shown column by column: the columns of the row read last are kept.
    const SiteColumns& columnsOf(int row) const;
    void edited();
    // Shows the file's rows, as they are, in place of whatever the list held.
    void resetToFileRows(SiteList rows);

    SiteList m_rows;
    FileFingerprint m_source;
    bool m_showsSource = false;
    mutable std::optional<std::pair<int, SiteColumns>> m_lastRow;
    mutable bool m_toldChanged = false;
};

} // namespace fp::sites
