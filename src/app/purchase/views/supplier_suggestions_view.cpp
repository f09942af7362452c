#include "purchase/views/supplier_suggestions_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// A scroll bar drawn as two plain fills where the style puts its groove and
// handle, so that pressing and dragging still follow the style. The style's
// own drawing, blended over the list's full height, costs more than the rows.
class PlainScrollBar : public QScrollBar {
public:
    explicit PlainScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xf0, 0xf0, 0xf0));
        painter.fillRect(handle.adjusted(2, 0, -2, 0), isSliderDown() ? QColor(0x9e, 0x9e, 0x9e) : QColor(0xbd, 0xbd, 0xbd));
    }
};

} // namespace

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
    // Everything that lays the rows out again is set before the rows come.
    setItemDelegate(new SupplierSuggestionDelegate(this));
    setUniformItemSizes(true);
    // Thousands of rows are laid out a batch at a time: the first batch, which
    // holds the rows in view and the highlighted one, at once and the rest over
    // the next turns.
    setLayoutMode(QListView::Batched);
    setBatchSize(qMax(kLayoutBatch, highlighted + kLayoutBatch));
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(QStringLiteral("QListView { background: white; border: 1px solid #c8c8c8; border-radius: 6px; }"));
    setVerticalScrollBar(new PlainScrollBar(this));
    // Names are elided to the row: the list never scrolls sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int rows = m_model->rowCount();
    setFixedSize(qMax(120, maxWidth), qBound(SupplierSuggestionDelegate::kRowHeight + 4,
                                              rows * SupplierSuggestionDelegate::kRowHeight + 4, qMax(60, maxHeight)));
    setModel(m_model);
    if (highlighted >= 0 && highlighted < rows)
        setCurrentIndex(m_model->index(highlighted));
    // Laid out now rather than on the next turn, which would draw the list a second time.
    executeDelayedItemsLayout();
}

void SupplierSuggestionsView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    if (currentIndex().isValid())
        scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
}

QModelIndex SupplierSuggestionsView::rowAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (index.isValid() || !viewport()->rect().contains(position))
        return index;
    // While later batches are still being laid out the view finds no row at
    // all; the rows are all of one height from the top.
    const int row = (position.y() + verticalOffset()) / SupplierSuggestionDelegate::kRowHeight;
    return row >= 0 && row < m_model->rowCount() ? m_model->index(row) : QModelIndex();
}

void SupplierSuggestionsView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = rowAt(event->position().toPoint());
    if (index.isValid() && m_pick) {
        event->accept();
        const SupplierSearchModel chosen = m_model->supplierAt(index.row());
        Pick pick = m_pick; // the pick closes this list
        pick(chosen);
        return;
    }
    QListView::mousePressEvent(event);
}
