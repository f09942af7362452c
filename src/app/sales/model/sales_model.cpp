#include "sales/model/sales_model.h"

#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"

#include "core/session/pos_terminal_state.h"
#include "core/state/shared_states.h"

SalesModel::SalesModel()
{
    // The terminal's record is outer to this session object in the root
    // table, so it outlives this connection.
    if (SharedStates::store()) {
        PosTerminalState *terminal = SharedStates::get<PosTerminalState>();
        smallSalesEnabled = terminal->allowSmallSales();
        connect(terminal, &PosTerminalState::changed, this, &SalesModel::followTerminal);
    }
}

SalesModel::~SalesModel() = default;

SalesModel &SalesModel::session()
{
    return *SharedStates::get<SalesModel>();
}

QPointer<SalesModel> SalesModel::current()
{
    return QPointer<SalesModel>(SharedStates::get<SalesModel>());
}

void SalesModel::resetSalesViewModel()
{
    m_tabs.reset();
}

void SalesModel::followTerminal()
{
    smallSalesEnabled = SharedStates::get<PosTerminalState>()->allowSmallSales();
    // Switched off, the compact tab stays until the billing screen next opens.
    if (smallSalesEnabled && m_tabs.prependCompactTab()) {
        // The tab in front stays the same bill.
        if (m_tabs.size() > 1)
            ++currentSalesTabIndex;
    }
    notifyListeners();
}

void SalesModel::dropCompactTabWhileDisabled()
{
    if (smallSalesEnabled || !m_tabs.dropCompactTab())
        return;
    if (currentSalesTabIndex > 0)
        --currentSalesTabIndex;
}
