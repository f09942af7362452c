#pragma once

class SalesTabModel;
struct SalesGridData;

// Which cells of a bill row and which party fields are read-only in the
// tab's present state; a read-only cell also takes no keyboard focus.
class SalesReadOnlyHelper {
public:
    static bool isCustomerSearchReadOnly(const SalesTabModel &tab);
    static bool isDoctorFieldReadOnly(const SalesTabModel &tab);
    static bool isViewOrPastSalesItemReadOnly(const SalesTabModel &tab, const SalesGridData &row);
    static bool isViewOrPastSalesItemOrMultiBatchReadOnly(const SalesTabModel &tab, const SalesGridData &row);
    static bool isViewOrNotManualReturnReadOnly(const SalesTabModel &tab, const SalesGridData &row);
    static bool isReadOnlyForParentRow(const SalesTabModel &tab, const SalesGridData &row);
    static bool isReadOnlyForParentRowQuantity(const SalesTabModel &tab, const SalesGridData &row);
    // A past sale shown in view mode keeps the loose quantity editable for an
    // item sold loose.
    static bool isLooseQuantityReadOnly(const SalesTabModel &tab, const SalesGridData &row);
    static bool isMultiBatchLooseQuantityReadOnly(const SalesTabModel &tab, const SalesGridData &row);
};
