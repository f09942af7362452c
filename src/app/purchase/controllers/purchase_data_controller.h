#pragma once

#include "purchase/models/supplier_search_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <functional>

class PurchaseInvoiceProvider;
class PurchaseItemProvider;
class QWidget;

// Loads a purchase that comes from outside the keyboard into the invoice: a
// server draft ("draftUpload"), an uploaded invoice's draft ("aiUpload"), a
// saved purchase ("editPurchase"), a file's lines ("excelUpload") or the lines
// the server refused ("notInsertedCombination"). Bound to the invoice state
// (and the screen's item state, which fetches last margins) for one call.
class PurchaseDataController {
public:
    static inline const QString kDraftUpload = QStringLiteral("draftUpload");
    static inline const QString kAiUpload = QStringLiteral("aiUpload");
    static inline const QString kEditPurchase = QStringLiteral("editPurchase");
    static inline const QString kExcelUpload = QStringLiteral("excelUpload");
    static inline const QString kNotInserted = QStringLiteral("notInsertedCombination");
    static inline const QString kCreateNewSupplier = QStringLiteral("+ Create New Supplier");

    explicit PurchaseDataController(PurchaseInvoiceProvider *provider, PurchaseItemProvider *items = nullptr);

    // data: a draft or saved purchase record, or a list of lines.
    QCoro::Task<void> setBackendDataToView(QJsonValue data, QString source, QWidget *context,
                                           bool openedFromSidePanel = false);

    // Fills a line's empty sale discounts from the SKU's latest purchase. With
    // splitQuantities the line's quantity is taken as all that came in and
    // split by that purchase's paid-to-free ratio: right for a draft, whose
    // lines carry one quantity; a file's or a saved line's own paid and free
    // quantities are kept.
    static void checkDiscountValuesAndSet(QJsonObject &line, const QJsonObject &latestEntry,
                                          bool splitQuantities = true);

    // Makes the supplier the invoice's: its column formats, aux mode for a
    // supplier without GSTIN (the GST cells emptied as the Aux checkbox
    // does), the rows' last margins renewed unless skipLastMarginFetch. The
    // create-new entry opens the supplier registration instead.
    QCoro::Task<void> onSelectSupplier(SupplierSearchModel supplier, QWidget *context,
                                       bool skipLastMarginFetch = false);

    // Copies the open invoice into the session's purchase bill to print.
    void setDataToBillModel();

    // The supplier choice this controller's loads start for a known supplier
    // (not waited for): onSelectSupplier, unless a test set its own here.
    using SupplierChoice = std::function<QCoro::Task<void>(PurchaseInvoiceProvider *provider,
                                                           SupplierSearchModel supplier, QWidget *context,
                                                           bool skipLastMarginFetch)>;
    void setSupplierChoice(SupplierChoice choice) { m_supplierChoice = std::move(choice); }

    // Loads of at least this many lines are normalised and built on the pool's threads
    // while the UI thread goes on; smaller ones run in one turn. A seam for tests.
    static constexpr qsizetype kOffThreadLines = 2000;
    void setOffThreadFrom(qsizetype lines) { m_offThreadFrom = lines; }

private:
    QPointer<PurchaseInvoiceProvider> m_provider;
    QPointer<PurchaseItemProvider> m_items;
    SupplierChoice m_supplierChoice;
    qsizetype m_offThreadFrom = kOffThreadLines;
};
