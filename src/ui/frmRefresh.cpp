#include "ui/frmRefresh.h"

#include "controls/XDWButton.h"
#include "sites/ICMP.h"
#include "ui/Pictures.h"
#include "ui_frmRefresh.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace fp::ui {

namespace {

using sites::PinVerdict;

QString dotted(const platform::Ipv4Address& address) {
    return sites::ICMP::DottedAddress(address);
}

// Rows as high as their wrapped text needs in the column's width: the view measures a row with
// no width to wrap at.
class WrappingDelegate final : public QStyledItemDelegate {
public:
    explicit WrappingDelegate(QTreeWidget* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem wrapped = option;
        wrapped.rect.setSize({columnWidth(index.column()), 1 << 16});
        wrapped.features |= QStyleOptionViewItem::WrapText;
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

private:
    // The last column stretches to the list's edge; the list's own size is known before it is
    // first shown, its viewport's is not.
    int columnWidth(int column) const {
        const QHeaderView* header = m_list->header();
        if (column < header->count() - 1)
            return header->sectionSize(column);
        const int inside = m_list->width() - 2 * m_list->frameWidth() -
                           m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        return std::max(header->sectionSize(column), inside - header->sectionPosition(column));
    }

    QTreeWidget* m_list;
};

void setColumns(QTreeWidget* list, const QStringList& headers, const QList<int>& widths) {
    list->setHeaderLabels(headers);
    // A column is never narrower than its heading in the font the desktop gives.
    for (int column = 0; column < widths.size(); ++column)
        list->header()->resizeSection(
            column, std::max(widths[column], list->header()->sectionSizeHint(column)));
    list->header()->setStretchLastSection(true);
    // The reason is a sentence: it wraps in its column, the row as high as it needs.
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setItemDelegate(new WrappingDelegate(list));
}

void addRow(QTreeWidget* list, const QStringList& columns) {
    auto* item = new QTreeWidgetItem(list, columns);
    // The reason can be long: the whole of it shows when the pointer rests on the row.
    item->setToolTip(columns.size() - 1, columns.last());
}

} // namespace

frmRefresh::frmRefresh(QWidget* parent)
    : MessageDialog(parent), m_ui(std::make_unique<::Ui::frmRefresh>()) {
    m_ui->setupUi(this);
    finishForm();
    setFormFont(m_ui->lblQuestion, 8.25, true);
    for (QLabel* label : {m_ui->lblChanges, m_ui->lblKept})
        setFormFont(label, 8.25, true);
    showPicture(m_ui->Image1, QStringLiteral("question"));
    setColumns(m_ui->lstChanges,
               {QStringLiteral("Site"), QStringLiteral("Pinned address"),
                QStringLiteral("New address"), QStringLiteral("Why")},
               {130, 100, 100});
    setColumns(m_ui->lstKept,
               {QStringLiteral("Site"), QStringLiteral("Pinned address"), QStringLiteral("Why")},
               {130, 100});
    connect(m_ui->cmdYes, &controls::XDWButton::Click, this, [this] { answer(run::Answer::Yes); });
    connect(m_ui->cmdNo, &controls::XDWButton::Click, this, [this] { answer(run::Answer::No); });
}

frmRefresh::~frmRefresh() = default;

QString frmRefresh::question(qsizetype changes) {
    return changes == 1
               ? QStringLiteral("1 pinned address no longer serves its site. Write the "
                                "replacement below to the hosts file?")
               : QStringLiteral("%1 pinned addresses no longer serve their sites. Write the "
                                "replacements below to the hosts file?")
                     .arg(changes);
}

run::Answer frmRefresh::ask(const sites::RefreshPlan& plan, QWidget* parent) {
    frmRefresh dialog(parent);
    dialog.showPlan(plan);
    dialog.exec();
    return dialog.m_answer;
}

void frmRefresh::showPlan(const sites::RefreshPlan& plan) {
    qsizetype changes = 0;
    for (const PinVerdict& verdict : plan.verdicts) {
        const QString host = verdict.pin.host;
        const QString pinned = dotted(verdict.pin.address);
        if (verdict.replacement) {
            addRow(m_ui->lstChanges,
                   {host, pinned, dotted(*verdict.replacement), verdict.reason()});
            ++changes;
        } else if (verdict.kind != PinVerdict::Kind::Current) {
            addRow(m_ui->lstKept, {host, pinned, verdict.reason()});
        }
    }
    m_ui->lblQuestion->setText(question(changes));
    const bool kept = m_ui->lstKept->topLevelItemCount() > 0;
    m_ui->lblKept->setText(kept ? QStringLiteral("Left as they are:")
                                : QStringLiteral("Every other pinned address is current."));
    m_ui->lstKept->setVisible(kept);
    if (!kept) {
        // No empty box: the buttons come up below the line that says all else is current.
        const int unused = m_ui->lstKept->geometry().bottom() - m_ui->lblKept->geometry().bottom();
        changeFormHeight(height() - unused, {m_ui->cmdYes, m_ui->cmdNo});
    }
    if (m_ui->lstChanges->topLevelItemCount() > 0)
        m_ui->lstChanges->setCurrentItem(m_ui->lstChanges->topLevelItem(0));
}

bool frmRefresh::Form_KeyDown(int keyCode) {
    return enterPresses(keyCode, [this] { answer(run::Answer::Yes); });
}

QString frmRefresh::message() const {
    return m_ui->lblQuestion->text();
}

void frmRefresh::answer(run::Answer answer) {
    m_answer = answer;
    closeDialog();
}

} // namespace fp::ui
