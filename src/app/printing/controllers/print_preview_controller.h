#pragma once

#include "core/change_notifier.h"
#include "printing/models/abstract_print_data_model.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class QWidget;

// Shares a previewed bill: uploads it, sends the message with its link and
// hands the PDF to WhatsApp Desktop. Holds no state of its own.
class PrintPreviewController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // The link message of the upload (empty when nothing was uploaded).
    QCoro::Task<QString> triggerBillUploadAndWhatsappMessage(QWidget *context,
                                                             std::shared_ptr<const AbstractPrintDataModel> model,
                                                             QString billType);
};
