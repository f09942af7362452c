// Preview and Submit & Preview of PurchaseReturnController.
#include "purchase/controllers/purchase_return_controller.h"

#include "core/logging/logger.h"
#include "core/views/flash_bar.h"

#include <QCoroTimer>
#include <QPointer>
#include <chrono>
#include <stdexcept>

namespace {

const QString kTag = QStringLiteral("PURCHASE   | ");

// The screen that asked is gone (it was given and has been destroyed).
bool screenGone(const QPointer<QWidget> &page, bool hadPage)
{
    // A null pointer alone is not enough: it also stands for a call made without a page, which may
    // still open the preview.
    return hadPage && page.isNull();
}

} // namespace

PurchaseReturnPrintController &PurchaseReturnController::printController()
{
    return m_printController;
}

QCoro::Task<void> PurchaseReturnController::onPressPreview(QWidget *context, FormCheck formCheck)
{
    const QPointer<PurchaseReturnController> self(this);
    const QPointer<QWidget> page(context);
    // Noted before any wait, because page turns null once the widget is destroyed and can no
    // longer tell whether one was given.
    const bool hadPage = context != nullptr;
    // A caller may pass no check at all; the return is then taken as it is.
    if (formCheck && !formCheck())
        co_return;
    if (m_model.rows.isEmpty()) {
        showWarningFlashBar(page, QStringLiteral("Can not create an empty return"));
        co_return;
    }
    m_model.isPreviewing = true;
    notifyListeners();
    try {
        // A number is asked for only when the return has none. It is stored in the model, so a
        // later submission uses the number already shown in the preview.
        if (m_model.returnNoInput.isEmpty()) {
            const QString number = co_await m_apiService.generateReturnNumber(page);
            if (!self)
                co_return;
            m_model.returnNoInput = number;
            notifyListeners();
        }
        if (screenGone(page, hadPage)) {
            // Left the screen meanwhile: no page is pushed over another one.
            Logger::writeLog(kTag + QStringLiteral(" return screen closed before the preview, none opened"));
        } else {
            Logger::writeLog(kTag + QStringLiteral(" Generating preview for return number: ") + m_model.returnNoInput);
            // The bill must be filled before the page opens, because openPreview() shows whatever
            // the bill holds.
            m_printController.setDataInBillModel(m_model);
            // A page that fails to open is turned into an exception, so it gets the same warning
            // and log entry as a failed number request.
            if (!m_printController.openPreview())
                throw std::runtime_error("the preview page could not be opened");
        }
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        showWarningFlashBar(page, QStringLiteral("Return Failed ") + text);
        Logger::writeLog(kTag + QStringLiteral(" error on pressed preview: ") + text);
    }
    m_model.isPreviewing = false;
    notifyListeners();
}

QCoro::Task<void> PurchaseReturnController::onPressSubmitPreview(QWidget *context, FormCheck formCheck)
{
    using namespace std::chrono_literals;
    const QPointer<PurchaseReturnController> self(this);
    const QPointer<QWidget> page(context);
    const bool hadPage = context != nullptr;
    // The lambda uses the controller through this, so it may run only where self has just been
    // found alive.
    const auto lowerFlags = [this] {
        m_isProcessing = false;
        m_model.isSubmittingWithPreview = false;
        notifyListeners();
    };
    m_isProcessing = true;
    m_model.isSubmittingWithPreview = true;
    notifyListeners();
    try {
        // Named: g++ 12 destroys the temporaries of an awaited call twice.
        QCoro::Task<bool> submitting = onPressSubmit(context, formCheck, false, false);
        const bool submitted = co_await std::move(submitting);
        if (!self)
            co_return;
        if (submitted) {
            Logger::writeLog(QStringLiteral("PURCHASE   |  onPressSubmitPreview: Submit successful, navigating to preview"));
            // Both the controller and the screen can go away during this pause, so both are tested
            // again after it.
            co_await QCoro::sleepFor(100ms);
            if (!self)
                co_return;
            if (screenGone(page, hadPage)) {
                Logger::writeLog(kTag + QStringLiteral(" return screen closed after the submission, no preview"));
            } else {
                // The form check runs a second time here, but no second number is requested: a
                // successful submission leaves returnNoInput filled.
                QCoro::Task<void> previewing = onPressPreview(context, formCheck);
                co_await std::move(previewing);
                if (!self)
                    co_return;
            }
            // The preview keeps its own copy of the submitted return.
            m_model.reset(true);
            // Runs after the reset so that the totals follow the emptied form. The form is cleared
            // even when the screen was gone and no preview opened, as the return has been
            // submitted by then.
            calculateTotal();
            clearCurrentDraft();
        }
        // Also reached when the submission returned false; the form is then left as it was, ready
        // for another try.
        lowerFlags();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        lowerFlags();
        const QString text = QString::fromUtf8(error.what());
        showWarningFlashBar(page, QStringLiteral("Submit & Preview Failed ") + text);
        Logger::writeLog(kTag + QStringLiteral(" error in onPressSubmitPreview: ") + text);
    }
}
