// The supplier choice and the purchase bill of PurchaseDataController.
#include "purchase/controllers/purchase_data_controller.h"

#include "core/calculations/money_utils.h"
#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/navigation/screen_factory.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/rounding.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/models/purchase_bill_rows.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_invoice_services.h"

#include <QCoroTimer>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <exception>
#include <stdexcept>

namespace {

// Both constants are built once when the program loads. The screen name serves twice below, for
// the check that the form is registered and for creating it, so the two cannot drift apart.
const QString kModuleTag = QStringLiteral("PURCHASE   | ");
const QString kRegistrationScreen = QStringLiteral("RegisterSupplierPopup");

// Text that does not read as a number counts as 0, so one unfilled cost leaves the sum in
// setDataToBillModel usable.
double amountOf(const QString &text)
{
    return NumberText::toDouble(text).value_or(0.0);
}

// The registration form over the invoice; on its close the supplier section redraws.
void openSupplierRegistration(QWidget *context)
{
    // The factory is asked before anything is created, so an unregistered form ends in a message
    // and the supplier choice stays as it was.
    if (!ScreenFactory::isRegistered(kRegistrationScreen)) {
        showWarningFlashBar(context, QStringLiteral("Supplier registration is not available yet; it comes with a "
                                                    "later update."));
        return;
    }
    QWidget *popup = ScreenFactory::create(kRegistrationScreen, {false, QString(), QStringLiteral("Supplier")});
    if (!popup)
        return;
    // The handlers below run when the popup closes, and the invoice screen may be gone by then.
    // The QPointer reads null in that case and they do nothing.
    QPointer<QWidget> screen = context;
    // A popup that already lies over the window keeps its own parent and flags.
    if (!popup->parentWidget())
        popup->setParent(context ? context->window() : nullptr, Qt::Dialog);
    // Closing has to delete the popup, because the destroyed handler below is what redraws the
    // supplier section.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // A saved registration left the supplier in the session's invoice data: it becomes this
    // screen's choice as a supplier picked from the list does.
    if (auto *dialog = qobject_cast<QDialog *>(popup)) {
        // Only an accepted dialog that left a supplier with an ID changes the invoice; a cancelled
        // form keeps the earlier choice.
        QObject::connect(dialog, &QDialog::finished, [screen](int result) {
            const SupplierSearchModel registered = PurchaseInvoiceData::selectedSupplier();
            if (result != QDialog::Accepted || !screen || registered.supplierID.isEmpty())
                return;
            PurchaseInvoiceProvider *invoice = PurchaseInvoiceProviders::main(screen);
            PurchaseSupplierProvider *section = PurchaseInvoiceProviders::supplier(screen);
            if (!invoice || !section)
                return;
            invoice->setSupplierSearchText(registered.entityName);
            // The handler cannot wait for a coroutine, so the choice runs on its own. It goes
            // through onSelectSupplier, which fetches the formats, checks for aux and renews the
            // margins as for a listed supplier.
            fireAndForget(section->selectSupplier(registered, screen), QStringLiteral("choosing the registered supplier"));
        });
    }
    // Unlike finished, destroyed comes for a popup of any kind and for any result, so the section
    // is redrawn after a cancelled form too.
    QObject::connect(popup, &QObject::destroyed, [screen] {
        if (!screen)
            return;
        screen->update();
        PurchaseInvoiceProviders::supplier(screen)->refreshAfterSupplierRegistration();
    });
    popup->show();
}

} // namespace

// Drops the old formats, then either opens the registration form or fetches the supplier's formats
// and stores the choice. After that it turns on aux for a missing GSTIN and renews the last
// margins. With skipLastMarginFetch the margin cache and the margins in the rows stay untouched.
QCoro::Task<void> PurchaseDataController::onSelectSupplier(SupplierSearchModel supplier, QWidget *context,
                                                           bool skipLastMarginFetch)
{
    // The invoice can be deleted during the waits below, so this local QPointer is tested again
    // after each of them.
    QPointer<PurchaseInvoiceProvider> provider = m_provider;
    if (!provider)
        co_return;
    // The previous supplier's formats go first; if the request brings no reply, the new supplier
    // does not inherit them.
    provider->excelGlobalFormat() = QJsonObject();
    provider->excelLocalFormat() = QJsonObject();

    // The entry for creating a supplier is recognised by its name alone. This branch stores no
    // supplier, so the steps after it work on the one chosen earlier.
    if (supplier.entityName == kCreateNewSupplier) {
        Logger::writeLog(kModuleTag + QStringLiteral(" user selected to create new supplier"));
        // The typed name is put into the session before the form is created, so it is already
        // there while the form is being built.
        PurchaseViewModel::session().supplierController() = PurchaseInvoiceData::supplierSearchText().trimmed();
        openSupplierRegistration(context);
    } else {
        const std::optional<QJsonValue> formats =
            co_await PurchaseInvoiceServices().getSupplierExcelFormatService(supplier.supplierID, context);
        if (!provider)
            co_return;
        // A loaded purchase's rows being built on the pool: the choice applies to them once
        // they are in, as it did when a load was one turn of the UI thread.
        while (provider && provider->isBuildingRows())
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (!provider)
            co_return;
        if (formats) {
            const QJsonObject reply = formats->toObject();
            provider->setExcelGlobalFormat(reply.value(QStringLiteral("globalFormat")).toObject());
            provider->setExcelLocalFormat(reply.value(QStringLiteral("localFormat")).toObject());
        }
        provider->setSelectedSupplier(supplier);
        // A non-empty local format means the supplier has its own layout. Without a reply the flag
        // keeps its earlier value.
        if (formats)
            provider->setOwnFormatSelected(!provider->excelLocalFormat().isEmpty());
    }

    const SupplierSearchModel &chosen = provider->selectedSupplier();
    // The ID test keeps an invoice with no supplier from turning aux. A GSTIN of blanks only is
    // trimmed to nothing and counts as missing.
    if (!chosen.supplierID.isEmpty() && chosen.gstin.trimmed().isEmpty()) {
        // Without a GSTIN the purchase is aux: its rows lose their GST as
        // with the Aux checkbox, so amounts and margins leave GST out.
        provider->setIsAux(true);
        PurchaseSupplierProvider::applyAuxToRows(provider->itemsList(), true);
    }
    provider->supplierSearch().clear();

    if (!skipLastMarginFetch) {
        try {
            // Cache and rows are emptied together, otherwise margins found for the previous
            // supplier would stay visible. The loading mark goes too, so no row keeps waiting for
            // a fetch that belonged to the old choice.
            provider->lastMarginCache().clear();
            for (PurchaseInvoiceRowData &row : provider->itemsList()) {
                row.lastMargin.reset();
                row.isLastMarginLoading = false;
            }
            PurchaseItemProvider *item = PurchaseInvoiceProviders::item(context);
            // Throwing leads to the log entry below. The supplier choice itself stands even when
            // the margins cannot be renewed.
            if (!item)
                throw std::runtime_error("no item state");
            fireAndForget(item->fetchLastMarginsForExistingRows(context), QStringLiteral("renewing last margins"));
        } catch (const std::exception &error) {
            Logger::writeLog(kModuleTag + QStringLiteral(" error clearing/refetching last margins: ")
                             + QString::fromUtf8(error.what()));
        }
    }
}

// Rebuilds the session's bill from the invoice state. The rows are cleared first, so calling it
// again does not double the lines.
void PurchaseDataController::setDataToBillModel()
{
    PurchaseInvoiceProvider *provider = m_provider;
    if (!provider)
        return;
    PurchaseBillModel &bill = PurchaseInvoiceData::purchaseBillData();
    bill.rows.clear();

    const SupplierSearchModel &supplier = provider->selectedSupplier();
    BillPurchasePartyData party;
    party.supplierContactNo = supplier.contactNo;
    party.supplierName = provider->supplierSearchTextController();
    party.supplierEmail = supplier.email;
    party.supplierAddress = supplier.supplierAddress();
    party.supplierGst = supplier.gstin;
    party.invoiceDate = provider->invoiceDateController();
    party.invoiceNo = provider->invoiceNoController();
    bill.party = party;

    // Lines without an SKU, such as a blank entry row, are left off the bill.
    for (const PurchaseInvoiceRowData &row : provider->itemsList())
        if (!row.skuID.isEmpty())
            bill.rows.append(PurchaseBillRows::setDataToBill(row));

    double extra = 0.0;
    for (const AdditionalCost &cost : provider->additionalCosts())
        extra += amountOf(cost.amount);
    // Extra costs come on top of the invoice amount: 1000 with costs of 50 and 25 gives extra 75
    // and total 1075. A sum of zero or less leaves the invoice amount as it is.
    const double invoiceAmount = provider->totalAmount().toDouble();
    const double total = extra > 0.0 ? invoiceAmount + extra : invoiceAmount;

    BillPurchasePaymentData payment;
    payment.totalDiscount = Rounding::toFixed(provider->totalDiscount().toDouble());
    payment.totalTax = Rounding::toFixed(provider->totalTaxableAmount().toDouble());
    payment.totalAmount = Rounding::toFixed(total);
    payment.totalGoodsValue = Rounding::toFixed(provider->totalGoodsValue().toDouble());
    payment.additionalCost = Rounding::toFixed(extra);
    // The words are made from the same total as totalAmount, with the extra costs included.
    payment.amountInWords = MoneyUtils::convertAmountToWords(total);
    bill.payment = payment;
}
