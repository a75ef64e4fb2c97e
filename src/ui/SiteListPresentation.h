#pragma once

#include <QIcon>
#include <QIdentityProxyModel>

namespace fp::ui {

// The site list as the list view shows it: every row with the small site picture, and the
// three column headers with their pictures.
class SiteListPresentation final : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit SiteListPresentation(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QIcon m_rowIcon;
    QIcon m_headerIcons[3];
};

} // namespace fp::ui
