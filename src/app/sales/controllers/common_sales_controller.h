#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

class QWidget;

// Stateless controller of the sales bill; made wherever one of its operations
// is needed.
class CommonSalesController {
public:
    CommonSalesController() = default;

    // The value's text read as a decimal number; 0 when it is not one.
    static double convertToDouble(const QVariant &value);
    static double convertToDouble(const QJsonValue &value);
    static double convertToDouble(const QString &value);

    // The value's text read as a whole number; 0 when it is not one ("2.0"
    // text gives 0; an integral JSON or stored number gives its value).
    static qint64 convertToInt(const QVariant &value);
    static qint64 convertToInt(const QJsonValue &value);
    static qint64 convertToInt(const QString &value);

    // Pack size of a pack text: its first number ("Strip of 10 tablets" -> 10),
    // 1 when there is none or it is 0.
    static double getPackValue(const QString &pack);
    // getPackValue rounded half away from zero; a first number below 0.5 gives 0.
    static qint64 getPackIntValue(const QString &pack);

    // The billing screen for the current tab (defined with the sales screens).
    QWidget *salesScreenRedirection();
};
