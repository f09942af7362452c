#include "purchase/controllers/purchase_invoice_provider.h"

#include "purchase/models/purchase_invoice_data.h"

#include <QTimer>

PurchaseInvoiceProvider::PurchaseInvoiceProvider(QObject *parent) : ErrorProvider(parent) {}

// Kept beside the invoice state, so the row record needs only its forward declaration.
PurchaseInvoiceRowData PurchaseInvoiceRowData::fromJson(const QJsonObject &map,
                                                        const PurchaseInvoiceProvider *provider)
{
    return fromJson(map, provider != nullptr && provider->isAux());
}

void PurchaseInvoiceProvider::addValidationError(const QString &message)
{
    m_validationErrors.append(message);
    notifyListeners();
}

void PurchaseInvoiceProvider::clearValidationErrors()
{
    m_validationErrors.clear();
    notifyListeners();
}

void PurchaseInvoiceProvider::clearValidationErrorsAfter(int ms)
{
    if (!m_validationErrorsTimer) {
        m_validationErrorsTimer = new QTimer(this);
        m_validationErrorsTimer->setSingleShot(true);
        connect(m_validationErrorsTimer, &QTimer::timeout, this, &PurchaseInvoiceProvider::clearValidationErrors);
    }
    m_validationErrorsTimer->start(ms);
}

void PurchaseInvoiceProvider::stopValidationErrorsClearing()
{
    if (m_validationErrorsTimer)
        m_validationErrorsTimer->stop();
}

#define PURCHASE_SETTER(Name, member, Type)                                                                           \
    void PurchaseInvoiceProvider::Name(Type value)                                                                    \
    {                                                                                                                 \
        member = value;                                                                                               \
        notifyListeners();                                                                                            \
    }

PURCHASE_SETTER(setIsAux, m_isAux, bool)
PURCHASE_SETTER(setIsAuxOriginal, m_isAuxOriginal, bool)
PURCHASE_SETTER(setIsViewMode, m_isViewMode, bool)
PURCHASE_SETTER(setIsPurchaseEdit, m_isPurchaseEdit, bool)
PURCHASE_SETTER(setIsSubmitLoading, m_isSubmitLoading, bool)
PURCHASE_SETTER(setIsSearchLoading, m_isSearchLoading, bool)
PURCHASE_SETTER(setPurchaseMode, m_purchaseMode, const QString &)
PURCHASE_SETTER(setPaymentStatus, m_paymentStatus, const QString &)
PURCHASE_SETTER(setTotalAmount, m_totalAmount, Money)
PURCHASE_SETTER(setTotalGoodsValue, m_totalGoodsValue, Money)
PURCHASE_SETTER(setTotalDiscount, m_totalDiscount, Money)
PURCHASE_SETTER(setTotalTaxes, m_totalTaxes, Money)
PURCHASE_SETTER(setTotalTaxableAmount, m_totalTaxableAmount, Money)
PURCHASE_SETTER(setDraftID, m_draftID, const QString &)
PURCHASE_SETTER(setDraftType, m_draftType, const QString &)
PURCHASE_SETTER(setPurchaseID, m_purchaseID, const QString &)
PURCHASE_SETTER(setOldSupplierID, m_oldSupplierID, const QString &)
PURCHASE_SETTER(setFileName, m_fileName, const QString &)
PURCHASE_SETTER(setSelectedSupplier, m_selectedSupplier, const SupplierSearchModel &)

#undef PURCHASE_SETTER

void PurchaseInvoiceProvider::pushAdditionalCost(const AdditionalCost &cost)
{
    m_additionalCosts.append(cost);
    notifyListeners();
}

void PurchaseInvoiceProvider::removeAdditionalCost(int index)
{
    if (index < 0 || index >= m_additionalCosts.size())
        return;
    m_additionalCosts.removeAt(index);
    notifyListeners();
}

QString &PurchaseInvoiceProvider::invoiceNoController()
{
    return PurchaseInvoiceData::invoiceNo();
}

QString &PurchaseInvoiceProvider::invoiceDateController()
{
    return PurchaseInvoiceData::invoiceDate();
}

QString &PurchaseInvoiceProvider::supplierSearchTextController()
{
    return PurchaseInvoiceData::supplierSearchText();
}

void PurchaseInvoiceProvider::clearAllData(bool clearDrafts, bool clearGrid)
{
    m_isSearchLoading = false;
    m_isSubmitLoading = false;
    m_isViewMode = false;
    m_isPurchaseEdit = false;
    m_isAux = false;
    m_isAuxOriginal = false;
    m_paymentStatus = QStringLiteral("Unpaid");
    m_purchaseMode = QStringLiteral("Credit");
    m_fileName.clear();
    m_totalAmount = m_totalGoodsValue = m_totalDiscount = m_totalTaxes = m_totalTaxableAmount = Money();
    m_draftID.clear();
    m_draftType.clear();
    m_purchaseID.clear();
    m_oldSupplierID.clear();
    m_isLoadingFromSidePanel = false;
    m_validationErrors = {};
    if (clearGrid)
        m_itemsList = {PurchaseInvoiceRowData()};
    if (clearDrafts)
        m_savedDrafts = {};
    m_purchaseItemSearchList = {};
    m_lastPurchaseSalesDiscounts = {};
    m_lastMarginCache = {};
    m_selectedSupplier = SupplierSearchModel();
    m_additionalCosts = {};
    notifyListeners();
}
