/*
 * Presents a SiteList as a three-column Qt table and turns cell edits into SiteList changes. Rows
 * are read lazily: columnsOf caches the columns of the row read last, so the three cells of one
 * row cost a single read. m_showsSource records whether the rows are still the file's lines
 * unedited; every edit clears it, while a reset to file rows or a shown write sets it. A row read
 * that finds its source changed is reported once per fill, through a queued signal.
 */
#include "sites/SiteListModel.h"

namespace fp::sites {

SiteListModel::SiteListModel(QObject* parent) : QAbstractTableModel(parent) {}

int SiteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.count();
}

int SiteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

// A cache hit needs the same row number; every edit, write or reset drops the cache, so a row is
// never shown from before a change.
const SiteColumns& SiteListModel::columnsOf(int row) const {
    if (!m_lastRow || m_lastRow->first != row) {
        m_lastRow.emplace(row, m_rows.columns(row));
        // Checked after the read, since a read is what finds the change; m_toldChanged keeps later
        // reads quiet until the next reset or clear.
        if (!m_toldChanged && m_rows.sourceChanged()) {
            m_toldChanged = true;
            // Not from inside the view's painting: once the event that asked has ended. Asking
            // for data changes nothing the view sees, so the model itself is not const here.
            auto* self = const_cast<SiteListModel*>(this);
            QMetaObject::invokeMethod(
                self, [self] { emit self->sourceChangedUnderfoot(); }, Qt::QueuedConnection);
        }
    }
    return m_lastRow->second;
}

QVariant SiteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const SiteColumns& columns = columnsOf(index.row());
    switch (index.column()) {
    case Dns:
        return columns.address;
    case Url:
        return columns.host;
    case Desc:
        return columns.comment;
    default:
        return {};
    }
}

QVariant SiteListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Dns:
        return QStringLiteral("DNS");
    case Url:
        return QStringLiteral("URL");
    case Desc:
        return QStringLiteral("Desc.");
    default:
        return {};
    }
}

// Writes only on EditRole and only when the text differs, so closing a cell editor without
// changing anything leaves the list still showing its source.
bool SiteListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    SiteColumns columns = columnsOf(index.row());
    // Any column other than Dns or Url, which is Desc, edits the comment.
    QString& field = index.column() == Dns   ? columns.address
                     : index.column() == Url ? columns.host
                                             : columns.comment;
    if (field == value.toString())
        return false;
    field = value.toString();
    m_rows.setColumns(index.row(), std::move(columns));
    edited();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags SiteListModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void SiteListModel::edited() {
    m_lastRow.reset();
    m_showsSource = false;
}

// With rows already there, the list is marked edited even for an empty batch, so refill never
// takes the combined rows for the file as it stands.
void SiteListModel::appendFileRows(SiteList rows, FileFingerprint source) {
    m_source = std::move(source);
    if (count() == 0) {
        // A fresh fill: the view lays the rows out once.
        resetToFileRows(std::move(rows));
        return;
    }
    edited();
    // An empty batch inserts nothing: beginInsertRows would otherwise get a last row before its
    // first.
    if (rows.isEmpty())
        return;
    beginInsertRows({}, count(), count() + rows.count() - 1);
    m_rows.append(rows);
    endInsertRows();
}

// With the same count the rows are swapped in place and the view is not reset, so it keeps its
// scroll position and selection; a different count needs a reset.
void SiteListModel::showWritten(SiteList rows, FileFingerprint source) {
    const bool hadEdits = !m_showsSource;
    m_source = std::move(source);
    if (rows.count() != count()) {
        resetToFileRows(std::move(rows));
        return;
    }
    m_rows = std::move(rows);
    m_lastRow.reset();
    m_toldChanged = false;
    m_showsSource = true;
    // An edited row now shows its line as the file holds it.
    if (hadEdits && count() > 0)
        emit dataChanged(index(0, 0), index(count() - 1, columnCount() - 1),
                         {Qt::DisplayRole, Qt::EditRole});
}

void SiteListModel::resetToFileRows(SiteList rows) {
    beginResetModel();
    m_rows = std::move(rows);
    m_lastRow.reset();
    m_toldChanged = false;
    m_showsSource = true;
    endResetModel();
}

void SiteListModel::appendRow(SiteColumns columns) {
    // The insertion is announced before the append, as Qt requires, using the count before it: a
    // 3-row list announces row 3.
    beginInsertRows({}, count(), count());
    m_rows.append(std::move(columns));
    edited();
    endInsertRows();
}

void SiteListModel::removeSite(std::int32_t row) {
    // The row must be in range; deleteSite checks it before calling.
    beginRemoveRows({}, row, row);
    m_rows.remove(row);
    edited();
    endRemoveRows();
}

void SiteListModel::clear() {
    beginResetModel();
    m_rows.clear();
    // Forgetting the source means no rewrite is allowed from this list until it is filled again.
    m_source = {};
    m_showsSource = false;
    m_lastRow.reset();
    m_toldChanged = false;
    endResetModel();
}

} // namespace fp::sites

#include "moc_SiteListModel.cpp"
