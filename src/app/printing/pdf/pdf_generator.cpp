// Placeholder until the layout lands: one page naming the bill.
#include "printing/pdf/pdf_generator.h"

#include "core/platform/platform_services.h"
#include "core/utils/file_handle_api.h"
#include "printing/pdf/bill_file_name.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace pdf_generator {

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
    co_return co_await FileHandleApi::saveDocument(bill_file_name::a4BillFileName(model->getCounterPartyName(), model->getInvoiceId()),
                                                   bytes);
}

QCoro::Task<bool> printPDF(QString billType, PrintModelPtr model, QWidget *parent)
{
    PrintService *service = PlatformServices::printing();
    if (!service)
        co_return false;
    const std::shared_ptr<QPrinter> printer = co_await service->choosePrinter(
        parent, QStringLiteral("Bill_") + model->getCounterPartyName() + QLatin1Char('_') + model->getInvoiceId());
    if (!printer)
        co_return false;
    QPainter painter(printer.get());
    painter.drawText(200, 200, billType + QLatin1Char(' ') + model->getInvoiceId());
    co_return true;
}

} // namespace pdf_generator
