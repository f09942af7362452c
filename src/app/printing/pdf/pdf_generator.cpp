// Placeholder until the layout lands: one page naming the bill.
#include "printing/pdf/pdf_generator.h"

#include "core/utils/file_handle_api.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace pdf_generator {

QString billPdfFileName(const QString &counterPartyName, const QString &invoiceId)
{
    QString name = QStringLiteral("bill_") + QString(counterPartyName).replace(QLatin1Char(' '), QLatin1Char('_')) +
                   QLatin1Char('_') + invoiceId + QStringLiteral(".pdf");
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name;
}

QCoro::Task<QByteArray> generatePDFBytes(QString billType, PrintModelPtr model)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(200, 200, billType + QLatin1Char(' ') + model->getInvoiceId());
    }
    co_return buffer.data();
}

QCoro::Task<QString> generatePDFDefault(QString billType, PrintModelPtr model)
{
    const QByteArray bytes = co_await generatePDFBytes(billType, model);
    co_return co_await FileHandleApi::saveDocument(billPdfFileName(model->getCounterPartyName(), model->getInvoiceId()),
                                                   bytes);
}

QCoro::Task<bool> printPDF(QString, PrintModelPtr, QWidget *)
{
    co_return false;
}

QCoro::Task<void> sendPdfToWhatsapp(QString)
{
    co_return;
}

} // namespace pdf_generator
