#include "printing/controllers/print_preview_controller.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "printing/pdf/bill_file_name.h"
#include "printing/pdf/pdf_generator.h"
#include "printing/services/bill_services.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace {

PrintPreviewController::MessageSender &messageSender()
{
    static PrintPreviewController::MessageSender sender;
    return sender;
}

std::chrono::milliseconds &messageDelay()
{
    static std::chrono::milliseconds delay = PrintPreviewController::kMessageDelay;
    return delay;
}

// The message outlives the preview page, so it is sent from the main window.
QWidget *mainWindow(QWidget *context)
{
    if (Navigator *navigator = GlobalKeyService::navigator())
        return navigator->window();
    return context ? context->window() : nullptr;
}

// What the message step reads of the bill, taken when it is scheduled.
struct MessageArguments {
    QString phoneNumber;
    std::optional<BillMessageFigures> figures;
    // What the bill could not answer when it has no figures.
    QString unsupported;
    QString message;
};

void scheduleMessage(const QPointer<QWidget> &screen, QObject *timerContext, MessageArguments arguments)
{
    const PrintPreviewController::MessageSender sender = messageSender();
    if (!sender)
        return;
    auto step = [screen, sender, arguments = std::move(arguments)] {
        // A model without customer, premium or voucher data has nothing to send.
        if (!arguments.figures) {
            Logger::writeLog(QStringLiteral("PRINT      |  ") + arguments.unsupported
                             + QStringLiteral(", so no WhatsApp message is sent."));
            return;
        }
        if (!screen)
            return;
        fireAndForget(sender(screen, arguments.phoneNumber, *arguments.figures, arguments.message),
                      QStringLiteral("sending the bill's WhatsApp message"));
    };
    // Precise: a coarse timer of 3 s may fire 150 ms early.
    QTimer::singleShot(messageDelay(), Qt::PreciseTimer, timerContext, std::move(step));
}

} // namespace

void PrintPreviewController::setMessageSender(MessageSender sender)
{
    messageSender() = std::move(sender);
}

void PrintPreviewController::setMessageDelayForTesting(std::chrono::milliseconds delay)
{
    messageDelay() = delay.count() > 0 ? delay : kMessageDelay;
}

QCoro::Task<QString> PrintPreviewController::triggerBillUploadAndWhatsappMessage(
    QWidget *context, std::shared_ptr<const AbstractPrintDataModel> model, QString billType)
{
    const QPointer<PrintPreviewController> self(this);
    const QPointer<QWidget> page(context);
    const QPointer<QWidget> window(mainWindow(context));
    // The bill as the preview shows it now: a bill filled again before its
    // message goes does not change what the message says.
    MessageArguments arguments{model->getCounterPartyPhoneNumber(), std::nullopt, QString(), QString()};
    arguments.figures = BillMessageFigures::of(*model, &arguments.unsupported);

    const BillUpload upload = co_await BillServices::uploadBill(context, model, billType);
    if (upload.failed && GlobalKeyService::isMounted(page))
        showWarningFlashBar(page, QStringLiteral("Failed to upload the bill. The message is sent without its link."));

    // The timer goes with the controller: an ending application sends nothing.
    if (self) {
        arguments.message = upload.message;
        scheduleMessage(window, self.data(), std::move(arguments));
    }
    co_await pdf_generator::sendPdfToWhatsapp(
        bill_file_name::a4BillFileName(model->getCounterPartyName(), model->getInvoiceId()));
    co_return upload.message;
}
