#pragma once

#include "core/calculations/money.h"
#include "core/change_notifier.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

class QWidget;
class SmallSalesModel;
struct SalesGridData;
struct SalesItemSearchModel;
struct SalesMultipleBatchGridData;

// Controller of the compact sales screen.
class SmallSalesControllers : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // --- Loading stored compact sales and auto-drafts ---
    // Opens a stored compact sale in the compact-sales tab and shows it; with
    // compact sales off for this terminal only warns. False when not opened.
    static bool openSmallSalesFromSalesHistory(const QJsonObject &record, QWidget *context);
    // Loads "smallPastSales" (a stored compact sale) or "smallSalesDraft" (the
    // first auto-draft document) into the tab and returns at once: an
    // auto-draft's rows go on loading their stock, and the tab notifies again
    // when they are done. False, with the tab unchanged, when the record
    // cannot be read.
    static bool setBackendDataToView(std::shared_ptr<SmallSalesModel> tab, const QJsonObject &record,
                                     const QString &source, QWidget *context);
    static QCoro::Task<void> setBackendGridData(std::shared_ptr<SmallSalesModel> tab, QJsonArray rows, QString source,
                                                QWidget *context);
    // --- end of loading ---

    // --- The compact counter: picking, checking and selling one row, auto-drafts ---
    // Every operation works on the tab, its rows and SalesModel only, so any
    // instance serves alike.
    // Loads the picked item into row n (1-based); returns n - 1.
    static QCoro::Task<int> onSelectSkuFromSearch(QWidget *context, std::shared_ptr<SmallSalesModel> tab,
                                                  SalesItemSearchModel item, int n);
    // Row n's checks before it is sold; true when the tab's error list stays empty.
    static bool validationBeforeSubmission(QWidget *context, SalesGridData &row, int n, SmallSalesModel &tab,
                                           double height, double width);
    // Sells the row as a main and an auxiliary order under one invoice number:
    // the sale reply, or nothing. Waits for the auto-draft saves under way
    // first, so none of them stores the row again after the sale.
    static QCoro::Task<std::optional<QJsonObject>> submitSmallSalesController(std::shared_ptr<SalesGridData> row,
                                                                              QWidget *context);
    // A compact sale order; payments null when the pay mode has none.
    static QJsonObject createOrderObject(const QJsonArray &lines, const std::optional<QJsonArray> &payments,
                                         const QString &invoiceNumber, const QString &saleType, Money discountAmount,
                                         Money billAmount, Money goodsValue);
    // The walk-in customer block from SalesModel::session().cashUserDetails.
    static QJsonObject getUserDetails();
    // [{"paymentMethod", "paymentAmount" rounded}] for "Cash", "UPI" or "Card".
    static std::optional<QJsonArray> getPaymentArray(const QString &payMode, Money amount);
    static QCoro::Task<std::optional<QJsonArray>> fetchCashUserDetails(QWidget *context);
    // Saves the tab's open rows as the terminal's auto-draft. Saves run one at
    // a time: a call while one is under way replaces the waiting one, which is
    // built when its turn comes, so the newest state is always saved last.
    static QCoro::Task<void> autoDraftController(std::shared_ptr<SmallSalesModel> tab, QWidget *context);
    // Completes when no auto-draft save is under way or waiting.
    static QCoro::Task<void> autoDraftsSaved();
    // The auto-draft lines of the tab's open rows; gives rows without one a draft ID.
    static QJsonArray autoDraftLines(SmallSalesModel &tab);
    static QJsonObject getMedicineArrayForDraft(const QString &draftID, const SalesMultipleBatchGridData &batchRow,
                                                const SalesGridData &row);
    // "BSD_" + SKU ID + "_" + a random UUID.
    static QString newDraftID(const QString &skuID);
    // Loads the stored auto-drafts into the compact tab, once per run.
    static QCoro::Task<void> fetchAllAutoDrafts(QWidget *context);
    static QCoro::Task<void> deleteDraft(QString draftID, QWidget *context);
    // Sends the corrected pay mode of a submitted row.
    static QCoro::Task<void> editSmallPastSales(std::shared_ptr<SalesGridData> row, QWidget *context);
    // Removes row n (1-based) when there is one and refocuses.
    static void deleteRow(SmallSalesModel &tab, int n);
    // Focuses the item cell of the first row without item text; returns its index, -1 without rows.
    static int focusOnFirstEmptyRow(SmallSalesModel &tab);
    // --- end of the compact counter ---
};
