// The prescription a bill with scheduled or narcotic items asks for.
#include "sales/controllers/common_sales_controller.h"

#include "core/logging/logger.h"
#include "core/platform/platform_services.h"
#include "core/views/flash_bar.h"
#include "sales/model/sales_tab_base.h"
#include "sales/view/prescription_popup.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// The opener is a function-local static, so it is built on first use, and it is handed out by
// reference so that setPrescriptionDialogOpener can replace it in place. Until that happens it
// opens PrescriptionPopup.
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

// Asks for a prescription and, if a file is picked and accepted, stores its Base64 text on the
// tab. Height comes before width here, while the opener takes width first, so swapping either
// call's arguments would compile unnoticed.
QCoro::Task<void> CommonSalesController::prescriptionAlert(std::shared_ptr<SalesTabBase> tab, QWidget *context,
                                                           double height, double width)
{
    // A copy, so replacing the opener while the popup is open does not destroy the callable being
    // awaited. An empty opener ends the alert without an answer.
    const PrescriptionDialogOpener opener = dialogOpener();
    if (!opener) {
        Logger::writeLog(QStringLiteral("SALES      |  no prescription dialog registered, prescription not asked"));
        co_return;
    }
    // The parameter lives in the coroutine frame until the end, so the tab is swapped for a weak
    // reference. A bill closed while the popup is up can then be freed.
    const std::weak_ptr<SalesTabBase> weakTab = tab;
    tab.reset();
    const QPointer<QWidget> screen(context);
    // A pick left over from an alert nobody read is not this one's.
    PrescriptionPopup::takeStartedPick();
    const std::optional<bool> ignored = co_await opener(context, width, height);
    // Taken before the answer is looked at, so a picker started by this popup does not stay behind
    // for a later alert.
    std::optional<QCoro::Task<QString>> started = PrescriptionPopup::takeStartedPick();
    // "Ignore", or closed without an answer.
    if (!ignored || *ignored)
        co_return;
    std::optional<QString> base64;
    if (started) {
        // The popup's "Browse" opened the picker itself.
        const QString path = co_await std::move(*started);
        base64 = readPrescriptionFile(path, screen.data());
    } else {
        Logger::writeLog(QStringLiteral("Browsing file or image for prescription."));
        base64 = co_await browsePrescriptionAndConvert(screen.data());
    }
    // Looked up only after the last await. A cancelled or rejected file leaves an earlier
    // attachment as it was, and a closed tab drops the new one.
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
    // The widget can be destroyed while the file dialog is open; the QPointer then yields null
    // instead of a dangling pointer.
    const QPointer<QWidget> screen(context);
    const QString path = co_await dialogs->openFile(context, QStringLiteral("Attach prescription"),
                                                    QStringLiteral("Prescription (*.pdf *.jpg *.jpeg *.png)"));
    co_return readPrescriptionFile(path, screen.data());
}

// Returns the file as Base64 text, or nullopt when nothing may be attached. An empty path means no
// file was chosen and gives no message. The type test looks at the last suffix in lower case, so
// "scan.PDF" passes and "scan.pdf.zip" does not.
std::optional<QString> CommonSalesController::readPrescriptionFile(const QString &path, QWidget *context)
{
    if (path.isEmpty())
        return std::nullopt;
    // The dialog's filter can be typed past.
    if (!kPrescriptionTypes.contains(QFileInfo(path).suffix().toLower())) {
        Logger::writeLog(QStringLiteral("SALES      |  prescription not attached: not a PDF, JPG, JPEG or PNG file"));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Logger::writeLog(QStringLiteral("SALES      |  prescription not attached: ") + file.errorString());
        showWarningFlashBar(context, QStringLiteral("The prescription file could not be read."));
        return std::nullopt;
    }
    // Checked before reading, so an oversized file is not loaded into memory first.
    if (file.size() > kMaxPrescriptionBytes) {
        Logger::writeLog(QStringLiteral("SALES      |  prescription not attached: ") + QString::number(file.size())
                         + QStringLiteral(" bytes is larger than 10 MB"));
        showWarningFlashBar(context, QStringLiteral("The prescription file is larger than 10 MB."));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // A file that grew past the limit or failed while being read.
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxPrescriptionBytes) {
        Logger::writeLog(QStringLiteral("SALES      |  prescription not attached: ") + file.errorString());
        showWarningFlashBar(context, QStringLiteral("The prescription file could not be read."));
        return std::nullopt;
    }
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing; it turns each 3 bytes into 4
    // characters, making the text about a third larger than the file.
    return QString::fromLatin1(bytes.toBase64());
}
