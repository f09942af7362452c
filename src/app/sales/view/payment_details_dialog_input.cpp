// What the payment dialog does with input: typing and Enter in the amount
// fields, the credit cap, the voucher buttons, the arrow keys, the focus
// kept across application switches, the payment QR request and the actions
// of its tick boxes and buttons.
#include "core/calculations/money.h"
#include "core/logging/logger.h"
#include "core/session/session_context.h"
#include "core/session/store_settings.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"
#include "sales/view/payment_details_dialog.h"
#include "sales/view/payment_details_dialog_parts.h"
#include "sales/view/sales_tab_focus.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/focus_helper.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <exception>

namespace {

const QString kTag = QStringLiteral("SALES      | ");
constexpr int kEscapeFocusDelayMs = 50;
constexpr int kResumeFocusDelayMs = 100;
constexpr int kSettledLogDelayMs = 50;

qint64 whole(const QString &text)
{
    return CommonSalesController::convertToInt(text);
}

// Asks for the payment QR; the answer is only logged.
QCoro::Task<void> sendPaymentQrRequest(qint64 amount, QString customerName, QPointer<QWidget> context)
{
    // The request runs detached, so no caller is left to receive an exception and it has to end
    // here as a log line. The parameters are taken by value because the coroutine goes on after
    // its caller has returned.
    try {
        const auto reply = co_await SalesServices::generatePaymentQrRequest(amount, customerName, context.data());
        // No reply, a JSON null, {} and [] all count as a failed request; anything else passes
        // without a log line.
        const bool empty = !reply || reply->isNull() || (reply->isObject() && reply->object().isEmpty())
                           || (reply->isArray() && reply->array().isEmpty());
        if (empty)
            Logger::writeLog(QStringLiteral("Failed to generate QR code"));
    } catch (const std::exception &error) {
        Logger::writeLog(kTag + QStringLiteral(" Error generating QR: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

// --- Focus handles and the arrow keys ---

void PaymentDetailsDialog::bindFocusHandles()
{
    const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::of(m_tab);
    // Ties each focus handle of the tab to the widget that shows it now, so that code knowing only
    // the tab can move the focus into this dialog. A widget that is null is skipped and its handle
    // keeps what it had.
    const std::pair<FocusHandle *, QWidget *> bindings[] = {
        {&focus->upiAmountFocus, m_upi},
        {&focus->cashAmountFocus, m_cash},
        {&focus->cardAmountFocus, m_card},
        {&focus->creditAmountFocus, m_credit},
        {&focus->voucherAmountFocus, m_voucherAmount},
        {&focus->hvVoucherAmountFocus, m_hvVoucher},
        {&focus->addBalanceAmountFocus, m_addBalance},
        {&focus->paymentSubmitButtonFocus, m_submit},
    };
    for (const auto &[handle, widget] : bindings)
        if (widget)
            handle->bind(widget);
}

void PaymentDetailsDialog::unbindFocusHandles()
{
    // The handles belong to the tab and outlive the dialog. The result can be null here, in which
    // case nothing was bound and there is nothing to undo.
    const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::made(m_tab);
    if (!focus)
        return;
    // Only this dialog's widgets: a newer editor keeps its place.
    focus->upiAmountFocus.unbind(m_upi);
    focus->cashAmountFocus.unbind(m_cash);
    focus->cardAmountFocus.unbind(m_card);
    focus->creditAmountFocus.unbind(m_credit);
    focus->voucherAmountFocus.unbind(m_voucherAmount);
    focus->hvVoucherAmountFocus.unbind(m_hvVoucher);
    focus->addBalanceAmountFocus.unbind(m_addBalance);
    focus->paymentSubmitButtonFocus.unbind(m_submit);
}

void PaymentDetailsDialog::watchKeysOfChildren()
{
    // Every key-down reaches the dialog first, whichever control has the focus.
    installEventFilter(this);
    // The child list is taken once, at the time of this call, so a control created later is not
    // watched until this runs again.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

void PaymentDetailsDialog::setupFocusListener()
{
    // The UPI field's and Submit's focus changes are watched in eventFilter.
    buildPaymentFieldFocusNodes();
}

QList<QWidget *> PaymentDetailsDialog::buildPaymentFieldFocusNodes()
{
    // The order is rebuilt from the handles on each call, because a handle may have been bound or
    // unbound since. A refund walks UPI, cash, add balance and Submit; a sale adds card, credit
    // and the HV voucher between cash and add balance. Handles without a widget are left out.
    const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::of(m_tab);
    QList<const FocusHandle *> handles{&focus->upiAmountFocus, &focus->cashAmountFocus};
    if (!m_isReturn)
        handles << &focus->cardAmountFocus << &focus->creditAmountFocus << &focus->hvVoucherAmountFocus;
    handles << &focus->addBalanceAmountFocus << &focus->paymentSubmitButtonFocus;
    m_paymentFieldFocusNodes.clear();
    for (const FocusHandle *handle : std::as_const(handles))
        if (QWidget *node = handle->widget())
            m_paymentFieldFocusNodes.append(node);
    return paymentFieldFocusNodes();
}

QList<QWidget *> PaymentDetailsDialog::paymentFieldFocusNodes() const
{
    // The stored pointers turn null when their widget is destroyed, so callers get only nodes that
    // still exist.
    QList<QWidget *> nodes;
    for (const QPointer<QWidget> &node : m_paymentFieldFocusNodes)
        if (node)
            nodes.append(node);
    return nodes;
}

void PaymentDetailsDialog::movePaymentFieldVertical(bool down)
{
    const QList<QWidget *> nodes = buildPaymentFieldFocusNodes();
    if (nodes.isEmpty())
        return;
    QWidget *focused = QApplication::focusWidget();
    qsizetype current = -1;
    // The focus may sit on a child inside a node, so a node also counts as current when it
    // contains the focused widget.
    for (qsizetype i = 0; i < nodes.size(); ++i)
        if (focused && (nodes.at(i) == focused || nodes.at(i)->isAncestorOf(focused))) {
            current = i;
            break;
        }
    // With the focus outside the list, for example in the voucher code field, either arrow goes to
    // the first node.
    if (current < 0) {
        if (FocusHelper::canTakeFocus(nodes.first()))
            FocusHelper::requestFocusSafely(nodes.first());
        return;
    }
    // With all seven nodes of a sale present, Submit is index 6, so Down gives 7 and nothing
    // moves. A neighbour that cannot take the focus also stops the move; it is not skipped in
    // favour of the one after it.
    const qsizetype target = down ? current + 1 : current - 1;
    // No wrapping: past either end nothing moves.
    if (target < 0 || target >= nodes.size() || !FocusHelper::canTakeFocus(nodes.at(target)))
        return;
    FocusHelper::moveFocusToNode(nodes.at(current), nodes.at(target));
}

bool PaymentDetailsDialog::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Key-down only: repeats pass on to the focused control.
        if (m_closed || key->isAutoRepeat())
            break;
        if (key->key() == Qt::Key_Escape) {
            // Closing comes first: it sets m_closed, so the focus leaving the UPI field through
            // the closing sends no QR request.
            done(Escaped);
            // The bill goes on from its last row's item cell.
            const std::weak_ptr<SalesTabModel> weakTab = m_tab;
            // The timer hangs on qApp because the dialog may be gone before the delay ends. The
            // weak pointer keeps a tab closed in the meantime from being held alive, and the lock
            // then simply fails.
            QTimer::singleShot(kEscapeFocusDelayMs, qApp, [weakTab] {
                const std::shared_ptr<SalesTabModel> tab = weakTab.lock();
                if (tab && !tab->itemsList.isEmpty())
                    tab->itemsList.last()->itemSearchTextFocus.requestFocus();
            });
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            movePaymentFieldVertical(key->key() == Qt::Key_Down);
            // The key is consumed even when nothing moved, so the field does not handle it and it
            // does not travel on to a parent, where this filter would see it a second time.
            return true;
        }
        break;
    }
    // Only the UPI field and Submit are remembered on focus; other controls are remembered when
    // the application goes inactive.
    case QEvent::FocusIn:
        if (watched == m_upi || watched == m_submit)
            m_lastFocused = static_cast<QWidget *>(watched);
        // Rows below the fold scroll in when the keyboard reaches them.
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && body()->isAncestorOf(widget))
            scrollArea()->ensureWidgetVisible(widget);
        break;
    // Leaving the UPI field is what sends the QR request, whether by Tab, an arrow key or a click.
    // Each real departure sends one, provided generateQrCodeForPayment finds its conditions met.
    case QEvent::FocusOut:
        if (watched == m_upi && !m_closed) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Switching windows leaves the field focused within the dialog.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                generateQrCodeForPayment();
        }
        break;
    case QEvent::MouseButtonPress: {
        // A click beside the UPI field takes the focus from it.
        auto *target = qobject_cast<QWidget *>(watched);
        // A widget without click focus would leave the cursor in the UPI field. Clearing the focus
        // raises the FocusOut handled above, so such a click also leads to the QR request.
        if (m_upi && m_upi->hasFocus() && target && target != m_upi && !(target->focusPolicy() & Qt::ClickFocus))
            m_upi->clearFocus();
        break;
    }
    default:
        break;
    }
    // Everything not consumed above still goes through the base class, including the focus and
    // mouse events that were only observed here.
    return CommonPopupDialog::eventFilter(watched, event);
}

// --- Opening, closing and the application's life cycle ---

void PaymentDetailsDialog::showEvent(QShowEvent *event)
{
    CommonPopupDialog::showEvent(event);
    // A dialog can receive several show events, for instance when its window is restored; only the
    // first may choose the focus, or later ones would pull it away from the user's field.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    focusOpeningNode();
    // Runs once control is back in the event loop, after the show handling has finished, so its
    // choice of focus comes after the opening one.
    QTimer::singleShot(0, this, [this] { checkAndUpdateFocusForAdvances(); });
}

void PaymentDetailsDialog::focusOpeningNode()
{
    // An open balance starts at the UPI field, a settled one at Submit. The cast gives both
    // branches of the conditional a common pointer type.
    QWidget *node = m_tab->unsettledBalance != 0 ? static_cast<QWidget *>(m_upi) : m_submit;
    FocusHelper::requestFocusSafely(node);
    m_lastFocused = node;
}

void PaymentDetailsDialog::checkAndUpdateFocusForAdvances()
{
    if (!isOpen())
        return;
    // Both conditions are needed: a balance of 0 alone does not show that advances paid for it.
    // With a net amount of 500 and advances of 500 the focus goes to Submit.
    if (m_tab->unsettledBalance == 0 && whole(m_tab->advancesAmountController) > 0) {
        Logger::writeLog(QStringLiteral("DEBUGFOCUS: Advances cover full payment, focusing Submit button"));
        FocusHelper::requestFocusSafely(m_submit);
        m_lastFocused = m_submit;
    }
}

void PaymentDetailsDialog::onApplicationStateChanged(Qt::ApplicationState state)
{
    // On leaving, the dialog's own focusWidget() is stored, since it still names the inner field
    // when the window is inactive, while the application-wide focus widget may already be null.
    if (m_closed)
        return;
    if (state == Qt::ApplicationActive) {
        // The remembered widget may have been destroyed, which leaves the pointer null; the choice
        // then follows the same rule as at opening.
        QWidget *node = m_lastFocused;
        if (!node)
            node = m_tab->unsettledBalance != 0 ? static_cast<QWidget *>(m_upi) : m_submit;
        FocusHelper::requestFocusSafely(node, kResumeFocusDelayMs);
        return;
    }
    // Inactive, hidden or suspended: the field last used is kept for the return.
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        m_lastFocused = focused;
}

void PaymentDetailsDialog::done(int result)
{
    if (!m_closed) {
        // Set before anything else, since the handlers test it to ignore events that arrive during
        // closing. A second call skips the clean-up and only reaches the base class.
        m_closed = true;
        m_amountDebounce->stop();
        m_creditCheck->stop();
        disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, this, nullptr);
        unbindFocusHandles();
    }
    CommonPopupDialog::done(result);
}

// --- Typing in the fields ---

void PaymentDetailsDialog::onAmountEdited(QLineEdit *field, const QString &text)
{
    if (m_closed)
        return;
    // The text is stored in the tab at once, ahead of any pause, so the tab's controllers match
    // the fields even before the recalculation. A field without an entry gives a null member
    // pointer and is skipped.
    if (auto member = m_texts.value(field))
        (*m_tab).*member = field->text();
    if (m_kinds.value(field) != FieldKind::Amount)
        return; // the voucher inputs wait for their buttons
    // The message under the field follows each keystroke, while the amount itself is cut down only
    // when the credit timer fires, so that a half-typed number is not changed under the cursor.
    if (field == m_credit) {
        m_creditText = text;
        m_creditCheck->start();
        const QString message = creditFieldMessage();
        m_creditMessage->setText(message);
        m_creditMessage->setVisible(!message.isEmpty());
    }
    // One pause for all fields: the recalculation reads every amount anyway.
    m_debounceText = text;
    // Starting a running timer restarts it: typing 1, 12, 125 quickly gives a single
    // recalculation, with 125.
    m_amountDebounce->start();
    if (field == m_upi)
        scheduleSettledLog(text);
}

void PaymentDetailsDialog::onAmountEntered(QLineEdit *field)
{
    if (m_closed)
        return;
    if (m_kinds.value(field) == FieldKind::Amount) {
        // Enter recalculates now, so the pending pause is cancelled to avoid a second run for the
        // same text.
        m_amountDebounce->stop();
        runDetached(recalculate(field->text()));
    }
    if (!m_closed)
        focusNextPrevChild(true);
}

void PaymentDetailsDialog::scheduleSettledLog(const QString &text)
{
    if (text.isEmpty())
        return;
    QTimer::singleShot(kSettledLogDelayMs, this, [this] {
        if (isOpen() && m_tab->unsettledBalance == 0)
            Logger::writeLog(QStringLiteral(
                "DEBUGFOCUS: Amount entered and balance settled, QR will show when submit button gets focus"));
    });
}

QCoro::Task<void> PaymentDetailsDialog::recalculate(QString text)
{
    // The dialog can be closed and deleted during the await, so the guard is checked before any
    // member is touched. The local shared pointer keeps the tab alive for the controller
    // meanwhile.
    QPointer<PaymentDetailsDialog> self(this);
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    co_await MainSalesControllers::functionsToCallFromAmountInputBasedOnField(QStringLiteral("amount"), tab, text,
                                                                            this);
    if (self && self->isOpen())
        self->afterRecalculation();
}

void PaymentDetailsDialog::afterRecalculation()
{
    // Must come before the focus request, because a disabled Submit cannot take the focus.
    updateStates();
    // A settled bill goes on with Submit, now that it is enabled.
    if (m_tab->unsettledBalance == 0)
        SalesTabFocus::of(m_tab)->paymentSubmitButtonFocus.requestFocus();
}

void PaymentDetailsDialog::onCreditCheck()
{
    if (!isOpen() || m_creditText.isEmpty())
        return;
    const qint64 typed = whole(m_creditText);
    // Other payments beyond the bill leave no room, never a negative credit.
    const qint64 remaining = qMax<qint64>(0, creditRoom(*m_tab));
    // An amount equal to the room is allowed. With 500 left, typing 700 puts 500 in the field and
    // warns with that figure; with other payments 200 above the bill, the room is 0 rather than
    // -200.
    if (typed <= remaining)
        return;
    // The capped text has to be in the tab before the recalculation, which works from the tab.
    m_tab->creditAmountController = QString::number(remaining);
    MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*m_tab);
    afterRecalculation();
    if (isOpen())
        showWarningFlashBar(this, kCreditCapMessage + QString::number(remaining));
}

// --- The payment QR ---

void PaymentDetailsDialog::generateQrCodeForPayment()
{
    // The amount comes from the tab, which onAmountEdited keeps current, so no recalculation has
    // to finish first. An empty or zero amount sends nothing.
    const qint64 upi = whole(m_tab->upiAmountController);
    if (upi <= 0 || !StoreSettings::allowPaymentQrGeneration || !SessionContext::hasCompatibleMobileVersion)
        return;
    // A name of spaces only counts as no customer.
    const QString name = m_tab->selectedCustomer.name.trimmed();
    if (name.isEmpty())
        return;
    // The request may outlast the dialog, so it gets a guarded pointer that becomes null on
    // deletion.
    runDetached(sendPaymentQrRequest(upi, name, QPointer<QWidget>(this)));
}

// --- Actions of the rows and buttons ---

QCoro::Task<void> PaymentDetailsDialog::refreshCustomerAdvances()
{
    QPointer<PaymentDetailsDialog> self(this);
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    // A copy, because the selection call below works on the same tab whose selected customer is
    // passed to it.
    const SalesCustomerSearchData customer = tab->selectedCustomer;
    if (customer.userID.isEmpty())
        co_return;
    co_await MainSalesControllers::onSelectCustomerFromSearch(tab, customer, this);
    if (!self || !self->isOpen())
        co_return;
    // Only a sale gets advances here; a refund or a zero bill keeps its field. A balance of 800
    // against a net of 500 gives 500, a balance of 200 gives 200.
    if (tab->totalAmountNet > Money()) {
        const qint64 net = tab->totalAmountNet.roundedRupees();
        tab->advancesAmountController = QString::number(qMin(tab->selectedCustomer.advanceBalance, net));
    }
    MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
    self->afterRecalculation();
}

QCoro::Task<void> PaymentDetailsDialog::runVoucherAction(QString kind)
{
    QPointer<PaymentDetailsDialog> self(this);
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    // One look-up at a time: the spinner stands in for both buttons.
    if (tab->isVoucherActionLoading || m_closed)
        co_return;
    const QString text = kind == QLatin1String("Code") ? tab->voucherCodeController : tab->voucherOtpController;
    tab->isVoucherActionLoading = true;
    updateStates();
    try {
        co_await MainSalesControllers::functionsToCallFromAmountInputBasedOnField(kind, tab, text, this);
    } catch (const std::exception &error) {
        Logger::writeLog(kTag + QStringLiteral(" voucher ") + kind + QStringLiteral(" failed: ")
                         + QString::fromUtf8(error.what()));
    }
    // Reached after success and failure alike, since the exception is caught above; otherwise the
    // buttons would stay blocked. It goes through the local tab pointer because the dialog may be
    // gone, and comes before the refresh so that updateStates sees the look-up as ended.
    tab->isVoucherActionLoading = false;
    if (self && self->isOpen())
        self->afterRecalculation();
}

void PaymentDetailsDialog::onOnlineDiscountToggled(bool ticked)
{
    if (m_closed)
        return;
    // The controller changes the tab's amounts first; the refresh afterwards shows them and moves
    // to Submit if the balance is now 0.
    MainSalesControllers::onChangingOnlineDiscount(ticked, *m_tab);
    afterRecalculation();
}

void PaymentDetailsDialog::onWriteOffToggled(bool ticked)
{
    if (m_closed)
        return;
    if (m_tab->remainingBalance <= 0) {
        updateStates(); // nothing to write off: the box shows the tab's state again
        return;
    }
    m_tab->isWriteOffSelected = ticked;
    // Rebuilt from the fields, so that unticking also takes the write-off
    // out of the payment modes.
    MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*m_tab);
    afterRecalculation();
}

void PaymentDetailsDialog::onCloseIconPressed()
{
    if (m_closed)
        return;
    SalesTabModel &tab = *m_tab;
    // The discount is switched off through the controller, and only when it is on, before the
    // payment fields are reset.
    if (tab.isOnlineDiscountSelected)
        MainSalesControllers::onChangingOnlineDiscount(false, tab);
    tab.resetPaymentDetails();
    if (tab.isPastSales) {
        Logger::writeLog(kTag + QStringLiteral(" closed button clicked from past sales so reassigning to original modes"));
        MainSalesControllers::setBackendPaymentData(tab, tab.paymentArray);
    }
    // Comes before done, since updateStates works only while the dialog is open.
    updateStates();
    done(ClosedByIcon);
}

void PaymentDetailsDialog::onSubmitPressed()
{
    // Submit goes through only with a balance of exactly 0, whether money is still missing or too
    // much was entered.
    if (m_closed || m_tab->unsettledBalance != 0)
        return;
    // The local copy keeps the tab usable after done, without relying on the dialog's own members.
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    done(Submitted);
    // The next Enter submits the bill.
    SalesTabFocus::of(tab)->submitButtonFocus.requestFocus();
}
