// The prescription a bill with scheduled or narcotic items asks for.
#include "sales/controllers/common_sales_controller.h"

#include "core/logging/logger.h"
#include "core/platform/platform_services.h"
#include "sales/model/sales_tab_base.h"
#include "sales/view/prescription_popup.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

CommonSalesController::PrescriptionDialogOpener &dialogOpener()
{
    static CommonSalesController::PrescriptionDialogOpener opener = [](QWidget *context, double width,
                                                                        double height) {
        return PrescriptionPopup::open(context, width, height);
    };
    return opener;
}

const QStringList kPrescriptionTypes{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("png")};

} // namespace

void CommonSalesController::setPrescriptionDialogOpener(PrescriptionDialogOpener opener)
{
    dialogOpener() = std::move(opener);
}

QCoro::Task<void> CommonSalesController::prescriptionAlert(std::shared_ptr<SalesTabBase> tab, QWidget *context,
                                                           double height, double width)
{
    const PrescriptionDialogOpener opener = dialogOpener();
    if (!opener) {
        Logger::writeLog(QStringLiteral("SALES      |  no prescription dialog registered, prescription not asked"));
        co_return;
    }
    const std::weak_ptr<SalesTabBase> weakTab = tab;
    tab.reset();
    const QPointer<QWidget> screen(context);
    const std::optional<bool> ignored = co_await opener(context, width, height);
    // "Ignore", or closed without an answer.
    if (!ignored || *ignored)
        co_return;
    Logger::writeLog(QStringLiteral("Browsing file or image for prescription."));
    const std::optional<QString> base64 = co_await browsePrescriptionAndConvert(screen.data());
    const std::shared_ptr<SalesTabBase> live = weakTab.lock();
    if (!base64 || !live)
        co_return;
    live->attachedPrescription = *base64;
    live->isPrescriptionAttached = true;
}

QCoro::Task<std::optional<QString>> CommonSalesController::browsePrescriptionAndConvert(QWidget *context)
{
    FileDialogService *dialogs = PlatformServices::fileDialogs();
    if (!dialogs) {
        Logger::writeLog(QStringLiteral("SALES      |  no file dialog available for the prescription"));
        co_return std::nullopt;
    }
    const QString path = co_await dialogs->openFile(context, QStringLiteral("Attach prescription"),
                                                    QStringLiteral("Prescription (*.pdf *.jpg *.jpeg *.png)"));
    if (path.isEmpty())
        co_return std::nullopt;
    // The dialog's filter can be typed past.
    if (!kPrescriptionTypes.contains(QFileInfo(path).suffix().toLower())) {
        Logger::writeLog(QStringLiteral("SALES      |  prescription not attached: not a PDF, JPG, JPEG or PNG file"));
        co_return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Logger::writeLog(QStringLiteral("SALES      |  prescription not attached: ") + file.errorString());
        co_return std::nullopt;
    }
    co_return QString::fromLatin1(file.readAll().toBase64());
}
