#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QVariant>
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

// Goods value (MRP value) and amount (paid, GST included) of one bill kind.
struct BillBucketSum {
    double goodsValue = 0.0;
    double amount = 0.0;
};

// One item row worked out from its batch rows, per bill kind. Return sums
// are positive here; the tab's totals carry them negative.
struct ParentRowCalculation {
    BillBucketSum main;
    BillBucketSum aux;
    BillBucketSum returnMain;
    BillBucketSum returnAux;
    double premiumSavings = 0.0;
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

    // --- Row and bill calculation ---

    // Recomputes every row of the tab and, unless isSmallSales, the tab's
    // totals (then clears the entered payments). Returns the totals by name.
    static QMap<QString, double> completeCalculationController(SalesTabBase &tab, bool isSmallSales = false);
    // One item row from its batch rows: writes each batch row's rate or
    // discount cell and its amount. The auxiliary choice follows the current
    // tab, as the grid that calls it shows that tab.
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
    // default discounts again, and the current tab recomputed.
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
};
