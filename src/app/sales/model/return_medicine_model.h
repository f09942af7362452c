#pragma once

#include "sales/model/sales_multiple_batch_grid_data.h"

#include <QString>
#include <memory>

// A batch of a past sale that may still come back, offered by the return dialog.
struct ReturnMedicineModel {
    qint64 returnableBulk = 0;
    qint64 returnableLoose = 0;
    QString returnBulkController = QStringLiteral("0");
    QString returnLooseController = QStringLiteral("0");
    // The past sale's values of that batch.
    std::shared_ptr<SalesMultipleBatchGridData> pastBatch = std::make_shared<SalesMultipleBatchGridData>();
};
