/*
 * Asks a yes-or-no question on an overlay card and turns the dialog's result code into a bool. The
 * two buttons and the close icon finish the dialog through done(), show() awaits that code, and
 * answerFor() accepts only Yes, so a missing code also counts as a refusal. The Tab order runs
 * from the close icon to "No" and then "Yes".
 */
#include "sales/view/negative_inventory_dialog.h"

#include "core/utils/dialog_await.h"
#include "widgets/buttons/close_icon_button.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

const QString NegativeInventoryDialog::kMessage =
    QStringLiteral("Inventory not sufficient, would you still like to proceed?");

NegativeInventoryDialog::NegativeInventoryDialog(double screenHeight, double screenWidth, QWidget *context)
    : OverlayDialog(context)
{
    setDismissOnOutsideClick(false);
    const QColor teal(AppColors::teal);

    auto *card = new RoundedFrame;
    card->setObjectName(QStringLiteral("negativeInventoryQuestion"));
    card->setFill(Qt::white);
    card->setBorder(teal, 4);
    card->setRadius(10);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);

    m_close = closeIconButton(Qt::black, 22, card);
    m_close->setObjectName(QStringLiteral("negativeInventoryClose"));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Ends with the same code as the "No" button, so the opener cannot tell the two apart.
    connect(m_close, &QToolButton::clicked, this, [this] { done(No); });
    column->addWidget(m_close, 0, Qt::AlignRight);

    m_message = new QLabel(kMessage, card);
    m_message->setObjectName(QStringLiteral("negativeInventoryMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The style helpers and buttons take width before height, the reverse of this constructor.
    // Both are doubles, so a swap would compile unnoticed.
    Styles::getBodyStyle(screenWidth, screenHeight).applyTo(m_message);
    // A window of 1920 by 1080 gives 288 by 162 pixels; the lower limit of 1 covers a window size
    // of zero.
    m_message->setFixedSize(qMax(1, qRound(0.15 * screenWidth)), qMax(1, qRound(0.15 * screenHeight)));
    column->addWidget(m_message);

    m_no = new FocusableButton(screenWidth, screenHeight, teal, [this] { done(No); }, QStringLiteral("No"), false,
                               card);
    m_no->setObjectName(QStringLiteral("negativeInventoryNo"));
    m_yes = new FocusableButton(screenWidth, screenHeight, teal, [this] { done(Yes); }, QStringLiteral("Yes"), false,
                                card);
    m_yes->setObjectName(QStringLiteral("negativeInventoryYes"));
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    actions->addWidget(m_no);
    actions->addWidget(m_yes);
    column->addLayout(actions);

    setCard(card);
    setWindowTitle(kMessage);
    setTabOrder(m_close, m_no);
    setTabOrder(m_no, m_yes);
}

NegativeInventoryDialog::~NegativeInventoryDialog() = default;

void NegativeInventoryDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    // The card takes its natural size first, because centring needs the final width and height.
    c->adjustSize();
    c->move((width() - c->width()) / 2, (height() - c->height()) / 2);
}

void NegativeInventoryDialog::showEvent(QShowEvent *event)
{
    OverlayDialog::showEvent(event);
    // A dialog can receive several show events. Focus is set at the first alone, so a later one
    // does not pull it away from a button the user has moved to.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    FocusHelper::requestFocusSafely(m_yes);
}

QCoro::Task<bool> NegativeInventoryDialog::show(QWidget *context, double screenHeight, double screenWidth)
{
    // The dialog may be destroyed while the coroutine waits; the guarded pointer then turns null
    // and deleteLater is skipped.
    QPointer<NegativeInventoryDialog> dialog(new NegativeInventoryDialog(screenHeight, screenWidth, context));
    const std::optional<int> code = co_await awaitDialog(dialog.data());
    if (dialog)
        dialog->deleteLater();
    co_return answerFor(code);
}
