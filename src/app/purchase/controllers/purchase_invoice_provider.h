#pragma once

#include "core/calculations/money.h"
#include "core/models/error_provider.h"
#include "purchase/models/additional_cost.h"
#include "purchase/models/purchase_draft_model.h"
#include "purchase/models/purchase_invoice_row_data.h"
#include "purchase/models/purchase_item_search_model.h"
#include "purchase/models/supplier_search_model.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <functional>

class QTimer;

// State of the purchase invoice being entered: its rows, supplier, payment
// mode, totals, extra costs, draft and edit identity and validation messages.
// Controllers are bound to it for one call; it notifies its observers after
// every change they make.
class PurchaseInvoiceProvider : public ErrorProvider {
    Q_OBJECT
public:
    explicit PurchaseInvoiceProvider(QObject *parent = nullptr);

    // The open invoice's validation messages, for its validators to fill;
    // call notifyListeners() after changing them.
    QStringList &validationErrors() { return m_validationErrors; }
    void addValidationError(const QString &message);
    void clearValidationErrors();
    // Empties the messages (and notifies) once `ms` have passed, whatever
    // happened meanwhile; a later call restarts the wait.
    void clearValidationErrorsAfter(int ms);
    void stopValidationErrorsClearing();

    bool hasErrors() const override { return !m_validationErrors.isEmpty(); }
    QStringList getErrors() const override { return m_validationErrors; }

    // Rows of the grid; the last one is the empty row that takes the next item.
    QList<PurchaseInvoiceRowData> &itemsList() { return m_itemsList; }
    const QList<PurchaseInvoiceRowData> &itemsList() const { return m_itemsList; }

    bool isAux() const { return m_isAux; }
    void setIsAux(bool value);
    bool isAuxOriginal() const { return m_isAuxOriginal; }
    void setIsAuxOriginal(bool value);
    bool isViewMode() const { return m_isViewMode; }
    void setIsViewMode(bool value);
    bool isPurchaseEdit() const { return m_isPurchaseEdit; }
    void setIsPurchaseEdit(bool value);
    bool isSubmitLoading() const { return m_isSubmitLoading; }
    void setIsSubmitLoading(bool value);
    bool isSearchLoading() const { return m_isSearchLoading; }
    void setIsSearchLoading(bool value);

    // "Credit", "Cash", ...; sent as "paymentType".
    QString purchaseMode() const { return m_purchaseMode; }
    void setPurchaseMode(const QString &value);
    // "Unpaid" while the mode is "Credit", else "Paid".
    QString paymentStatus() const { return m_paymentStatus; }
    void setPaymentStatus(const QString &value);

    Money totalAmount() const { return m_totalAmount; }
    void setTotalAmount(Money value);
    Money totalGoodsValue() const { return m_totalGoodsValue; }
    void setTotalGoodsValue(Money value);
    Money totalDiscount() const { return m_totalDiscount; }
    void setTotalDiscount(Money value);
    Money totalTaxes() const { return m_totalTaxes; }
    void setTotalTaxes(Money value);
    Money totalTaxableAmount() const { return m_totalTaxableAmount; }
    void setTotalTaxableAmount(Money value);

    QString draftID() const { return m_draftID; }
    void setDraftID(const QString &value);
    QString draftType() const { return m_draftType; }
    void setDraftType(const QString &value);
    QString purchaseID() const { return m_purchaseID; }
    void setPurchaseID(const QString &value);
    QString oldSupplierID() const { return m_oldSupplierID; }
    void setOldSupplierID(const QString &value);
    // A saved purchase chosen in the side panel is being loaded: no last
    // margins are fetched meanwhile. Set without a notification.
    bool isLoadingFromSidePanel() const { return m_isLoadingFromSidePanel; }
    void setLoadingFromSidePanel(bool value) { m_isLoadingFromSidePanel = value; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &value);

    const SupplierSearchModel &selectedSupplier() const { return m_selectedSupplier; }
    void setSelectedSupplier(const SupplierSearchModel &value);
    QList<SupplierSearchModel> &availableSuppliersList() { return m_availableSuppliersList; }
    QList<PurchaseItemSearchModel> &purchaseItemSearchList() { return m_purchaseItemSearchList; }
    QList<PurchaseDraftModel> &savedDrafts() { return m_savedDrafts; }
    QHash<QString, double> &lastMarginCache() { return m_lastMarginCache; }
    QList<QJsonObject> &lastPurchaseSalesDiscounts() { return m_lastPurchaseSalesDiscounts; }

    const QList<AdditionalCost> &additionalCosts() const { return m_additionalCosts; }
    QList<AdditionalCost> &additionalCosts() { return m_additionalCosts; }
    void pushAdditionalCost(const AdditionalCost &cost);
    // An index outside the list changes nothing and notifies no one.
    void removeAdditionalCost(int index);

    // Header texts of the invoice form: the form controller's while one is
    // attached, else the session's fallback copies.
    QString &invoiceNoController();
    QString &invoiceDateController();
    QString &supplierSearchTextController();

    // The screen's form validation (its field validators in screen order);
    // without a screen every row's Item Name validator runs.
    using FormValidator = std::function<bool()>;
    void setFormValidator(FormValidator validator) { m_formValidator = std::move(validator); }
    const FormValidator &formValidator() const { return m_formValidator; }

    // Resets the invoice. The supplier list, the form and the validator stay.
    void clearAllData(bool clearDrafts = true, bool clearGrid = true);

private:
    QStringList m_validationErrors;
    QList<PurchaseInvoiceRowData> m_itemsList{PurchaseInvoiceRowData()};
    bool m_isAux = false;
    bool m_isAuxOriginal = false;
    bool m_isViewMode = false;
    bool m_isPurchaseEdit = false;
    bool m_isSubmitLoading = false;
    bool m_isSearchLoading = false;
    bool m_isLoadingFromSidePanel = false;
    QString m_purchaseMode = QStringLiteral("Credit");
    QString m_paymentStatus = QStringLiteral("Unpaid");
    Money m_totalAmount;
    Money m_totalGoodsValue;
    Money m_totalDiscount;
    Money m_totalTaxes;
    Money m_totalTaxableAmount;
    QString m_draftID;
    QString m_draftType;
    QString m_purchaseID;
    QString m_oldSupplierID;
    QString m_fileName;
    SupplierSearchModel m_selectedSupplier;
    QList<SupplierSearchModel> m_availableSuppliersList;
    QList<PurchaseItemSearchModel> m_purchaseItemSearchList;
    QList<PurchaseDraftModel> m_savedDrafts;
    QHash<QString, double> m_lastMarginCache;
    QList<QJsonObject> m_lastPurchaseSalesDiscounts;
    QList<AdditionalCost> m_additionalCosts;
    FormValidator m_formValidator;
    QTimer *m_validationErrorsTimer = nullptr;
};
