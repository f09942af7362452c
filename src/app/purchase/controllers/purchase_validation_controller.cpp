/*
 * Decides whether an invoice may be sent, by collecting messages in the invoice state and refusing
 * when there are some. The whole check empties the list, runs the form's validator or else the row
 * checks, and then looks at the items, supplier, date, number and extra costs. Each check appends
 * through add, so one pass shows all the problems together. The row checks can also be called
 * singly; they then append to whatever the list already holds.
 */
#include "purchase/controllers/purchase_validation_controller.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_invoice_row_data.h"

#include <QDate>
#include <algorithm>
#include <QDebug>
#include <exception>

namespace {

QString rowNumber(int index)
{
    return QString::number(index + 1);
}

// There are three outcomes: an invalid QDate when the formatter gives nothing, nullopt when its
// text is not a real calendar date, and otherwise the date. validateExpiry treats the first two
// differently, while isReadableDate refuses both.
std::optional<QDate> dateOf(const QString &text)
{
    const QString iso = UniversalDateFormatter::format(text, QStringLiteral("yyyy-MM-dd"));
    if (iso.isEmpty())
        return QDate();
    const QDate date = QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

QStringList &PurchaseValidationController::getValidationErrors()
{
    // When there is no invoice state, messages go to the controller's own list, so the reference
    // stays valid and the row checks can still run.
    return m_provider ? m_provider->validationErrors() : m_detached;
}

void PurchaseValidationController::add(const QString &message)
{
    getValidationErrors().append(message);
}

bool PurchaseValidationController::isReadableDate(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    const std::optional<QDate> date = dateOf(text.trimmed());
    return date && date->isValid();
}

// True needs both an empty message list and a good form result; either one alone refuses the
// submission.
bool PurchaseValidationController::validationBeforePurchaseFunction()
{
    if (!m_provider)
        return false;
    PurchaseInvoiceProvider &invoice = *m_provider;
    // Messages from the last attempt would refuse this one too, so the list is emptied before any
    // check runs.
    invoice.validationErrors().clear();

    bool formValid = true;
    try {
        // A form validator takes the place of the row loop; the rows are checked directly only
        // when none is set.
        if (invoice.formValidator()) {
            formValid = invoice.formValidator()();
        } else {
            const QList<PurchaseInvoiceRowData> &rows = invoice.itemsList();
            for (int i = 0; i < rows.size(); ++i)
                formValid = validateItemRow(rows.at(i), i) && formValid;
        }
    } catch (const std::exception &error) {
        const QString line = QStringLiteral("Exception during form validation: ") + QString::fromUtf8(error.what());
        Logger::writeLog(line);
        qWarning().noquote() << line;
        // An exception adds no message to the list, so this flag is what refuses the submission.
        formValid = false;
    }

    const QList<PurchaseInvoiceRowData> &rows = invoice.itemsList();
    // none_of is true for an empty list, so an invoice without rows gets this message as well as
    // one with blank rows only.
    if (std::none_of(rows.begin(), rows.end(), [](const PurchaseInvoiceRowData &row) { return !row.skuID.isEmpty(); }))
        add(QStringLiteral("Please add at least one item to the invoice."));
    if (invoice.selectedSupplier().supplierID.isEmpty())
        add(QStringLiteral("Please select supplier to submit purchase."));
    // A date that reads as no date would go out unconverted: refuse it like an empty one.
    if (!isReadableDate(invoice.invoiceDateController()))
        add(QStringLiteral("Please add invoice Date."));
    if (invoice.invoiceNoController().trimmed().isEmpty())
        add(QStringLiteral("Please add invoice number."));

    const QList<AdditionalCost> &costs = invoice.additionalCosts();
    for (int k = 0; k < costs.size(); ++k) {
        const QString prefix = QStringLiteral("Additional cost ") + QString::number(k + 1);
        const QString name = costs.at(k).name.trimmed();
        const QString amount = costs.at(k).amount.trimmed();
        // Name and amount are checked separately, so one cost can give two messages. A second cost
        // with no name and the amount "0" yields both "Additional cost 2: Name is required." and
        // "Additional cost 2: Amount must be a positive number."
        if (name.isEmpty())
            add(prefix + QStringLiteral(": Name is required."));
        if (amount.isEmpty()) {
            add(prefix + QStringLiteral(": Amount is required."));
        } else {
            const std::optional<double> value = NumberText::toDouble(amount);
            if (!value || *value <= 0)
                add(prefix + QStringLiteral(": Amount must be a positive number."));
        }
    }

    // Listeners are told before either return, so a passing check also takes old messages off the
    // screen.
    invoice.notifyListeners();
    if (!invoice.validationErrors().isEmpty())
        return false;
    return formValid;
}

bool PurchaseValidationController::validateItemRow(const PurchaseInvoiceRowData &row, int index)
{
    bool result = true;
    if (row.skuID.isEmpty() && !row.itemSearchText.trimmed().isEmpty()) {
        add(QStringLiteral("Do manual search in Row (") + rowNumber(index) + QStringLiteral(")"));
        result = false;
    }
    // A row with neither an item nor typed text is a blank entry row and passes.
    if (row.skuID.isEmpty())
        return result;
    // The results are dropped on purpose: a message in the list is enough for
    // validationBeforePurchaseFunction to refuse.
    validateQuantity(row, index);
    validateMRP(row, index);
    validatePurchaseRate(row, index);
    validateHSN(row, index);
    validateGST(row, index);
    validateExpiry(row, index);
    return result;
}

bool PurchaseValidationController::validateQuantity(const PurchaseInvoiceRowData &row, int index)
{
    if (row.skuID.isEmpty() || !row.quantity.isEmpty())
        return true;
    add(QStringLiteral("Please enter valid quantity (") + rowNumber(index) + QStringLiteral(")."));
    return false;
}

bool PurchaseValidationController::validateMRP(const PurchaseInvoiceRowData &row, int index)
{
    if (row.skuID.isEmpty() || !row.mrp.isEmpty())
        return true;
    add(QStringLiteral("Please enter valid mrp(") + rowNumber(index) + QStringLiteral(")."));
    return false;
}

bool PurchaseValidationController::validatePurchaseRate(const PurchaseInvoiceRowData &row, int index)
{
    if (row.skuID.isEmpty() || !row.pRate.isEmpty())
        return true;
    add(QStringLiteral("Please enter valid purchase rate(") + rowNumber(index) + QStringLiteral(")."));
    return false;
}

bool PurchaseValidationController::validateHSN(const PurchaseInvoiceRowData &row, int index)
{
    if (row.skuID.isEmpty())
        return true;
    const QString hsn = row.hsn.trimmed();
    if (hsn.isEmpty()) {
        // An aux purchase may leave the HSN out, but one that was typed still has to pass the
        // checks below.
        if (m_provider && m_provider->isAux())
            return true;
        add(QStringLiteral("Please enter HSN for row (") + rowNumber(index) + QStringLiteral(")."));
        return false;
    }
    // The comparison admits only ASCII digits; QChar::isDigit would also let digits of other
    // scripts through.
    if (std::any_of(hsn.begin(), hsn.end(), [](QChar c) { return c < QLatin1Char('0') || c > QLatin1Char('9'); })) {
        add(QStringLiteral("HSN must contain only digits for row (") + rowNumber(index) + QStringLiteral(")."));
        return false;
    }
    // For example "3004" passes and "30049" is refused.
    if (hsn.size() != 4 && hsn.size() != 6 && hsn.size() != 8) {
        add(QStringLiteral("HSN must be 4, 6, or 8 digits for row (") + rowNumber(index) + QStringLiteral(")."));
        return false;
    }
    return true;
}

bool PurchaseValidationController::validateGST(const PurchaseInvoiceRowData &row, int index)
{
    // An empty GST has to pass, because aux mode empties this cell in the rows with an item.
    if (row.skuID.isEmpty() || row.gst.isEmpty())
        return true;
    const std::optional<double> rate = NumberText::toDouble(row.gst);
    // The rate is compared as a number, not as text. A rate of 12 is refused, and so is text that
    // does not read as a number.
    if (rate && (*rate == 0 || *rate == 5 || *rate == 18 || *rate == 40))
        return true;
    add(QStringLiteral("Row ") + rowNumber(index) + QStringLiteral(": Please enter valid GST rate (0, 5, 18, or 40 only)"));
    return false;
}

bool PurchaseValidationController::validateExpiry(const PurchaseInvoiceRowData &row, int index)
{
    if (row.skuID.isEmpty() || row.expiry.isEmpty())
        return true;
    const std::optional<QDate> date = dateOf(row.expiry);
    if (date && !date->isValid())
        return true; // the formatter gave nothing to read
    if (!date) {
        add(QStringLiteral("Enter a valid Expiry Date (") + rowNumber(index) + QStringLiteral(")."));
        return false;
    }
    // Today still passes: on 10 June an expiry of 9 June is refused and one of 10 June is
    // accepted.
    if (*date < CalculationClock::today()) {
        add(QStringLiteral("Expiry Date should be in future for row (") + rowNumber(index) + QStringLiteral(")."));
        return false;
    }
    return true;
}
