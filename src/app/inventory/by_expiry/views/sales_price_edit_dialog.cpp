/*
 * Shows a card with two buttons and acts on the one pressed. "One by One" switches the controller
 * to edit mode at once, inside the dialog, whereas "Bulk Update" only records the choice. The
 * static show waits for the dialog to close, reads that choice and then opens the bulk dialog
 * itself. Closing the card in another way leaves the choice at None, and nothing follows.
 */
#include "inventory/by_expiry/views/sales_price_edit_dialog.h"

#include "core/utils/dialog_await.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "inventory/by_expiry/views/bulk_update_dialog.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/dialog_card.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace InventoryByExpiry {

SalesPriceEditDialog::SalesPriceEditDialog(InventoryController *controller, QWidget *context)
    : OverlayDialog(context), m_controller(controller)
{
    DialogCard frame = DialogCard::raised(QStringLiteral("salesPriceEditCard"), Qt::white, 12,
                                          QMargins(0, 0, 0, 20), 20);
    RoundedFrame *card = frame.card;
    QVBoxLayout *column = frame.column;
    QHBoxLayout *bandRow =
        frame.addTitleBand(QStringLiteral("salesPriceEditHeader"), QColor(AppColors::teal), 12);
    m_header = new QLabel;
    m_header->setObjectName(QStringLiteral("salesPriceEditTitle"));
    m_header->setTextFormat(Qt::RichText);
    m_header->setText(QStringLiteral("<b>Sales Price Edit</b>: Mention Sales Discount in %"));
    TextStyle{Qt::white, 16, 400}.applyTo(m_header);
    bandRow->addWidget(m_header, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 0);
    buttons->setSpacing(16);
    m_oneByOne = new HighlightedButton(
        QColor(AppColors::teal),
        [this]() -> QCoro::Task<void> {
            chooseOneByOne();
            co_return;
        },
        QStringLiteral("One by One"), false, card);
    m_oneByOne->setObjectName(QStringLiteral("salesPriceOneByOne"));
    m_bulkUpdate = new HighlightedButton(
        QColor(AppColors::teal),
        [this]() -> QCoro::Task<void> {
            chooseBulkUpdate();
            co_return;
        },
        QStringLiteral("Bulk Update"), false, card);
    m_bulkUpdate->setObjectName(QStringLiteral("salesPriceBulkUpdate"));
    buttons->addStretch(1);
    buttons->addWidget(m_oneByOne);
    buttons->addWidget(m_bulkUpdate);
    buttons->addStretch(1);
    column->addLayout(buttons);

    setCard(card);
    setWindowTitle(QStringLiteral("Sales Price Edit"));
    setTabOrder(m_oneByOne, m_bulkUpdate);
    FocusHelper::requestFocusSafely(m_oneByOne);
}

// The title without its bold markup. The text is written out separately from the label's, so a
// change to one has to be made in the other.
QString SalesPriceEditDialog::headerText() const
{
    return QStringLiteral("Sales Price Edit: Mention Sales Discount in %");
}

void SalesPriceEditDialog::chooseOneByOne()
{
    // The controller is held through a guarded pointer and may be gone by now; the dialog closes
    // either way.
    m_choice = Choice::OneByOne;
    if (m_controller)
        m_controller->setEditMode();
    accept();
}

void SalesPriceEditDialog::chooseBulkUpdate()
{
    // The choice has to be stored before the dialog closes, because show reads it afterwards.
    m_choice = Choice::BulkUpdate;
    accept();
}

void SalesPriceEditDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    // Takes 90% of the area's width up to 460, but never less than the layout needs: an area of
    // 400 gives 360, one of 1000 gives 460.
    const int w = qMax(c->layout()->minimumSize().width(), qMin(460, qRound(areaSize().width() * 0.9)));
    c->setFixedSize(w, qMax(c->sizeHint().height(), c->layout()->minimumSize().height()));
    c->move((width() - c->width()) / 2, (height() - c->height()) / 2);
}

QCoro::Task<void> SalesPriceEditDialog::show(QWidget *context, InventoryController *controller)
{
    // Page and controller can both disappear while the dialog is open, so they are checked again
    // before the bulk dialog is opened.
    QPointer<QWidget> page(context);
    QPointer<InventoryController> owner(controller);
    auto *dialog = new SalesPriceEditDialog(controller, context);
    QPointer<SalesPriceEditDialog> guard(dialog);
    co_await awaitDialog(dialog);
    // If the dialog was destroyed during the wait, its choice went with it.
    if (!guard)
        co_return;
    // The choice is copied out first, so nothing below needs the dialog, which is deleted once
    // control is back in the event loop.
    const Choice choice = guard->m_choice;
    guard->deleteLater();
    // The bulk dialog comes once this one has gone, for the same table.
    if (choice == Choice::BulkUpdate && page && owner)
        co_await BulkUpdateDialog::show(page, owner);
}

} // namespace InventoryByExpiry
