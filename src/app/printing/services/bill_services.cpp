#include "printing/services/bill_services.h"

// Placeholder until sharing lands.
QCoro::Task<QString> BillServices::uploadBillToCloud(QWidget *, std::shared_ptr<const AbstractPrintDataModel>, QString)
{
    co_return QString();
}
