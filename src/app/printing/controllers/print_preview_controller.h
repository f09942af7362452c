#pragma once

#include "core/change_notifier.h"
#include "printing/models/abstract_print_data_model.h"
#include "printing/models/bill_message_figures.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QWidget;

// Shares a previewed bill: uploads it, sends the message with its link and
// hands the PDF to WhatsApp Desktop. Holds no state of its own.
class PrintPreviewController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    static constexpr std::chrono::milliseconds kMessageDelay{3000};

    // The link message of the upload (empty when nothing was uploaded). The
    // message goes out kMessageDelay later with the main window as its screen,
    // so closing the preview does not stop it. Throws when the PDF cannot be
    // written; then nothing is sent or opened.
    QCoro::Task<QString> triggerBillUploadAndWhatsappMessage(QWidget *context,
                                                             std::shared_ptr<const AbstractPrintDataModel> model,
                                                             QString billType);

    // Shortens the delay for a test; zero or less restores kMessageDelay.
    static void setMessageDelayForTesting(std::chrono::milliseconds delay);

    // Sends a bill's WhatsApp message (the sales module's, registered when the
    // application is wired): the screen, the phone number, the figures the
    // bill printed when it was shared and the message (empty: the one those
    // figures word). Unset, nothing is sent.
    using MessageSender = std::function<QCoro::Task<void>(QWidget *screen, QString phoneNumber,
                                                          BillMessageFigures bill, QString message)>;
    static void setMessageSender(MessageSender sender);
};
