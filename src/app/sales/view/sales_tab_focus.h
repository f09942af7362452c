#pragma once

#include "widgets/focus_handle.h"

#include <QObject>
#include <memory>
#include <vector>

class SalesTabModel;

// The keyboard focus handles of one bill tab's screen: each editor or button
// binds itself here while it exists, and whoever moves the focus asks here.
// A rebuilt section and the screen made after a tab switch find the same
// handles through SalesTabFocus::of.
struct SalesTabFocus {
    // The bill-to popup's search field.
    FocusHandle customerPopupNameFocus;
    FocusHandle customerSearchFocus;
    FocusHandle addGstinButtonFocus;
    FocusHandle gstinFieldFocus;
    FocusHandle nameInInvoiceFocus;
    FocusHandle invoiceDateFocus;
    // The grid bar's Submit button and payment details control.
    FocusHandle submitButtonFocus;
    FocusHandle paymentDetailsFocus;
    // The payment dialog's amount fields and its Submit button.
    FocusHandle upiAmountFocus;
    FocusHandle cashAmountFocus;
    FocusHandle cardAmountFocus;
    FocusHandle creditAmountFocus;
    FocusHandle voucherAmountFocus;
    FocusHandle hvVoucherAmountFocus;
    FocusHandle addBalanceAmountFocus;
    FocusHandle paymentSubmitButtonFocus;
    FocusHandle editButtonFocus;
    FocusHandle printButtonFocus;
    // Bound by the doctor field when it is built.
    FocusHandle doctorFieldFocus;

    // The handles of `tab` in this session (made on first use). Held, they
    // outlive the session's table; a null tab gets handles of its own.
    static std::shared_ptr<SalesTabFocus> of(const std::shared_ptr<const SalesTabModel> &tab);
    // The handles of `tab` when some were made, else null: what unbinds on
    // the way out (even after the session's table went) makes none.
    static std::shared_ptr<SalesTabFocus> made(const std::shared_ptr<const SalesTabModel> &tab);
};

// The session's focus handles by open bill tab. A tab that has gone takes
// its handles with it the next time the table is asked.
class SalesTabFocusTable : public QObject {
    Q_OBJECT
public:
    std::shared_ptr<SalesTabFocus> of(const std::shared_ptr<const SalesTabModel> &tab);
    std::shared_ptr<SalesTabFocus> find(const std::shared_ptr<const SalesTabModel> &tab) const;
    // Tabs the table holds handles for (gone ones included until the next ask).
    int tabCount() const { return int(m_entries.size()); }

private:
    struct Entry {
        std::weak_ptr<const SalesTabModel> tab;
        std::shared_ptr<SalesTabFocus> focus;
    };
    std::vector<Entry> m_entries;
};
