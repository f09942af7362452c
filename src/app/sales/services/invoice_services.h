#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Invoice numbers, made by the REST service per store and bill kind.
class InvoiceServices {
public:
    // The next number of a sale (or of a return): the reply's "invoice_number";
    // "" on another status or a failure (logged).
    static QCoro::Task<QString> generateOrderIdSuffix(QWidget *context, bool isReturn = false);
};
