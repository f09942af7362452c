/*
 * Lists the items of one purchase transaction and turns a transaction into the data of a printed
 * bill. setTransaction() keeps the record and rebuilds the item lines from it, while the Print
 * button just emits printRequested and leaves the printing to the listener. For a bill, billMap()
 * gathers supplier and transaction values in one flat map, and setDataToBillModel() reads that map
 * into party, rows and payment. The two share their key names, so a key renamed in one must be
 * renamed in the other.
 */
#include "supplier/views/supplier_side_panel.h"

#include "core/calculations/money_utils.h"
#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "printing/models/purchase_bill_model.h"
#include "widgets/app_icons.h"
#include "widgets/styles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString text(const QJsonObject &record, const char *key, const QString &absent = QString())
{
    // A missing key and an explicit null both give the fallback; other values go through textOf().
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? absent : NumberText::textOf(value);
}

// Copies a key of the transaction or the supplier into the map when it is there.
void copy(QJsonObject &map, const char *to, const QJsonObject &from, const char *key)
{
    const QJsonValue value = from.value(QLatin1String(key));
    // An absent value leaves the key out of the map, so that text() can later apply its own
    // fallback, such as "0" for a total.
    if (!value.isUndefined() && !value.isNull())
        map.insert(QLatin1String(to), value);
}

} // namespace

QJsonObject SupplierBill::billMap(const QJsonObject &transaction, const QJsonObject &supplier)
{
    QJsonObject map;
    copy(map, "supplierContactNo", supplier, "adminContactNo");
    copy(map, "supplierName", supplier, "entityName");
    copy(map, "supplierEmail", supplier, "adminEmail");
    QStringList parts;
    // The address runs from the smallest part to the largest. Empty parts are skipped so that no
    // stray commas appear: unitNo "4" and city "Pune" alone give "4, Pune".
    for (const char *key : {"unitNo", "street", "locality", "area", "city", "pin", "state"}) {
        const QString part = text(supplier, key);
        if (!part.isEmpty())
            parts << part;
    }
    map.insert(QStringLiteral("supplierAddress"), parts.join(QStringLiteral(", ")));
    copy(map, "supplierGst", supplier, "gst");
    copy(map, "invoiceDate", transaction, "invoiceDate");
    copy(map, "invoiceNo", transaction, "invoiceNo");
    // The item array goes in whole; setDataToBillModel() converts its entries one by one.
    copy(map, "itemizedData", transaction, "inventoryDetails");
    copy(map, "totalDiscount", transaction, "purchaseDiscountAmount");
    copy(map, "totalTax", transaction, "totalGSTAmount");
    copy(map, "totalAmount", transaction, "invoiceNetValue");
    copy(map, "totalGoodsValue", transaction, "valueOfGoods");
    return map;
}

BillPurchaseGridData SupplierBill::setRowDataToBill(const QJsonObject &item)
{
    BillPurchaseGridData row;
    row.skuName = text(item, "skuName");
    row.pack = text(item, "pack");
    row.hsn = text(item, "hsn");
    row.batchNo = text(item, "batchNo");
    row.mrp = text(item, "MRP");
    row.expiry = text(item, "expiryDate");
    row.purchasedQuantity = text(item, "purchasedQuantity");
    row.freeQuantity = text(item, "freeQuantity");
    row.purchasedPrice = text(item, "purchasedPrice");
    row.purchaseDiscountPercent = text(item, "purchaseDiscountPercent");
    row.purchaseDiscountPercent2 = text(item, "purchaseDiscountPercent2");
    row.gst = text(item, "gst");
    // The line amount is calculated from the texts above and not read from the record. The
    // arguments are all texts, so the compiler cannot notice two of them in the wrong order.
    const std::optional<QMap<QString, double>> amounts = PriceCalculationFunctions::calculateAmount(
        row.purchasedPrice, row.purchasedQuantity, row.purchaseDiscountPercent, row.purchaseDiscountPercent2, row.gst,
        row.freeQuantity, row.mrp, QString(), QString(), QString(), QString(), row.pack);
    // Without a result the row is still returned, with its amount left unset.
    if (amounts)
        row.amountWithGst = NumberText::textOf(amounts->value(QStringLiteral("amountWithGst")));
    return row;
}

void SupplierBill::setDataToBillModel(PurchaseBillModel &bill, const QJsonObject &billMap)
{
    // The items are appended below, so without this a bill filled twice would list the items of
    // both.
    bill.rows.clear();
    BillPurchasePartyData party;
    party.supplierName = text(billMap, "supplierName");
    party.supplierAddress = text(billMap, "supplierAddress");
    party.supplierContactNo = text(billMap, "supplierContactNo");
    party.supplierEmail = text(billMap, "supplierEmail");
    party.supplierGst = text(billMap, "supplierGst");
    party.invoiceNo = text(billMap, "invoiceNo");
    party.invoiceDate = text(billMap, "invoiceDate");
    bill.party = party;
    // A map without items gives an empty array, and so a bill without rows.
    for (const QJsonValue &item : billMap.value(QLatin1String("itemizedData")).toArray())
        bill.rows.append(setRowDataToBill(item.toObject()));
    BillPurchasePaymentData payment;
    // Missing totals print as "0", while missing party texts above stay empty.
    payment.totalDiscount = text(billMap, "totalDiscount", QStringLiteral("0"));
    payment.totalTax = text(billMap, "totalTax", QStringLiteral("0"));
    payment.totalAmount = text(billMap, "totalAmount", QStringLiteral("0"));
    payment.totalGoodsValue = text(billMap, "totalGoodsValue", QStringLiteral("0"));
    // The words are made from the number itself. A missing or unreadable total counts as 0.0, in
    // line with the "0" used for a missing total above.
    payment.amountInWords = MoneyUtils::convertAmountToWords(
        NumberText::toDouble(billMap.value(QLatin1String("totalAmount"))).value_or(0.0));
    bill.payment = payment;
}

QStringList SupplierSidePanel::itemTexts(const QJsonObject &item)
{
    // itemLine() takes these five by position, so their order is fixed. 10 bought and 2 free end
    // as "10 + 2"; a missing quantity leaves its side of the plus empty.
    return {text(item, "skuName"),
            QStringLiteral("Discount ") + text(item, "purchaseDiscountPercent", QStringLiteral("0")) + QLatin1Char('%'),
            QStringLiteral("MRP Rs. ") + text(item, "MRP", QStringLiteral("0")),
            QStringLiteral("Pur. Price Rs. ") + text(item, "purchasedPrice", QStringLiteral("0")),
            text(item, "purchasedQuantity") + QStringLiteral(" + ") + text(item, "freeQuantity")};
}

SupplierSidePanel::SupplierSidePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("supplierSidePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    auto *top = new QHBoxLayout;
    top->addStretch();
    m_print = new QPushButton(QStringLiteral("Print"), this);
    m_print->setObjectName(QStringLiteral("printTransaction"));
    m_print->setIcon(AppIcons::icon(AppIcons::Kind::Print, QColor(AppColors::darkGreen)));
    m_print->setCursor(Qt::PointingHandCursor);
    top->addWidget(m_print);
    column->addLayout(top);

    m_noData = new QLabel(kNoData, this);
    m_noData->setObjectName(QStringLiteral("noTransactionItems"));
    m_noData->setAlignment(Qt::AlignCenter);
    column->addWidget(m_noData);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch stays the last entry and pushes the lines to the top. setTransaction() counts on
    // it being there.
    m_listLayout->addStretch();
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    connect(m_print, &QPushButton::clicked, this, &SupplierSidePanel::printRequested);
    // Starts the panel in its no-data state, once the label and the list it changes exist.
    setTransaction(std::nullopt);
}

bool SupplierSidePanel::showsNoData() const
{
    // isHidden() tells the label's own state. isVisible() would also be false while the panel as a
    // whole is not on screen.
    return !m_noData->isHidden();
}

void SupplierSidePanel::setTransaction(const std::optional<QJsonObject> &transaction)
{
    m_transaction = transaction;
    // Takes entries from the front until just the stretch is left. takeAt() gives up the layout
    // entry but does not delete its widget, so both are deleted here, the widget first because it
    // is reached through the entry.
    while (m_listLayout->count() > 1) {
        QLayoutItem *item = m_listLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    m_itemCount = 0;
    // Without a transaction the value is undefined, which fails the array test below just as a
    // missing key does.
    const QJsonValue details =
        transaction ? transaction->value(QLatin1String("inventoryDetails")) : QJsonValue(QJsonValue::Undefined);
    if (details.isArray())
        for (const QJsonValue &item : details.toArray()) {
            // Inserting at the running count keeps the record's order and stays ahead of the
            // stretch: with two lines present the next goes to index 2 and the stretch moves to 3.
            m_listLayout->insertWidget(m_itemCount, itemLine(item.toObject()));
            ++m_itemCount;
        }
    // An empty array is not "no data": the text stays hidden and the list is simply empty.
    m_noData->setVisible(!transaction || !details.isArray());
}

QWidget *SupplierSidePanel::itemLine(const QJsonObject &item)
{
    const QStringList texts = itemTexts(item);
    auto *line = new QFrame(m_list);
    line->setObjectName(QStringLiteral("transactionItem"));
    auto *row = new QHBoxLayout(line);
    auto *picture = new QFrame(line);
    picture->setFixedSize(40, 40);
    picture->setStyleSheet(QStringLiteral("border: 1px solid #BFBFBF; border-radius: 4px;"));
    row->addWidget(picture);
    auto *details = new QVBoxLayout;
    auto *name = new QLabel(texts.at(0), line);
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    details->addWidget(name);
    auto *discount = new QLabel(texts.at(1), line);
    discount->setStyleSheet(QStringLiteral("color: #FF8C00;"));
    details->addWidget(discount);
    details->addWidget(new QLabel(texts.at(2), line));
    details->addWidget(new QLabel(texts.at(3), line));
    row->addLayout(details, 1);
    row->addWidget(new QLabel(texts.at(4), line), 0, Qt::AlignRight | Qt::AlignVCenter);
    return line;
}
