#include "purchase/views/supplier_suggestions_view.h"

#include <QMouseEvent>
#include <QPainter>

SupplierSuggestionsModel::SupplierSuggestionsModel(QList<SupplierSearchModel> suppliers, QObject *parent)
    : QAbstractListModel(parent), m_suppliers(std::move(suppliers))
{
}

int SupplierSuggestionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_suppliers.size());
}

QVariant SupplierSuggestionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_suppliers.size())
        return {};
    const SupplierSearchModel &supplier = m_suppliers.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return supplier.entityName;
    case AddressRole:
        return supplier.supplierAddress();
    case GstinRole:
        return supplier.gstin;
    default:
        return {};
    }
}

void SupplierSuggestionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    painter->save();
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const bool highlighted = view && view->currentIndex() == index;
    painter->fillRect(option.rect, highlighted ? option.palette.color(QPalette::Highlight) : QColor(Qt::white));
    const QColor text = highlighted ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black);
    const QColor soft = highlighted ? text : QColor(Qt::darkGray);
    QRect area = option.rect.adjusted(8, 4, -8, -4);

    const QString gstin = index.data(SupplierSuggestionsModel::GstinRole).toString();
    if (!gstin.isEmpty()) {
        const int width = option.fontMetrics.horizontalAdvance(gstin) + 4;
        painter->setPen(soft);
        painter->drawText(QRect(area.right() - width, area.top(), width, area.height()), Qt::AlignRight | Qt::AlignVCenter,
                          gstin);
        area.setRight(area.right() - width - 8);
    }
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(text);
    const QFontMetrics boldMetrics(bold);
    const QRect nameRect(area.left(), area.top(), area.width(), boldMetrics.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(index.data().toString(), Qt::ElideRight, area.width()));
    const QString address = index.data(SupplierSuggestionsModel::AddressRole).toString();
    if (!address.isEmpty()) {
        painter->setFont(option.font);
        painter->setPen(soft);
        const QRect addressRect(area.left(), nameRect.bottom() + 1, area.width(), 2 * option.fontMetrics.height());
        painter->drawText(addressRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, address);
    }
    painter->restore();
}

QSize SupplierSuggestionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

SupplierSuggestionsView::SupplierSuggestionsView(QList<SupplierSearchModel> suppliers, int highlighted, Pick pick,
                                                 int maxWidth, int maxHeight, QWidget *parent)
    : QListView(parent), m_model(new SupplierSuggestionsModel(std::move(suppliers), this)), m_pick(std::move(pick))
{
    setObjectName(QStringLiteral("supplierSuggestions"));
    setModel(m_model);
    setItemDelegate(new SupplierSuggestionDelegate(this));
    setUniformItemSizes(true);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(QStringLiteral("QListView { background: white; border: 1px solid #c8c8c8; border-radius: 6px; }"));
    const int rows = m_model->rowCount();
    setFixedSize(qMax(120, maxWidth), qBound(SupplierSuggestionDelegate::kRowHeight + 4,
                                              rows * SupplierSuggestionDelegate::kRowHeight + 4, qMax(60, maxHeight)));
    if (highlighted >= 0 && highlighted < rows)
        setCurrentIndex(m_model->index(highlighted));
}

void SupplierSuggestionsView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    if (currentIndex().isValid())
        scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
}

void SupplierSuggestionsView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && m_pick) {
        event->accept();
        const SupplierSearchModel chosen = m_model->supplierAt(index.row());
        Pick pick = m_pick; // the pick closes this list
        pick(chosen);
        return;
    }
    QListView::mousePressEvent(event);
}
