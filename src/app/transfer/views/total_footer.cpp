/*
 * Shows the provider's grand total next to a button that submits the order. Nothing here listens
 * to the provider, so the label holds the total as of the last refresh(), which must be called
 * again after the amounts change.
 */
#include "transfer/views/total_footer.h"

#include "core/utils/fire_and_forget.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "widgets/buttons/focusable_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

TotalFooter::TotalFooter(TransferInventoryProvider &provider, QWidget *parent)
    : QWidget(parent), m_provider(provider)
{
    setObjectName(QStringLiteral("transferTotalFooter"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#transferTotalFooter { background: #eeeeee; }"));
    const QPointer<TotalFooter> self(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->addStretch(1);
    row->addWidget(new QLabel(QStringLiteral("Total: "), this));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("transferTotal"));
    row->addWidget(m_total);
    // The button's callback reaches the footer through a QPointer, which turns null on
    // destruction, so a late call does nothing.
    m_submit = new FocusableButton(110, 36, QColor(0x1b, 0x5e, 0x20), [self] {
        if (self)
            fireAndForget(self->m_provider.submitOrder(self), QStringLiteral("transfer submission"));
    }, QStringLiteral("Submit"), false, this);
    m_submit->setObjectName(QStringLiteral("transferSubmit"));
    row->addWidget(m_submit);
    // Needs m_total, so it runs after the label is made.
    refresh();
}

void TotalFooter::refresh()
{
    m_total->setText(QStringLiteral("Rs. ") + m_provider.grandTotal.toText(2));
}
