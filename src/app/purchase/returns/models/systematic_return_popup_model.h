#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One past purchase (a batch on one purchase invoice) offered for return,
// with the quantity typed for it.
struct InventoryReturnOptionRow {
    static inline const QString kEmpty = QStringLiteral("Field can not be empty");
    static inline const QString kAboveInventory = QStringLiteral("Return value can not\nexceed sellable inventory");

    double availableQuantity = 0;
    QString invoiceNo;
    QString batchNo;
    QString expDate;
    double pRate = 0;
    QString purchaseDate;
    double mrp = 0;
    double purchasedQuantity = 0;
    double freeQuantity = 0;
    bool aux = false;
    double purchaseDiscountPercent = 0;
    QString returnQuantityInput;
    double paidReturnQuantity = 0;
    double freeReturnQuantity = 0;

    // Nothing when a number of the record can be read neither as a number
    // nor as a number text: such a purchase cannot be offered.
    static std::optional<InventoryReturnOptionRow> fromHistoryRecord(const QJsonObject &record);

    // The entry split into paid and free parts in the proportion bought.
    void updateFreePaidQuantity();
    // The entry read as a whole number (optional minus, digits).
    std::optional<qint64> enteredQuantity() const;
    bool exceedsAvailable() const;
    // The message under the field on Return; empty when the entry is valid.
    QString validationMessage() const;
};

// The content of one systematic-return popup: the grid row it was opened for
// and the SKU's past purchases in the order of the server's reply.
struct SystematicReturnPopupModel {
    int gridRowIndex = -1;
    QList<InventoryReturnOptionRow> optionRows;

    explicit SystematicReturnPopupModel(int rowIndex = -1) : gridRowIndex(rowIndex) {}

    // False, with no option rows, when a record cannot be read.
    bool initModelFromPurchaseHistory(const QJsonArray &history);
    // Empty entries get "0" (after the popup's first frame).
    void fillEmptyEntries();
    bool isValid() const { return isValid(optionRows); }
    static bool isValid(const QList<InventoryReturnOptionRow> &rows);
};
