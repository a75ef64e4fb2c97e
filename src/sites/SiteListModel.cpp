#include "sites/SiteListModel.h"

namespace fp::sites {

SiteListModel::SiteListModel(QObject* parent) : QAbstractTableModel(parent) {}

int SiteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.count();
}

int SiteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant SiteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const SiteColumns columns = m_rows.columns(index.row());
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

bool SiteListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    SiteColumns columns = m_rows.columns(index.row());
    QString& field = index.column() == Dns   ? columns.address
                     : index.column() == Url ? columns.host
                                             : columns.comment;
    if (field == value.toString())
        return false;
    field = value.toString();
    m_rows.setColumns(index.row(), std::move(columns));
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags SiteListModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void SiteListModel::appendRows(const SiteList& rows) {
    if (rows.isEmpty())
        return;
    beginInsertRows({}, count(), count() + rows.count() - 1);
    m_rows.append(rows);
    endInsertRows();
}

void SiteListModel::appendRow(SiteColumns columns) {
    beginInsertRows({}, count(), count());
    m_rows.append(std::move(columns));
    endInsertRows();
}

void SiteListModel::removeSite(std::int32_t row) {
    beginRemoveRows({}, row, row);
    m_rows.remove(row);
    endRemoveRows();
}

void SiteListModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_source = {};
    endResetModel();
}

} // namespace fp::sites
