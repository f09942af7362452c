/*
 * Reaches the session's one shared supplier state through SharedStates, and builds the address
 * line by copying the address fields into a SupplierAddress, which joins them.
 */
#include "supplier/models/supplier_model.h"

#include "core/models/supplier_address.h"
#include "core/state/shared_states.h"

SupplierModel &SupplierModel::session()
{
    return *SharedStates::get<SupplierModel>();
}

QString SupplierModel::completeAddress() const
{
    SupplierAddress address;
    address.unitNo = unitNo;
    address.street = street;
    address.locality = locality;
    address.area = area;
    address.city = city;
    address.pin = pin;
    address.state = state;
    return address.joined();
}
