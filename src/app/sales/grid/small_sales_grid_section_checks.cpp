// The compact grid's cell checks, run when the form is validated at a submission.
#include "sales/grid/small_sales_grid_section.h"

#include "sales/grid/sales_grid_cell_checks.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/small_sales_model.h"

QStringList SmallSalesGridSection::cellChecks(const SalesGridData &row, int n)
{
    QStringList lines;
    if (row.skuID.trimmed().isEmpty())
        return lines;
    auto add = [&](const QString &message) {
        if (!message.isEmpty())
            lines.append(SalesGridCellChecks::rowMessage(n, message));
    };
    add(SalesGridCellChecks::mrp(row.mrp));
    add(SalesGridCellChecks::discount(row.discount));
    // While spread the rate cell shows "*" and has no field to check.
    if (!row.hasMultipleBatches)
        add(SalesGridCellChecks::sellRate(row.sellRate, row.mrp));
    add(SalesGridCellChecks::gst(row.gst));
    // Listed batch rows report under their item row's number.
    if (row.hasMultipleBatches && row.multipleBatches.size() >= 2)
        for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : row.multipleBatches) {
            add(SalesGridCellChecks::mrp(batch->mrp.isEmpty() ? QString() : batch->mrp));
            add(SalesGridCellChecks::discount(batch->discount));
            add(SalesGridCellChecks::sellRate(batch->sellRate, batch->mrp));
        }
    return lines;
}

bool SmallSalesGridSection::validateForm()
{
    if (!m_tab)
        return true;
    int n = 0;
    for (const std::shared_ptr<SalesGridData> &row : m_tab->itemsList) {
        ++n;
        for (const QString &line : cellChecks(*row, n))
            m_tab->errorProvider->addError(line);
    }
    return true;
}
