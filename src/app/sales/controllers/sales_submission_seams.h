#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class SalesTabModel;

// What the submission needs of the tab's reset and copy, the drafts, the
// day's history, the prescription alert, the GSTIN check and the current
// negative stock. Each starts with a working default; the application
// replaces them with the operations that own these topics.
struct SalesSubmissionSeams {
    // A copy of the tab that shares no row, batch row or bill model with it.
    static std::function<std::shared_ptr<SalesTabModel>(const SalesTabModel &)> cloneTab;
    // Empties the tab after a submission.
    static std::function<void(SalesTabModel &)> clearAllData;
    // Opens the prescription alert of the tab; not waited for.
    static std::function<void(std::shared_ptr<SalesTabModel>, QWidget *)> prescriptionAlert;
    // Reloads the day's sales history of the side view.
    static std::function<QCoro::Task<void>(QWidget *)> loadHistoricalSales;
    // Deletes a main-sales draft on the server.
    static std::function<QCoro::Task<void>(QString draftID, QWidget *)> deleteMainSalesDraft;
    // The GSTIN message, nothing when the text is acceptable.
    static std::function<std::optional<QString>(const QString &text, bool required)> validateGSTIN;
    // The current negative-stock records of the SKUs; empty on failure.
    static std::function<QCoro::Task<QJsonArray>(QWidget *, QStringList skuIDs)> fetchCurrentNegativeInventory;
    // Sets the tab's isSubmitLoading (the controller tells the grids).
    static std::function<void(SalesTabModel &, bool)> setSubmitLoading;

    // Puts every default back (tests).
    static void reset();
};
