// The payment dialog (a sale and a refund) and the stock question, fed with
// a demo bill tab. Voucher look-ups and the payment QR talk to the REST
// service: start the stand-in and sign in from the record dialogs' section
// first; without a service the voucher message says so.
#include "gallery/gallery_registry.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/negative_inventory_dialog.h"
#include "sales/view/payment_details_dialog.h"
#include "widgets/buttons/focusable_button.h"

#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <memory>

namespace {

// Builds a new bill tab on each call, so a change made in one dialog does not reach another. The
// sign of net picks the case: 1250 gives a sale with 500 typed as cash, while -430 gives a refund
// with no cash typed.
std::shared_ptr<SalesTabModel> demoTab(double net)
{
    auto tab = std::make_shared<SalesTabModel>();
    tab->itemsList.append(std::make_shared<SalesGridData>());
    tab->totalAmount = Money::fromDouble(net);
    tab->totalAmountNet = Money::fromDouble(net);
    tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
    tab->selectedCustomer.name = QStringLiteral("Vikram Nair");
    tab->selectedCustomer.phoneNo = QStringLiteral("9000001002");
    tab->selectedCustomer.advanceBalance = 200;
    tab->customerNameController = tab->selectedCustomer.name;
    // Runs once the total, the customer and the advance of 200 are in place, and before the
    // balance is worked out below.
    PaymentDetailsDialog::presetAdvances(*tab);
    if (net > 0)
        tab->cashAmountController = QStringLiteral("500");
    // Comes last because it works on the amounts set above. An amount changed after this call
    // would not be in the balance or the payment mode.
    MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
    return tab;
}

// Puts pictures of the three dialogs at the top of the page, then buttons that open the real ones.
// The label at the bottom shows the answer to the stock question.
QWidget *buildPaymentDialogs()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);

    // The previewed dialogs live on the stack and are gone when this function returns. The page
    // keeps just the labels with their pictures.
    PaymentDetailsDialog sale(800, 1280, demoTab(1250), false);
    form->addRow(QStringLiteral("PaymentDetailsDialog (sale)"), dialogPreview(sale));
    PaymentDetailsDialog refund(800, 1280, demoTab(-430), true);
    form->addRow(QStringLiteral("PaymentDetailsDialog (refund)"), dialogPreview(refund));
    NegativeInventoryDialog question(800, 1280);
    form->addRow(QStringLiteral("NegativeInventoryDialog"), dialogPreview(question));

    // The real dialogs over the gallery window, each on a bill tab of its own.
    QPointer<QWidget> context(page);
    auto *answer = new QLabel(page);
    QPointer<QLabel> answerLabel(answer);
    const QColor teal(AppColors::teal);
    auto *openSale = new FocusableButton(1280, 800, teal, [context] {
        // The context is handed over as a parameter and not as a capture. A coroutine copies its
        // parameters into its own frame, while captures belong to the lambda object, which is gone
        // before a suspended coroutine resumes.
        fireAndForget(
            [](QPointer<QWidget> ctx) -> QCoro::Task<void> {
                // Without a page the size falls back to 1280 × 800. The calls below take the
                // height first, so that case passes 800 and then 1280.
                const QSizeF area = ctx ? QSizeF(ctx->window()->size()) : QSizeF(1280, 800);
                co_await PaymentDetailsDialog::openForTab(ctx, area.height(), area.width(), demoTab(1250));
            }(context),
            QStringLiteral("gallery payment dialog"));
    }, QStringLiteral("Open PaymentDetailsDialog"));
    auto *openRefund = new FocusableButton(1280, 800, teal, [context] {
        fireAndForget(
            [](QPointer<QWidget> ctx) -> QCoro::Task<void> {
                const QSizeF area = ctx ? QSizeF(ctx->window()->size()) : QSizeF(1280, 800);
                co_await PaymentDetailsDialog::openForTab(ctx, area.height(), area.width(), demoTab(-430));
            }(context),
            QStringLiteral("gallery refund dialog"));
    }, QStringLiteral("Open the refund"));
    // Differs from the two buttons above in that it waits for a result, so it also carries a
    // guarded pointer to the answer label.
    auto *openQuestion = new FocusableButton(1280, 800, teal, [context, answerLabel] {
        fireAndForget(
            [](QPointer<QWidget> ctx, QPointer<QLabel> label) -> QCoro::Task<void> {
                const QSizeF area = ctx ? QSizeF(ctx->window()->size()) : QSizeF(1280, 800);
                const bool yes = co_await NegativeInventoryDialog::show(ctx, area.height(), area.width());
                // The page may have been closed while the question was open, so the label is
                // tested again after the wait.
                if (label)
                    label->setText(yes ? QStringLiteral("Answer: Yes") : QStringLiteral("Answer: No"));
            }(context, answerLabel),
            QStringLiteral("gallery stock question"));
    }, QStringLiteral("Open NegativeInventoryDialog"));
    form->addRow(QString(), openSale);
    form->addRow(QString(), openRefund);
    form->addRow(QString(), openQuestion);
    form->addRow(QString(), answer);
    return page;
}

// Initialising this constant is what adds the section at load time. The builder is just stored
// here and runs when the gallery is built.
const bool registered = GalleryRegistry::add(QStringLiteral("Payment and stock question"), buildPaymentDialogs);

} // namespace
