/*
 * A proxy that passes a site model through unchanged but adds icons: one in the first column of
 * every row, and one on each of the first three horizontal headers. All four icons are loaded from
 * the resource paths once, at construction.
 */
#include "ui/SiteListPresentation.h"

namespace fp::ui {

SiteListPresentation::SiteListPresentation(QObject* parent)
    : QIdentityProxyModel(parent), m_rowIcon(QStringLiteral(":/pictures/site-row.svg")),
      m_headerIcons{QIcon(QStringLiteral(":/pictures/header-dns.svg")),
                    QIcon(QStringLiteral(":/pictures/header-url.svg")),
                    QIcon(QStringLiteral(":/pictures/header-desc.svg"))} {}

QVariant SiteListPresentation::data(const QModelIndex& index, int role) const {
    if (role == Qt::DecorationRole && index.column() == 0)
        return m_rowIcon;
    return QIdentityProxyModel::data(index, role);
}

QVariant SiteListPresentation::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    // Other roles, vertical headers and sections outside 0..2 fall back to the source model's
    // header data.
    if (role == Qt::DecorationRole && orientation == Qt::Horizontal && section >= 0 && section < 3)
        return m_headerIcons[section];
    return QIdentityProxyModel::headerData(section, orientation, role);
}

} // namespace fp::ui
