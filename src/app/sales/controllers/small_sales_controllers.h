#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <memory>

class QWidget;
class SmallSalesModel;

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
};
