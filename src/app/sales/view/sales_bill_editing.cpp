/*
 * Runs the Edit and Update steps of a bill tab and checks its rows. Both steps are coroutines that
 * change the shared tab model and then call the redraw callback, so the screen shows the new
 * flags; across the waits the model is held by shared_ptr, the screen only by QPointer. An update
 * goes through its checks one after another, and the first that fails leaves its message in the
 * tab's error provider and ends the update before anything is stored.
 */
#include "sales/view/sales_bill_editing.h"

#include "core/calculations/number_text.h"
#include "core/utils/form_validators.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/sales_tab_focus.h"
#include "widgets/focus_helper.h"

#include <QPointer>
#include <QWidget>

namespace {

constexpr int kDoctorFocusDelayMs = 50;

// A decimal number, or nothing for an empty or unreadable text.
std::optional<double> numberOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return NumberText::toDouble(trimmed);
}

// Both fields blank, or both reading zero: "0" and "0" is missing, "0" and "2" is not.
bool quantityMissing(const QString &bulk, const QString &loose)
{
    if (bulk.trimmed().isEmpty() && loose.trimmed().isEmpty())
        return true;
    const std::optional<double> b = numberOf(bulk);
    const std::optional<double> l = numberOf(loose);
    return b && l && *b == 0.0 && *l == 0.0;
}

// The MRP, rate and rate-above-MRP checks of one priced line.
void checkPrices(const QString &mrp, const QString &rate, const QString &prefix, QStringList &messages)
{
    const std::optional<double> mrpValue = numberOf(mrp);
    const std::optional<double> rateValue = numberOf(rate);
    if (mrp.trimmed().isEmpty())
        messages.append(prefix + QStringLiteral(": Please enter MRP"));
    else if (!mrpValue || *mrpValue <= 0.0)
        messages.append(prefix + QStringLiteral(": Please enter valid MRP"));
    if (rate.trimmed().isEmpty())
        messages.append(prefix + QStringLiteral(": Please enter sell rate"));
    else if (!rateValue || *rateValue <= 0.0)
        messages.append(prefix + QStringLiteral(": Please enter valid sell rate"));
    // Skipped when either text is blank, which has its own message. An unreadable text counts as 0
    // here, so an unreadable MRP with a rate of 10 gets this message as well as the one asking for
    // a valid MRP.
    if (!mrp.trimmed().isEmpty() && !rate.trimmed().isEmpty() && rateValue.value_or(0.0) > mrpValue.value_or(0.0))
        messages.append(prefix + QStringLiteral(": Sell rate cannot be greater than MRP"));
}

bool isAllowedGst(const QString &gst)
{
    const std::optional<double> value = numberOf(gst);
    return value && (*value == 0.0 || *value == 5.0 || *value == 18.0 || *value == 40.0);
}

// The pointer is null once the screen has died during a wait, and the callback must not run then.
// An empty callback is skipped because calling it would throw.
void redraw(const QPointer<QWidget> &screen, const std::function<void()> &rebuild)
{
    if (screen && rebuild)
        rebuild();
}

} // namespace

QStringList SalesBillEditing::validateSalesGridFields(const SalesTabModel &tab)
{
    QStringList messages;
    bool anyChecked = false;
    for (qsizetype i = 0; i < tab.itemsList.size(); ++i) {
        const SalesGridData &row = *tab.itemsList.at(i);
        // A row with neither skuID nor name holds no item and is passed over, yet it still counts
        // in the numbering: an item in the third row is "Row 3" even when the second is blank.
        if (row.skuID.trimmed().isEmpty() && row.itemName.trimmed().isEmpty())
            continue;
        anyChecked = true;
        const QString rowPrefix = QStringLiteral("Row %1").arg(i + 1);
        if (quantityMissing(row.quantityBulk, row.quantityLoose))
            messages.append(rowPrefix + QStringLiteral(": Please enter quantity"));
        // Below two batches the row's own MRP and rate are checked; from two on each batch is
        // checked by itself, with messages such as "Row 3, Batch 2: Please enter MRP".
        if (row.multipleBatches.size() < 2) {
            checkPrices(row.mrp, row.sellRate, rowPrefix, messages);
        } else {
            for (qsizetype b = 0; b < row.multipleBatches.size(); ++b) {
                const SalesMultipleBatchGridData &batch = *row.multipleBatches.at(b);
                checkPrices(batch.mrp, batch.sellRate, rowPrefix + QStringLiteral(", Batch %1").arg(b + 1), messages);
            }
        }
        if (!row.gst.trimmed().isEmpty() && !isAllowedGst(row.gst))
            messages.append(rowPrefix + QStringLiteral(": Please enter valid GST rate (0, 5, 18, or 40 only)"));
    }
    if (!anyChecked)
        return {QStringLiteral("Please add at least one item to the sales")};
    if (tab.totalAmountNet.isZero())
        messages.append(QStringLiteral("Total amount cannot be zero. Please check item quantities and rates."));
    return messages;
}

QCoro::Task<void> SalesBillEditing::onEdit(std::shared_ptr<SalesTabModel> tab, QWidget *screen,
                                           std::function<void()> rebuild)
{
    const QPointer<QWidget> page(screen);
    if (tab->isPastSales) {
        tab->isLoading = true;
        redraw(page, rebuild);
        co_await MainSalesControllers::loadInventoryForAllItemsInBatch(tab, page.data());
        tab->isLoading = false;
        redraw(page, rebuild);
    }
    tab->isViewMode = false;
    // Looks at the last row only, so a draft that already ends in an empty row gets no second one.
    if (!tab->isPastSales && !tab->itemsList.isEmpty() && !tab->itemsList.last()->selectedItem.skuID.isEmpty())
        tab->itemsList.append(std::make_shared<SalesGridData>());
    redraw(page, rebuild);
    if (page)
        FocusHelper::requestFocusSafely(SalesTabFocus::of(tab)->doctorFieldFocus.widget(), kDoctorFocusDelayMs);
}

QCoro::Task<void> SalesBillEditing::onUpdate(std::shared_ptr<SalesTabModel> tab, QWidget *screen,
                                             std::function<void()> rebuild)
{
    const QPointer<QWidget> page(screen);
    SalesErrorProvider &errors = *tab->errorProvider;
    if (!tab->gstinController.trimmed().isEmpty()) {
        if (const std::optional<QString> problem = FormValidators::validateGSTIN(tab->gstinController, false)) {
            errors.addError(QStringLiteral("GSTIN: ") + *problem);
            redraw(page, rebuild);
            co_return;
        }
    }
    const QStringList rowMessages = validateSalesGridFields(*tab);
    if (!rowMessages.isEmpty()) {
        // Assigning the list drops the messages of an earlier attempt, where addError is used for
        // a single message.
        errors.errors = rowMessages;
        errors.notifyListeners();
        redraw(page, rebuild);
        co_return;
    }
    if (tab->paymentModeAmounts.isEmpty()) {
        errors.errors = {QStringLiteral("Please add payment details to update bill.")};
        errors.notifyListeners();
        redraw(page, rebuild);
        co_return;
    }
    const bool isReturn = tab->invoiceID.startsWith(QStringLiteral("RET"));
    // The row check has already refused a grid of blank rows. What can still arrive here is a sale
    // whose rows have a name but no skuID; a return is let through without this condition.
    const bool keepsAnItem = std::any_of(tab->itemsList.cbegin(), tab->itemsList.cend(),
                                         [](const auto &row) { return !row->skuID.trimmed().isEmpty(); });
    if (!isReturn && !keepsAnItem) {
        errors.addError(QStringLiteral("Cannot update: At least one item must remain."));
        redraw(page, rebuild);
        co_return;
    }

    tab->isLoading = true;
    redraw(page, rebuild);
    // Awaited in separate statements: g++ 12 miscompiles co_await inside ?:.
    std::optional<QJsonArray> stored;
    if (isReturn)
        stored = co_await MainSalesControllers::updateReturn(tab, page.data());
    else
        stored = co_await MainSalesControllers::updateSales(tab, page.data());
    // Runs after a refused update too, while the loading flag is still up. Without a readable
    // history date it loads today.
    co_await CommonSalesController::loadSales(SalesModel::session().saleHistoryDate().value_or(QDate::currentDate()).toString(QStringLiteral("yyyy-MM-dd")),
                                              page.data());
    // An empty array still counts as stored and ends the edit below, but leaves the tab's payments
    // as they were.
    if (stored && !stored->isEmpty())
        tab->paymentArray = *stored;
    tab->isLoading = false;
    // Only a stored change ends the edit; a refused one stays open with what
    // the clerk typed and the controller's message.
    if (stored)
        tab->isViewMode = true;
    redraw(page, rebuild);
}
