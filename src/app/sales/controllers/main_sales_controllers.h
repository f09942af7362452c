#pragma once

#include "core/calculations/insertion_ordered_map.h"
#include "core/change_notifier.h"
#include "sales/model/return_medicine_model.h"
#include "sales/utils/ordered_json_object.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;
class SalesTabModel;
struct SalesGridData;

// Past sales of one SKU by batch number: what was sold and returned of each.
using ReturnTally = InsertionOrderedMap<QString, QJsonObject>;

class SalesTabBase;

// Controller of the main sales screen.
class MainSalesControllers : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // Bill tabs.
    // Focuses the item cell of the tab's first row with no item, batch or
    // quantity typed (row 0 when every row is filled); returns that row, or
    // -1 when the tab has no rows.
    int focusOnFirstEmptyRow(SalesTabBase &tab);

    // --- Drafts, return rows from past sales, loading stored bills ---
    // Saves the tab as a main-sales draft; on success the tab keeps the
    // draft's ID and turns to view mode. Clears isLoading in every case.
    static QCoro::Task<void> saveEditSalesDraft(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    // The draft record: "draftID", "invoiceDate", "medicineArray",
    // "paymentArray", "userDetails", in this order.
    static OrderedJsonObject arrangeDataToSubmitDraft(const SalesTabModel &tab);
    // One record per batch row of every item row with an SKU, in grid order.
    static QList<OrderedJsonObject> arrangeMedicineArrayDataToSubmitDraft(const SalesTabModel &tab);
    // The entered payments in the fixed order of draftPaymentOrder().
    static QList<OrderedJsonObject> arrangePaymentDataForDraftToSend(const SalesTabModel &tab);
    // The customer part of a draft, a sale or a return.
    static OrderedJsonObject arrangeCustomerDataToSubmit(const SalesTabModel &tab);
    static const QStringList &draftPaymentOrder();

    // Offers the batches the customer bought of the row's SKU that may still
    // come back; true when there are some, false when the row became a
    // manual return.
    static QCoro::Task<bool> onSelectingReturnRowItem(std::shared_ptr<SalesGridData> row, QString userID,
                                                      QWidget *context);
    // Batch number -> what was sold and returned of it, in first-seen order.
    static ReturnTally tallyPastSales(const QJsonArray &pastSales, const std::optional<QJsonArray> &pastReturns,
                                      const QString &skuID);
    static ReturnMedicineModel addPastSalesToReturnDetails(const QString &batchNo, const QString &gstText,
                                                           const ReturnTally &tally);

    // Loads a stored sale ("mainPastSales"), return ("pastReturn") or draft
    // ("mainSalesDraft") into the tab. False, with a log line and the tab as
    // it was, when the record cannot be read or the tab closed meanwhile.
    static QCoro::Task<bool> setBackendDataToView(std::shared_ptr<SalesTabModel> tab, QJsonObject record,
                                                  QString source, QWidget *context);
    // False, with the tab unchanged, when the customer cannot be read.
    static bool setBackendCustomerDataToView(SalesTabModel &tab, const QJsonObject &customerData);
    // Rebuilds the rows in groups of five with a yield between groups; draft
    // rows load their current stock one after the other.
    static QCoro::Task<bool> setBackendGridData(std::shared_ptr<SalesTabModel> tab, QString source, QJsonArray items,
                                                QWidget *context);
    static void setBackendPaymentData(SalesTabModel &tab, const QJsonArray &payments);
    // --- end of drafts, return rows, loading ---
};
