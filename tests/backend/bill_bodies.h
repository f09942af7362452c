#pragma once

// Bills as the counter posts them, for the tests of what the stand-in checks and stores: one
// customer of the demo store, lines of the demo batch "MH20001" (ten tablets a pack).
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace BillBodies {

inline const QString kCustomer = QStringLiteral("CUS-0003");

// A line of the counter: its amount is its packs at the rate and its loose units at the rate
// over the pack's ten units.
inline QJsonObject saleLine(qint64 packs, qint64 loose, double rate = 20.0)
{
    return QJsonObject{{"skuID", "SKU-000001"},    {"inventoryID", "INV-000001"}, {"batchNo", "MH20001"},
                       {"quantity", packs},        {"tablets", loose},            {"pack", "10 Tablets"},
                       {"medicineName", "Item"},   {"unitPrice", rate},           {"mrp", rate},
                       {"discount", 0},            {"gst", "12.0"},
                       {"totalAmount", double(packs) * rate + double(loose) * rate / 10.0}};
}

inline QJsonObject payment(const QString &method, double amount)
{
    return QJsonObject{{"paymentMethod", method}, {"paymentAmount", amount}};
}

inline QJsonObject order(const QJsonArray &lines, const QJsonArray &payments, double billAmount)
{
    return QJsonObject{{"userID", kCustomer},       {"medicineArray", lines},  {"billAmount", billAmount},
                       {"paymentArray", payments},  {"saleType", "mainSales"}, {"gstAmount", 0},
                       {"userDetails", QJsonObject{{"userID", kCustomer}}}};
}

inline QJsonObject saleBody(const QJsonObject &main, const QJsonValue &addBalance = QJsonValue::Undefined)
{
    QJsonObject body{{"mainOrderObject", main}, {"auxOrderObject", QJsonObject()}, {"attachedPrescription", ""},
                     {"isSmallSales", false},   {"smallSalesDraftID", ""}};
    if (!addBalance.isUndefined())
        body.insert("addBalance", addBalance);
    return body;
}

inline QJsonObject returnLine(qint64 packs, double rate = 20.0)
{
    QJsonObject l = saleLine(packs, 0, rate);
    l.remove("quantity");
    l.insert("quantityReturned", packs);
    return l;
}

inline QJsonObject returnOrder(const QJsonArray &lines, const QJsonArray &payments, double billAmount)
{
    return QJsonObject{{"userID", kCustomer},
                       {"returnArray", lines},
                       {"billAmount", billAmount},
                       {"paymentArray", payments},
                       {"userDetails", QJsonObject{{"userID", kCustomer}}}};
}

inline QJsonObject returnBody(const QJsonObject &main, const QJsonValue &addBalance = QJsonValue::Undefined)
{
    QJsonObject body{{"mainOrderObject", main}, {"auxOrderObject", QJsonObject()}};
    if (!addBalance.isUndefined())
        body.insert("addBalance", addBalance);
    return body;
}

inline QJsonObject returnBody(const QJsonArray &lines, const QJsonArray &payments, double billAmount,
                              const QJsonValue &addBalance = QJsonValue::Undefined)
{
    return returnBody(returnOrder(lines, payments, billAmount), addBalance);
}

} // namespace BillBodies
