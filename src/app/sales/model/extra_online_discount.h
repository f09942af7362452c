#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>

class QWidget;

// The ordering platform's extra online discount: percentages per category and
// the default for a category the map does not name. Fetched by the splash
// before any sign-in, so it is not an object of the signed-in session: it
// stays while sessions come and go.
class ExtraOnlineDiscount : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    QJsonObject extraOnlineDiscountValueMap;
    double extraOnlineDiscountValue = 0;

    // The percentage for a category key ("category" or "category_subCategory").
    double percentFor(const QString &key) const;
    // Keeps what the splash read and notifies.
    void keep(double value, QJsonObject valueMap);

    // The start-up's fetch of the configuration ("extraDiscountOnProduct"):
    // the reply's "result", nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetch(QWidget *context, std::chrono::milliseconds timeout);
};
