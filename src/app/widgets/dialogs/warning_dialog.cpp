/*
 * Builds a modal confirmation card in code and turns the way it closes into a coroutine result.
 * The constructor derives every size from the width and height it is given, and layoutCard() later
 * fixes the card's size from the same two numbers. The button handlers finish the dialog with
 * their own result codes, and answerFor() maps those to yes, no or no answer. show() and
 * showNotice() create the dialog, wait for it to close and then dispose of it.
 */
#include "widgets/dialogs/warning_dialog.h"

#include "core/utils/dialog_await.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

WarningDialog::WarningDialog(double height, double width, const QString &message, const QString &title,
                             const QString &proceedText, QWidget *context)
    : OverlayDialog(context), m_title(title), m_message(message), m_width(width), m_height(height)
{
    const double W = width;
    const double H = height;
    // Lengths with no clear direction scale with W + H: a 1600 by 1000 area gives a radius of 26
    // and, below, a message padding of 13.
    const double radius = 0.01 * (W + H);
    const QColor red(AppColors::red);

    auto *card = new RoundedFrame;
    card->setObjectName(QStringLiteral("warningDialogCard"));
    card->setFill(Qt::white);
    card->setBorder(red, 1.5);
    card->setRadius(radius);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new RoundedFrame(card);
    header->setObjectName(QStringLiteral("warningDialogHeader"));
    header->setFill(red);
    header->setBorder(red, 1.5);
    header->setRadii(radius, 0);
    // In a very small area 5% of the height can round to 0, so one pixel is the floor.
    header->setFixedHeight(qMax(1, qRound(0.05 * H)));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 4, 0);
    auto *titleLabel = new QLabel(title, header);
    titleLabel->setObjectName(QStringLiteral("warningDialogTitle"));
    Styles::getBodyStyleResponsive(0.008 * (W + H), Qt::white, true).applyTo(titleLabel);
    titleLabel->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(titleLabel);
    column->addWidget(header);

    const int pad = qRound(0.005 * (W + H));
    m_messageLabel = new QLabel(message, card);
    m_messageLabel->setObjectName(QStringLiteral("warningDialogMessage"));
    // Plain text keeps markup characters in a message, such as a name containing "<", from being
    // interpreted.
    m_messageLabel->setTextFormat(Qt::PlainText);
    // Word wrap is what makes the label's height depend on its width; layoutCard() relies on that
    // to find the height a long message needs.
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_messageLabel->setContentsMargins(pad, pad, pad, pad);
    Styles::getBodyStyleResponsive(0.007 * (W + H), Qt::black, false).applyTo(m_messageLabel);
    column->addWidget(m_messageLabel, 1);

    const int gap = qRound(0.01 * W);
    const QColor teal(AppColors::teal);
    m_cancel = new FocusableButton(W, H, teal, [this] { onCancelPressed(); }, QStringLiteral("Cancel"), false, card);
    m_cancel->setObjectName(QStringLiteral("cancelActionFocus"));
    m_proceed = new FocusableButton(W, H, teal, [this] { onProceedPressed(); }, proceedText, false, card);
    m_proceed->setObjectName(QStringLiteral("proceedActionFocus"));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, pad);
    buttons->setSpacing(0);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addSpacing(gap);
    buttons->addWidget(m_proceed);
    buttons->addSpacing(gap);
    column->addLayout(buttons);

    setCard(card);
    setWindowTitle(title);
    setTabOrder(m_cancel, m_proceed);
    FocusHelper::requestFocusSafely(m_proceed);
}

// Fixes the card's size and centres it in the dialog. For a 1600 by 1000 area the card is 640 wide
// and at least 220 high; a message that needs 300 at that width makes it 300. A layout that
// reports no height for a width gives -1, which leaves the design height in force.
void WarningDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    const int w = qMax(1, qRound(0.4 * m_width));
    // At least the design height; taller only when the message needs it, so no line is cut off.
    const int needed = c->layout() ? c->layout()->heightForWidth(w) : -1;
    const int h = qMax(qRound(0.22 * m_height), needed);
    c->setFixedSize(w, qMax(1, h));
    c->move((width() - w) / 2, (height() - c->height()) / 2);
}

void WarningDialog::onProceedPressed()
{
    qDebug().noquote() << "DEBUG: Sales submit confirmation dialog | Proceed button pressed!";
    done(Proceeded);
}

void WarningDialog::onCancelPressed()
{
    qDebug().noquote() << "DEBUG: Sales submit confirmation dialog | Cancel button pressed!";
    done(Cancelled);
}

// An empty code and QDialog::Rejected (0) both match neither button and fall through to no answer.
std::optional<bool> WarningDialog::answerFor(std::optional<int> code)
{
    if (code == Proceeded)
        return true;
    if (code == Cancelled)
        return false;
    return std::nullopt;
}

QCoro::Task<bool> WarningDialog::show(QWidget *context, QString title, QString message, QString proceedText,
                                      double enlarge)
{
    const QSizeF area = Responsive::windowSize(context) * enlarge;
    auto *dialog = new WarningDialog(area.height(), area.width(), message, title, proceedText, context);
    // The dialog can be destroyed during the wait, for example along with its parent, so it is
    // only touched afterwards through this pointer.
    QPointer<WarningDialog> guard(dialog);
    const std::optional<int> code = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    // Cancel and a dismissal both end up as false here; callers that must tell them apart need
    // answerFor().
    co_return answerFor(code).value_or(false);
}

QCoro::Task<void> WarningDialog::showNotice(QWidget *context, QString title, QString message, QString objectName,
                                            QString okText)
{
    const QSizeF area = Responsive::windowSize(context);
    auto *dialog = new WarningDialog(area.height(), area.width(), message, title, okText, context);
    if (!objectName.isEmpty())
        dialog->setObjectName(objectName);
    // The remaining button still closes with Proceeded, but the code is ignored because a notice
    // has no answer.
    dialog->cancelButton()->hide();
    QPointer<WarningDialog> guard(dialog);
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}
