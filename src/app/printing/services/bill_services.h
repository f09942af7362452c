#pragma once

#include "printing/models/abstract_print_data_model.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class QWidget;

// Puts a bill's PDF into the cloud document store for sharing.
class BillServices {
public:
    // The message text with the bill's download link; empty when nothing was uploaded.
    static QCoro::Task<QString> uploadBillToCloud(QWidget *context, std::shared_ptr<const AbstractPrintDataModel> model,
                                                  QString billType);
};
