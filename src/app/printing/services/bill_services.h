#pragma once

#include "printing/models/abstract_print_data_model.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class QWidget;

// What became of a bill's upload: the message text with its link, empty when
// nothing was stored; `failed` when the store was asked and did not keep it or
// gave no link for it.
struct BillUpload {
    QString message;
    bool failed = false;
};

// Puts a bill's PDF into the cloud document store for sharing.
class BillServices {
public:
    static const QString kBucket;   // "brivana_retail_sales_documents"
    static const QString kFileName; // "bill.pdf"

    // The message text with the bill's download link; empty when nothing was
    // uploaded: a model without upload, no network, or a failed upload (logged);
    // also when the service kept the bill but answered no link for it.
    // Throws when the PDF cannot be written.
    static QCoro::Task<QString> uploadBillToCloud(QWidget *context, std::shared_ptr<const AbstractPrintDataModel> model,
                                                  QString billType);
    // The same, telling a failed upload apart from one that was never tried.
    static QCoro::Task<BillUpload> uploadBill(QWidget *context, std::shared_ptr<const AbstractPrintDataModel> model,
                                              QString billType);

    // Every bill has its own folder: the invoice ID with "/" as "_".
    static QString billFolder(const QString &invoiceId);
    // The bill page + the path of the bill's link as the upload answered it: "mybill/" and
    // the bill's own token as padded base64url.
    static QString billLink(const QString &linkPath);
    // BRIVANA_BILL_PAGE_URL, else the REST service's base address; ends in "/".
    static QString billPageBaseUrl();
};
