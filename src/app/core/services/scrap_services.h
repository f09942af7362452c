#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

class QWidget;

// The medicine lookup: candidates from the medicine search web service, then
// the chosen candidate's details read by the REST service. Failures are
// logged and give an empty result.
class ScrapServices {
public:
    // Base address of the medicine search web service: BRIVANA_MEDICINE_SEARCH_URL
    // when set, else "medicineSearch/" under the REST service's base address.
    static QString medicineSearchBaseUrl();

    // Candidates, each with at least "medicine_name" and "medicine_url" (texts).
    static QCoro::Task<QList<QJsonObject>> searchMedicineNameOnWeb(QString medicineName, QWidget *context);
    // The candidate's details ("medicine_name", "packagingType", "hsn", ...).
    static QCoro::Task<QJsonObject> scrapMedicineNameOnWeb(QString medicineName, QString medicineUrl,
                                                           QWidget *context);
};
