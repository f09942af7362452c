#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class SalesTabBase;
class SalesTabModel;
struct SalesGridData;
struct SalesMultipleBatchGridData;

// The pieces of the bill submission that the compact sale and the past-bill
// update build on. The submission sets them at start; an unset piece makes
// its caller fail with a log line.
struct SalesSubmissionSeam {
    // The sale medicine entry of one batch row.
    std::function<QJsonObject(const SalesMultipleBatchGridData &, const SalesGridData &)> medicineEntry;
    // The tab's payment lists of a sale or a return: {"main": [...], "aux": [...]}.
    std::function<QJsonObject(SalesTabModel &)> paymentArraysSales;
    std::function<QJsonObject(SalesTabModel &)> paymentArraysReturn;
    // Posts a compact sale's two orders: (main, aux, prescription, context, draft ID) -> reply or nothing.
    std::function<QCoro::Task<std::optional<QJsonObject>>(QJsonObject, QJsonObject, QString, QWidget *, QString)>
        submitSmallSale;
    // Opens the prescription alert for the tab (not awaited): (tab, context, height, width).
    std::function<void(SalesTabBase &, QWidget *, double, double)> prescriptionAlert;

    static SalesSubmissionSeam &instance();
};
