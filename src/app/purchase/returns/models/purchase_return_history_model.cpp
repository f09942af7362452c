/*
 * Starts the history at the current time of the shared clock.
 */
#include "purchase/returns/models/purchase_return_history_model.h"

#include "core/calculations/calculation_clock.h"

PurchaseReturnHistoryModel::PurchaseReturnHistoryModel() : selectedDate(CalculationClock::now()) {}
