#pragma once

#include "printing/models/abstract_print_data_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>

class LayoutDocument;
class QWidget;
struct PageFrame;

// The A4 bill PDF of any print model, written to the documents folder, kept
// in memory or painted on the printer the print dialog returns.
namespace pdf_generator {

using PrintModelPtr = std::shared_ptr<const AbstractPrintDataModel>;

// Writes the document and yields the file's path; throws when it cannot.
QCoro::Task<QString> generatePDFDefault(QString billType, PrintModelPtr model);
QCoro::Task<QByteArray> generatePDFBytes(QString billType, PrintModelPtr model);
// Opens the print dialog and prints on the chosen printer; false when the
// dialog was cancelled. Throws when painting fails.
QCoro::Task<bool> printPDF(QString billType, PrintModelPtr model, QWidget *parent = nullptr);
// The bill laid out on pages of pageFormat: the top section and the
// continued header, the item table, the bottom section and the continued
// footer. The model must outlive the document.
LayoutDocument _createPDF(const QString &billType, const PageFrame &pageFormat, const AbstractPrintDataModel &model);
// Opens the named file of the documents folder for WhatsApp Desktop when it is
// installed (defined with the sharing services).
QCoro::Task<void> sendPdfToWhatsapp(QString fileName);

} // namespace pdf_generator
