#pragma once

#include "printing/models/abstract_print_data_model.h"

#include <QString>
#include <memory>

class SalesBillModel;
class SalesAuxBillModel;
class SalesReturnBillModel;
class SalesReturnAuxBillModel;
class PurchaseReturnPrintModel;

// Filled bills of each printed kind, the same in every printing test, so a
// test reads one known party, doctor, totals and row texts.
namespace print_fixtures {

// The kinds in the order the preview gallery shows them.
enum class Kind { Sale, AuxSale, SaleReturn, AuxReturn, PurchaseReturn };

// Bill-type text the PDF entry points take for a kind ("GST INVOICE", ...).
QString billTypeOf(Kind kind);
QString kindName(Kind kind);

// Row i (from 0) of a fixture: item "Item 01", batch "B01", ...
QString itemName(int i);

std::shared_ptr<SalesBillModel> sale(int rows = 3);
std::shared_ptr<SalesAuxBillModel> auxSale(int rows = 2);
std::shared_ptr<SalesReturnBillModel> saleReturn(int rows = 2);
std::shared_ptr<SalesReturnAuxBillModel> auxReturn(int rows = 1);
// isExpiryReturn picks "EXPIRY RETURN" over "PURCHASE RETURN".
std::shared_ptr<PurchaseReturnPrintModel> purchaseReturn(int rows = 2, bool isExpiryReturn = false);

std::shared_ptr<AbstractPrintDataModel> model(Kind kind, int rows);

} // namespace print_fixtures
