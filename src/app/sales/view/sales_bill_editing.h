#pragma once

#include <QCoroTask>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class SalesTabModel;

// Edit and Update of a bill tab shown read-only (a saved draft, a past sale
// or return), as the sales screen's tool row runs them. `rebuild` redraws the
// screen; it is called only while the screen lives.
class SalesBillEditing {
public:
    // Makes the tab editable: a past bill first reloads the stock of all its
    // items; a draft whose last row holds an item gets an empty row. The
    // doctor field takes the focus 50 ms later.
    static QCoro::Task<void> onEdit(std::shared_ptr<SalesTabModel> tab, QWidget *screen, std::function<void()> rebuild);
    // Checks the edited past bill (GSTIN, rows, payments, a sale keeping an
    // item) into the tab's messages, or stores it, reloads the history of the
    // day shown and returns the tab to view mode. A refused update keeps the
    // tab editable with the clerk's changes.
    static QCoro::Task<void> onUpdate(std::shared_ptr<SalesTabModel> tab, QWidget *screen, std::function<void()> rebuild);
    // Messages for the rows, in row order; empty when every row is fine.
    static QStringList validateSalesGridFields(const SalesTabModel &tab);
};
