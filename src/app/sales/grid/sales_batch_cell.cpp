#include "sales/grid/sales_batch_cell.h"

#include "widgets/focus_handle.h"
#include "widgets/search/common_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

// Never offered: a batch list has no create entry.
SalesInventoryItemData unusedCreateOption()
{
    SalesInventoryItemData option;
    option.inventoryID = QStringLiteral("\x01");
    return option;
}

QCoro::Task<QList<SalesInventoryItemData>> readyOptions(QList<SalesInventoryItemData> options)
{
    co_return options;
}

} // namespace

SalesBatchCell::SalesBatchCell(SuggestionsFn suggestions, QWidget *parent) : QWidget(parent)
{
    QPointer<SalesBatchCell> self(this);
    m_search = new CommonSearch<SalesInventoryItemData>(
        [suggestions](QString) { return readyOptions(suggestions ? suggestions() : QList<SalesInventoryItemData>()); },
        [](const SalesInventoryItemData &option) { return option.batchNo; },
        [self](const SalesInventoryItemData &option) {
            if (!self)
                return;
            Q_EMIT self->suggestionChosen(option);
        },
        unusedCreateOption(), {}, {}, this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_search);
    setFocusProxy(m_search->field());
    m_search->field()->setFrame(false);
    connect(m_search->field(), &QLineEdit::textEdited, this, &SalesBatchCell::textEdited);
}

QLineEdit *SalesBatchCell::field() const
{
    return m_search->field();
}

void SalesBatchCell::bindTo(FocusHandle *handle)
{
    if (m_handle && m_handle != handle)
        m_handle->unbind(field());
    m_handle = handle;
    if (m_handle)
        m_handle->bind(field());
}

void SalesBatchCell::setModelText(const QString &text)
{
    if (field()->text() != text)
        field()->setText(text);
}

void SalesBatchCell::setReadOnlyCell(bool readOnly)
{
    field()->setEnabled(!readOnly);
}

void SalesBatchCell::suggestionsArrived()
{
    m_search->reloadOptions();
}

bool SalesBatchCell::isListShown() const
{
    return m_search->isListShown();
}

bool SalesBatchCell::claimsKey(const QKeyEvent *event) const
{
    if (!isListShown())
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    default:
        return false;
    }
}

QString SalesBatchCell::optionLabel(const SalesInventoryItemData &batch)
{
    return batch.batchNo + QStringLiteral("  ") + batch.expiry;
}
