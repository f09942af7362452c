#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <optional>

class QJsonObject;
class QWidget;
struct SalesInventoryItemData;
struct SalesItemSearchModel;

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
};
