#include "supplier/models/supplier_model.h"

#include "core/state/shared_states.h"

SupplierModel &SupplierModel::session()
{
    return *SharedStates::get<SupplierModel>();
}

QString SupplierModel::completeAddress() const
{
    QStringList parts;
    for (const QString *part : {&unitNo, &street, &locality, &area, &city, &pin, &state})
        if (!part->isEmpty())
            parts << *part;
    return parts.join(QLatin1String(", "));
}
