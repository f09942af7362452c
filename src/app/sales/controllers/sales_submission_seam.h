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
// update build on. Each starts as the submission's own operation; tests put
// their own in and reset the seam with a default-made one.
struct SalesSubmissionSeam {
    // The sale medicine entry of one batch row.
    std::function<QJsonObject(const SalesMultipleBatchGridData &, const SalesGridData &)> medicineEntry =
        defaultMedicineEntry;
    // The tab's payment lists of a sale or a return: {"main": [...], "aux": [...]}.
    std::function<QJsonObject(SalesTabModel &)> paymentArraysSales = defaultPaymentArraysSales;
    std::function<QJsonObject(SalesTabModel &)> paymentArraysReturn = defaultPaymentArraysReturn;
    // Posts a compact sale's two orders: (main, aux, prescription, context, draft ID) -> reply or nothing.
    std::function<QCoro::Task<std::optional<QJsonObject>>(QJsonObject, QJsonObject, QString, QWidget *, QString)>
        submitSmallSale = defaultSubmitSmallSale;
    // Opens the prescription alert for the tab (not awaited): (tab, context, height, width).
    std::function<void(SalesTabBase &, QWidget *, double, double)> prescriptionAlert = defaultPrescriptionAlert;

    static SalesSubmissionSeam &instance();

    static QJsonObject defaultMedicineEntry(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row);
    static QJsonObject defaultPaymentArraysSales(SalesTabModel &tab);
    static QJsonObject defaultPaymentArraysReturn(SalesTabModel &tab);
    static QCoro::Task<std::optional<QJsonObject>> defaultSubmitSmallSale(QJsonObject mainOrder, QJsonObject auxOrder,
                                                                          QString prescription, QWidget *context,
                                                                          QString draftID);
    static void defaultPrescriptionAlert(SalesTabBase &tab, QWidget *context, double height, double width);
};
