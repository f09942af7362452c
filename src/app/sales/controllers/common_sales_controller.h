#pragma once

#include "sales/model/bill_figures.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QDate;
class QDateTime;
class QJsonObject;
class QWidget;
class SalesTabBase;
struct SalesGridData;
struct SalesInventoryItemData;
struct SalesItemSearchModel;
struct SalesMultipleBatchGridData;


// What picking an entry of the item suggestions gave: the inventory reply
// for a product (nothing when it was not loaded or was dropped), and for a
// return row whether the customer bought the item before.
struct SalesItemSelection {
    std::optional<QJsonArray> inventoryReply;
    std::optional<bool> boughtBefore;
};

// The day's history worked out from its records.
struct SalesHistorySummary {
    QList<QJsonObject> salesData;      // every record but balance top-ups
    QList<QJsonObject> collectionData; // every record, none marked "isClicked"
    double totalRevenue = 0.0;
    double totalCollection = 0.0;
    QString revenueByPaymentMethod;
    QString collectionByPaymentMethod;
};

// Stateless controller of the sales bill; made wherever one of its operations
// is needed.
class CommonSalesController {
public:
    CommonSalesController() = default;

    // The value's text read as a decimal number (NumberText::toDouble); 0 when
    // it is not a finite number.
    static double convertToDouble(const QVariant &value);
    static double convertToDouble(const QJsonValue &value);
    static double convertToDouble(const QString &value);

    // The value's text read as a whole number (NumberText::toWhole); 0 when it
    // is not one ("2.0"
    // text gives 0; an integral JSON or stored number gives its value).
    static qint64 convertToInt(const QVariant &value);
    static qint64 convertToInt(const QJsonValue &value);
    static qint64 convertToInt(const QString &value);

    // Pack size of a pack text (PackSize::value): "1x10" -> 10,
    // "Strip of 10 tablets" -> 10; 1 when there is no number or it is 0.
    static double getPackValue(const QString &pack);
    // getPackValue rounded half away from zero; a first number below 0.5 gives 0.
    static qint64 getPackIntValue(const QString &pack);

    // One sellable batch from an inventory batch record of the server
    // (SalesInventoryItemData::read): nothing when the record cannot be read.
    static std::optional<SalesInventoryItemData> setFetchedInventoryDataToInventoryModel(const QJsonObject &record);
    // The item of the SKU record of an inventory reply; nothing when one of
    // its text keys holds another kind of value.
    static std::optional<SalesItemSearchModel> setFetchedDataToSelectedItemModel(const QJsonObject &reply);

    // The billing screen for the current tab (defined with the sales screens).
    QWidget *salesScreenRedirection();

    // Bill tabs. The tab strip and the tab shortcuts call these; each change
    // of the current tab replaces the billing page.
    // Appends an empty bill tab and shows it, or warns when the list is full.
    static bool newTab(QWidget *context);
    static QString maxTabsMessage(int limit);
    // Shows the tab at index (an index that names no tab is logged and ignored).
    static void changeTab(int index, QWidget *context);
    // Closes the tab at index, asking first when a bill being typed would be
    // lost. True when it was closed. The compact-sales tab and the last bill
    // tab are never closed here.
    static QCoro::Task<bool> closeTab(int index, QWidget *context, double dialogWidth, double dialogHeight);
    // Removes the tab at index without asking and shows its successor.
    static void closeTabFunction(int index, QWidget *context);

    // Picking an item into a bill row and choosing its batch. Replies are
    // applied only while the row is still in its tab and the pick is the
    // row's latest; otherwise they are dropped with a log line.
    static QCoro::Task<SalesItemSelection> onSelectItemController(std::shared_ptr<SalesGridData> row,
                                                                   SalesItemSearchModel item, QWidget *context,
                                                                   bool isDraft = false,
                                                                   bool skipBatchSelection = false,
                                                                   QString userID = QString());
    // Loads the SKU's batches into the row: the inventory reply, or nothing
    // when none came, it was dropped or it could not be read.
    static QCoro::Task<std::optional<QJsonArray>> onActualProductSearch(std::shared_ptr<SalesGridData> row,
                                                                        SalesItemSearchModel item, QWidget *context,
                                                                        bool skipBatchSelection = false);
    // The part of onActualProductSearch after the reply came: offers the
    // batches less what the tab's other rows sell from them, fills the item
    // cells and selects the first offered batch. False (logged, the row as it
    // was) when the reply cannot be read.
    static bool setInventoryReplyToRow(SalesTabBase &tab, SalesGridData &row, SalesItemSearchModel item,
                                       const QJsonArray &reply, bool skipBatchSelection = false);
    // Inventory ID -> units that the tab's rows other than `row` sell of the SKU.
    static QHash<QString, qint64> usedUnitsOfOtherRows(const SalesTabBase &tab, const SalesGridData &row,
                                                       const QString &skuID);
    // The clerk's choice (fromUserAction) goes to the batch allocator and its
    // flag is returned; the automatic choice makes the row sell from the batch.
    static std::optional<bool> onSelectBatch(SalesGridData &row, const SalesInventoryItemData &batch,
                                             bool fromUserAction = true);
    static void clearAllBatchLevelDetails(SalesGridData &row);
    static void setProductLevelDataToGrid(const SalesItemSearchModel &item, SalesGridData &row);
    // Fills the row's alternates from the item's sale and purchase rates.
    static QCoro::Task<void> getAlternateOnSelectItem(std::shared_ptr<SalesGridData> row,
                                                      std::optional<QJsonArray> inventoryReply, QWidget *context);
    static QCoro::Task<std::optional<QJsonArray>> getAlternateMedicine(std::optional<QJsonArray> inventoryReply,
                                                                       QString skuID, QWidget *context);
    // Sale rate of the reply's first batch: its "priceDetails" "regularBulk",
    // else its "mrp".
    static double getPrice(const QJsonArray &inventoryReply);
    // The first picture link of the SKU, "" when none.
    static QCoro::Task<QString> getSkuImage(QString skuID, QWidget *context);
    // --- Item picture of a row ---
    // Fetches the picture of the row's item (getSkuImage) and stores it on
    // that row, whichever row is current when the answer comes. The answer is
    // dropped (logged) when the row left its tab or was given another item
    // meanwhile. A row without item asks for nothing. True when it was stored.
    static QCoro::Task<bool> loadSkuImageOfRow(std::shared_ptr<SalesGridData> row, QWidget *context);
    // --- end of item picture ---

    // The tab a row belongs to; nothing when no open tab holds it.
    static std::shared_ptr<SalesTabBase> tabOfRow(const SalesGridData *row);
    // The tab the billing screen shows; nothing when the index names none.
    static std::shared_ptr<SalesTabBase> currentTab();

    // --- Row and bill calculation ---

    // Recomputes every row of the tab and, unless isSmallSales, the tab's
    // totals (then clears the entered payments). Returns the totals by name.
    // A row's cells and amounts are written, and its calculation lines
    // logged, only where its figures change.
    static QMap<QString, double> completeCalculationController(SalesTabBase &tab, bool isSmallSales = false);
    // One item row from its batch rows: writes each batch row's rate or
    // discount cell and its amount. The auxiliary choice is the tab's that
    // holds the row (nothing is worked out for a row of no open tab).
    static ParentRowCalculation getCalculationForParentRow(SalesGridData &row, bool isReturn, bool isSmallSales);
    // The same for a row of the given tab.
    static ParentRowCalculation getCalculationForParentRow(const SalesTabBase &tab, SalesGridData &row,
                                                           bool isReturn);
    // Arithmetic of one batch row: "sellRate", "amount", "mrpLoose", "discount".
    static QMap<QString, double> batchRowCalculationController(const QString &mrpText, const QString &packQtyText,
                                                               const QString &looseQtyText, bool discountDriven,
                                                               const QString &packText, const QString &discountText,
                                                               const QString &rateText);
    // After a batch change: the item row's cells from its batch rows, the
    // default discounts again (the premium ones for the premium customer of
    // a bill tab), and the tab that holds the row recomputed.
    static void updateParentRowDisplay(SalesGridData &row);
    static void updateParentRowDisplay(SalesTabBase &tab, SalesGridData &row, bool isPremium, bool isSmallSales);
    // The batch's default discount into the batch row's cell, unless the
    // clerk's own discount stays.
    static void applyDefaultDiscount(SalesGridData &row, SalesMultipleBatchGridData &batchRow, bool isPremium);
    // Whether a batch row of this row goes to the auxiliary bill, for the tab.
    static bool isAuxBatchRow(const SalesTabBase &tab, const SalesGridData &row,
                              const SalesMultipleBatchGridData &batchRow);

    // "MMM-yy" (January 2026 gives "Jan-26").
    static QString convertDateTimeToMMMyy(const QDate &date);
    static QString convertDateTimeToMMMyy(const QDateTime &date);
    // "yyyy-MM-dd..." text as "MMM-yy"; "NoExp" when empty or unreadable.
    static QString convertStringToDate(const QString &isoText);
    // Half the GST rate as CGST or SGST text: "12" gives "6.0%".
    static QString getotherGST(const QString &gstText);

    // --- Prescription attachment ---
    // The prescription alert of a bill with scheduled or narcotic items:
    // "Ignore" ends it; "Browse" lets the clerk pick the prescription, whose
    // Base64 text becomes the tab's attachment. A cancelled pick, or a tab
    // closed meanwhile, attaches nothing.
    static QCoro::Task<void> prescriptionAlert(std::shared_ptr<SalesTabBase> tab, QWidget *context, double height,
                                               double width);
    // One PDF, JPG, JPEG or PNG file picked by the clerk, as Base64 text;
    // nothing when the pick is cancelled, the file is of another type or
    // cannot be read.
    static QCoro::Task<std::optional<QString>> browsePrescriptionAndConvert(QWidget *context = nullptr);
    // Opens the prescription dialog (the sales screens' PrescriptionPopup,
    // registered when the application is wired) and yields its answer: true
    // for "Ignore", false for "Browse", nothing when it closed otherwise.
    using PrescriptionDialogOpener =
        std::function<QCoro::Task<std::optional<bool>>(QWidget *context, double width, double height)>;
    static void setPrescriptionDialogOpener(PrescriptionDialogOpener opener);
    // --- end of prescription attachment ---
    // --- Prescription file ---
    // The largest prescription file attached: 10 MB.
    static constexpr qint64 kMaxPrescriptionBytes = 10 * 1024 * 1024;
    // The picked file's bytes as Base64 text; nothing for an empty path
    // (pick cancelled) or a file of another type. A file that cannot be read
    // or is larger than kMaxPrescriptionBytes gets a warning and gives nothing.
    static std::optional<QString> readPrescriptionFile(const QString &path, QWidget *context);
    // --- end of prescription file ---
    // --- Item search, barcode entry and batch hand-off ---

    // Searches the typed text (a "/salt" text of more than 8 characters by
    // salt, other texts not beginning "/" of more than 2 characters by
    // product) and fills the tab's suggestions, unless a newer product search
    // was started meanwhile (SearchRequestCounter). A barcode hit goes straight
    // into the row instead.
    static QCoro::Task<void> onSearchItem(std::shared_ptr<SalesGridData> row, QString text, qint64 requestID,
                                          std::shared_ptr<SalesTabBase> tab, QWidget *context);
    // The records of a search reply as the tab's suggestion list.
    static void setSearchResultsToList(SalesTabBase &tab, const QJsonArray &result);
    // A scanned item: its stock into the row, 1 pack allocated, the bill
    // recomputed and a new empty row added for the next scan.
    static QCoro::Task<void> _automaticBarcodeProcessing(std::shared_ptr<SalesGridData> row, QJsonObject record,
                                                         std::shared_ptr<SalesTabBase> tab, QWidget *context);
    // Allocates the row's quantity over its batches in the current tab; the
    // loose units no batch could supply (0 for a return row or a row without item).
    static qint64 batchingLogicController(SalesGridData &row, QWidget *context = nullptr);
    static void handleMultiBatchQuantityChange(SalesGridData &row, std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                               qint64 bulk, qint64 loose);
    // True when the chosen batch now sells the batch row.
    static bool onSelectExpandedBatch(SalesGridData &row, std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                      const SalesInventoryItemData &batch);
    // A single-batch row's cells into its first batch row.
    static void assignItemsToMultiBatchRow(SalesGridData &row);

    // --- Row editing rules ---

    // ARGB colours of a bill row: background and text.
    static quint32 getSalesGridRowColor(const SalesGridData &row);
    static quint32 getSalesGridTextColor(const SalesGridData &row);
    // True when the discount on the MRP sells below the cost.
    static bool giveLossAlert(const QString &discountText, const QString &mrpText, double cost);
    // Marks the rows that repeat an SKU; the 1-based positions of the rows of
    // focusedSkuID when two or more hold it, else nothing.
    static QList<int> evaluateDuplicateSkus(const QList<std::shared_ptr<SalesGridData>> &rows,
                                            const QString &focusedSkuID = QString());
    // The row's GST% into every batch row.
    static void onChangingGST(SalesGridData &row);
    // Default discounts again for the tab's customer, then the bill recomputed.
    static void changeDiscounts(SalesTabBase &tab);
    static bool isPremiumCustomerOf(const SalesTabBase &tab);
    // --- The day's sales history ---
    // Loads the day (yyyy-MM-dd; a text that is no date means today) into
    // SalesModel's history, emptied first.
    static QCoro::Task<void> loadSales(QString date, QWidget *context);
    // Today, with the history date field set to today as dd-MMM-yy.
    static QCoro::Task<void> load_historical_sales(QWidget *context);
    // The date of an ISO date text, or now when it is none.
    static QDateTime convertDateToDateTimeFormat(const QString &text);
    // The pager on the last page of the current mode's list.
    static void moveToLastPage();
    // Revenue counts returns negative; collection counts the money taken in,
    // a refund as paid out whatever its stored sign, and leaves credit,
    // vouchers, advances and write-off aside. A payment amount that is no
    // number counts 0 and is logged.
    static SalesHistorySummary aggregateSalesHistory(QJsonArray records);
    // --- end of the day's sales history ---
    // --- Submission ---
    // The sale entry of one batch row of the item row.
    static QJsonObject getMedicineArray(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row);
    // A batch row's expiry as an order sends it ("MMM-yy"): a text already in
    // that form as it is, any other through UniversalDateFormatter.
    static QString expiryForOrder(const QString &expiry);
    // convertToDouble, read directly when the text is a plain decimal
    // ("26.70", "-3", " 12 "): the same number, without the locale machinery.
    static double orderNumber(const QString &text);
    // "Cash: 100, Card: 50" of a stored bill's payments; a return's amounts with "-".
    static QString getPaymentAmount(const QJsonArray &paymentArray, const QString &type);
    // Whether a batch goes to the auxiliary bill: its own flag unless cross
    // sales are allowed; then the row's choice, or without a row the choice
    // of the tab on screen (a compact tab leaves it to the batch). The bill
    // of a tab's row is decided by isAuxBatchRow with that tab.
    static bool isAuxSale(const SalesInventoryItemData &batch, const SalesGridData *row = nullptr);
};
