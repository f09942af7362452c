#include "printing/controllers/print_preview_controller.h"

// Placeholder until sharing lands.
QCoro::Task<QString> PrintPreviewController::triggerBillUploadAndWhatsappMessage(
    QWidget *, std::shared_ptr<const AbstractPrintDataModel>, QString)
{
    co_return QString();
}
