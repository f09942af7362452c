#pragma once

#include "core/models/scroll_offset.h"
#include "sales/model/online_discount_entry.h"
#include "sales/model/sales_bill.h"
#include "sales/model/sales_customer_search_data.h"
#include "sales/model/sales_doctor_search_data.h"
#include "sales/model/sales_payment_entry.h"
#include "sales/model/sales_tab_base.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

// A main bill tab: the rows (shared with the compact tab), the bill and the
// payment entry, and what the screen keeps of the tab while it is open. Plain
// object: its provider notifies for it. The screen's focus handles live with
// the screen, not here.
class SalesTabModel : public SalesTabBase, public SalesBill, public SalesPaymentEntry {
public:
    SalesTabModel();

    bool showGstinField = false;
    QList<SalesCustomerSearchData> customerSearchList;
    QList<SalesDoctorSearchData> doctorSearchList;
    bool isCustomerSectionExpanded = true;
    bool isViewMode = false;
    QString draftID;
    bool isSubmitLoading = false;
    // A submission of this tab is under way, from the press to its end: a
    // second press or call is refused. A new bill does not clear it.
    bool isSubmitting = false;
    bool isExternalWindowOpen = false;

    ScrollOffset scrollController;
    QString saleType;
    bool isPastSales = false;
    bool isMedicineEdited = false;

    // The fetched draft the tab is opened from.
    QJsonObject draftResponse;
    qint64 previousCreditAmount = 0;
    bool isHomeDelivery = false;
    // The discount cells the online discount raised while it is on.
    QList<OnlineDiscountEntry> onlineDiscountEntries;

    // Empties the tab for a new bill, keeping its first row object so that
    // focus held on its item cell stays valid.
    void clearAllDataExceptFirstRowFocus();

    // --- Reset and copy of a tab ---
    // A new customer for the same bill: party, doctor, GSTIN, payments and the
    // bills' party data go; rows, totals and the prescription stay.
    void clearCustomerData();
    // Ready for the next bill after a submission: the first row is cleared in
    // place (its focus handles stay bound), the others are released; view
    // mode, the bill title, the doctor results and the stored payments stay.
    void clearAllData();
    // A separate tab with the bill as submitted, for the message sent after
    // the sale: rows, party, totals, the four invoice numbers, the bill's ID
    // and its paid amounts by mode; no draft, no payment fields but the amount
    // to return, never in view mode. Nothing of it is shared with this tab.
    std::shared_ptr<SalesTabModel> clone() const;
    void markMedicineAsEdited();
    // --- end of reset and copy ---

    // --- Doctor field ---
    // Numbers this tab's doctor searches: only the answer to the latest one
    // fills doctorSearchList.
    qint64 doctorSearchRequestCounter = 0;
    // --- end of doctor field ---

private:
    // What both clearings reset besides the rows: party texts, flags,
    // totals, bill models, batch choices and payments.
    void resetBillState();
};
