/*
 * Opens the settlement dialog for the supplier held in SupplierModel's session, or hands the
 * request to a replacement opener when one is set. Both paths return true, so the result does not
 * tell whether a payment was made.
 */
#include "supplier/views/settlement_opening.h"

#include "core/utils/fire_and_forget.h"
#include "supplier/models/supplier_model.h"
#include "supplier/views/supplier_settlement_dialog.h"

#include <QPointer>
#include <QWidget>

namespace {
SettlementOpening::Opener &opener()
{
    // Built on first use. While it is empty the real dialog opens, so setting an empty opener
    // brings that back.
    static SettlementOpening::Opener theOpener;
    return theOpener;
}

// Id and name are taken by value, so they live in the coroutine while the dialog is open.
QCoro::Task<void> settle(QPointer<QWidget> context, QString supplierID, QString supplierName, bool fromSupplierView)
{
    co_await openSupplierSettlement(context, supplierID, supplierName, fromSupplierView);
}

} // namespace

void SettlementOpening::setOpener(Opener value)
{
    opener() = std::move(value);
}

bool SettlementOpening::open(QWidget *context, bool fromSupplierView)
{
    if (opener()) {
        opener()(context, fromSupplierView);
        return true;
    }
    const SupplierModel &model = SupplierModel::session();
    fireAndForget(settle(context, model.supplierID, model.supplierName, fromSupplierView),
                  QStringLiteral("supplier settlement"));
    return true;
}
