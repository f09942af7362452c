#pragma once

#include <QJsonObject>
#include <QWidget>
#include <optional>

class BillPurchaseGridData;
class PurchaseBillModel;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The purchase bill of one transaction of the supplier page: the bill map of its record and
// the supplier's, and the A5 bill filled from it.
namespace SupplierBill {
QJsonObject billMap(const QJsonObject &transaction, const QJsonObject &supplier);
// The bill emptied of rows and filled from a bill map.
void setDataToBillModel(PurchaseBillModel &bill, const QJsonObject &billMap);
BillPurchaseGridData setRowDataToBill(const QJsonObject &item);
} // namespace SupplierBill

// The side panel of the supplier page: "Print" and the items of the selected transaction,
// or "No data available".
class SupplierSidePanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoData = QStringLiteral("No data available");

    explicit SupplierSidePanel(QWidget *parent = nullptr);

    // The transaction shown; nothing when no row stands at the selected place.
    void setTransaction(const std::optional<QJsonObject> &transaction);
    std::optional<QJsonObject> transaction() const { return m_transaction; }
    // The item lines shown (0 while "No data available" shows).
    int itemCount() const { return m_itemCount; }
    bool showsNoData() const;
    QPushButton *printButton() const { return m_print; }
    // The texts of one item line, in the order shown.
    static QStringList itemTexts(const QJsonObject &item);

Q_SIGNALS:
    void printRequested();

private:
    QWidget *itemLine(const QJsonObject &item);

    std::optional<QJsonObject> m_transaction;
    QPushButton *m_print = nullptr;
    QLabel *m_noData = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    int m_itemCount = 0;
};
