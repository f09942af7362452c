/*
 * Runs a fixed day of JSON bills through the sales history aggregation and shows the result in a
 * history view. The totals and lists go into the shared SalesModel session, together with the
 * mode, the date and the page, before the view is created. They stay there after the page is
 * built, so other code that uses the same session sees the demo day.
 */
#include "gallery/gallery_registry.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/sales_history_view.h"
#include "widgets/responsive.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>

namespace {
QJsonObject pay(const QString &method, double amount)
{
    return QJsonObject{{"paymentMethod", method}, {"paymentAmount", amount}};
}

// Serves the sales entries. The returns write their medicines out by hand, because they carry
// quantityReturned in place of quantity.
QJsonObject line(const QString &name, int packs, int loose)
{
    return QJsonObject{{"medicineName", name}, {"quantity", packs}, {"tablets", loose}};
}

// A day of the demo store: sales, a return, an auxiliary return and a top-up.
QJsonArray sampleDay()
{
    // The fields differ by saleType: sales have salesDatetime, returns have returnDateTime, and
    // the top-up has createdTime and a user name but no medicines. The payments are whole rupees,
    // so the second sale of 204.39 is paid with 100 and 104, which leaves 0.39 as rounding.
    return QJsonArray{
        QJsonObject{{"saleType", "sales"}, {"salesDatetime", "2026-12-06T09:12:00"}, {"billAmount", 78.02},
                    {"medicineArray", QJsonArray{line("Parsanvo 500 10 Tablets", 2, 0), line("Parlumo 500 10 Tablets", 1, 0)}},
                    {"paymentArray", QJsonArray{pay("Cash", 78)}}},
        QJsonObject{{"saleType", "sales"}, {"salesDatetime", "2026-12-06T11:40:00"}, {"billAmount", 204.39},
                    {"medicineArray", QJsonArray{line("Amoquell 625 6 Tablets", 1, 3)}},
                    {"paymentArray", QJsonArray{pay("Cash", 100), pay("UPI", 104)}}},
        QJsonObject{{"saleType", "amount"}, {"createdTime", "2026-12-06T12:30:00"}, {"userName", "Vikram Nair"},
                    {"amount", 500}, {"billAmount", 500}, {"paymentArray", QJsonArray{pay("Cash", 500)}}},
        QJsonObject{{"saleType", "return"}, {"returnDateTime", "2026-12-06T14:05:00"}, {"billAmount", 60.32},
                    {"medicineArray", QJsonArray{QJsonObject{{"medicineName", "Parsanvo 500 10 Tablets"},
                                                             {"tablets", 0}, {"quantityReturned", 2}}}},
                    {"paymentArray", QJsonArray{pay("Cash", 60)}}},
        QJsonObject{{"saleType", "returnAux"}, {"returnDateTime", "2026-12-06T16:50:00"}, {"billAmount", 30},
                    {"medicineArray", QJsonArray{QJsonObject{{"medicineName", "Dolo 650"},
                                                             {"tablets", 5}, {"quantityReturned", 0}}}},
                    {"paymentArray", QJsonArray{pay("UPI", 30)}}},
    };
}

QWidget *buildSalesHistory()
{
    // Another section may have set the scale already, so it is set here just when that has not
    // happened.
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    // The parts of this one result are copied to the session field by field below, which keeps the
    // lists and the totals in step.
    const SalesHistorySummary day = CommonSalesController::aggregateSalesHistory(sampleDay());
    SalesModel::session().salesData = day.salesData;
    SalesModel::session().collectionData = day.collectionData;
    SalesModel::session().totalRevenue = day.totalRevenue;
    SalesModel::session().totalCollection = day.totalCollection;
    SalesModel::session().revenueByPaymentMethod = day.revenueByPaymentMethod;
    SalesModel::session().collectionByPaymentMethod = day.collectionByPaymentMethod;
    // Opens the view on revenue. The loading flag is cleared as well, since the data is already
    // there and no request is running.
    SalesModel::session().salesHistoryMode = SalesHistoryView::kRevenue;
    SalesModel::session().salesHistoryLoading = false;
    // Matches the date of the sample entries, 2026-12-06.
    SalesModel::session().saleHistoryDateController = QStringLiteral("06-Dec-26");
    // Comes after the sales data is stored, as the last page depends on how many entries there
    // are.
    CommonSalesController::moveToLastPage();

    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    // The view gets an empty bill tab of its own. The history comes from the session values set
    // above.
    auto *view = new SalesHistoryView(800, 1280, std::make_shared<SalesTabModel>(), page);
    // A fixed width keeps the view as a narrow panel, and the stretch after it takes up the rest
    // of the row.
    view->setFixedWidth(420);
    row->addWidget(view);
    row->addStretch(1);
    return page;
}
} // namespace

// The session is filled when the gallery calls the builder, not when the section is registered.
static const bool reg = GalleryRegistry::add(QStringLiteral("Sales history"), [] { return buildSalesHistory(); });
