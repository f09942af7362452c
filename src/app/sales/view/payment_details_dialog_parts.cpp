/*
 * Supplies a self-painted tick box, an input check for voucher amounts and a launcher for tasks
 * that run without a waiting caller. The box draws itself from its checked and focus state. The
 * validator reads the tab afresh on each check, so a voucher verified while the field is open
 * takes effect at the next edit.
 */
#include "sales/view/payment_details_dialog_parts.h"

#include "core/utils/fire_and_forget.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_tab_model.h"
#include "widgets/app_icons.h"
#include "widgets/styles.h"

#include <QPainter>
#include <QPainterPath>

PaymentTickBox::PaymentTickBox(int side, bool clickable, QWidget *parent)
    : QAbstractButton(parent), m_side(side), m_clickable(clickable)
{
    setCheckable(true);
    setFixedSize(m_side, m_side);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool PaymentTickBox::hitButton(const QPoint &pos) const
{
    return m_clickable && QAbstractButton::hitButton(pos);
}

QSize PaymentTickBox::sizeHint() const
{
    return {m_side, m_side};
}

void PaymentTickBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 keeps the 1.5 wide outline, which is centred on the path, from being cut off
    // at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, 2, 2);
    if (isChecked()) {
        p.fillPath(path, QColor(AppColors::teal));
        const int inner = qMax(8, m_side - 4);
        p.drawPixmap(QRect((width() - inner) / 2, (height() - inner) / 2, inner, inner),
                     AppIcons::pixmap(AppIcons::Kind::Check, inner, Qt::white, devicePixelRatioF()));
    } else {
        p.fillPath(path, Qt::white);
        p.setPen(QPen(QColor(AppColors::grey), 1.5));
        p.drawPath(path);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(AppColors::focus), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

VerifiedVoucherValidator::VerifiedVoucherValidator(std::shared_ptr<SalesTabModel> tab, QObject *parent)
    : QValidator(parent), m_tab(std::move(tab))
{
}

QValidator::State VerifiedVoucherValidator::validate(QString &input, int &) const
{
    if (input.size() > 10)
        return Invalid;
    // isDigit also accepts digits of other scripts, so the second test narrows them to ASCII.
    for (const QChar c : std::as_const(input))
        if (!c.isDigit() || c.unicode() > 0x7F)
            return Invalid;
    // With the tab gone or the voucher unverified only the digit rules hold; with a verified 500,
    // 500 passes and 501 is refused. Empty text passes.
    const std::shared_ptr<SalesTabModel> tab = m_tab.lock();
    if (!input.isEmpty() && tab && tab->isVoucherVerified
        && CommonSalesController::convertToInt(input) > CommonSalesController::convertToInt(tab->voucherValueController))
        return Invalid;
    return Acceptable;
}

void runDetached(QCoro::Task<void> task)
{
    fireAndForget(std::move(task), QStringLiteral("payment dialog"));
}
