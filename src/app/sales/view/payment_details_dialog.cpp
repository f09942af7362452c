// The payment dialog's frame: its rows, boxes and buttons, how they are
// brought up to date from the tab, and how the dialog is opened.
#include "sales/view/payment_details_dialog.h"

#include "core/calculations/money.h"
#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/utils/dialog_await.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/payment_details_dialog_parts.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Waits in milliseconds: the first before recalculate runs on the remembered text, the second
// before onCreditCheck.
constexpr int kDebounceMs = 500;
constexpr int kCreditCheckMs = 1000;

// Fully opaque colours. QColor built from a QRgb ignores the alpha byte, so changing it here would
// not make a box translucent.
constexpr QRgb kGreyBox = 0xFFEDEDED;
constexpr QRgb kOnlineDiscountBox = 0xFFB4A076;
constexpr QRgb kAdvancesBox = 0xFF82AB6E;
constexpr QRgb kWriteOffBox = 0xFFD08344;

// Amounts live in the tab as text. Ticks and the credit message compare them through this
// conversion, while creditRoom adds them up as Money.
qint64 whole(const QString &text)
{
    return CommonSalesController::convertToInt(text);
}

// A free function because its result goes to the base class constructor, before any member of the
// dialog exists. The content therefore starts as an empty widget that buildBody fills later. The
// close handler's cast holds only while these parameters are used for a PaymentDetailsDialog.
CommonPopupDialog::Params paramsFor(double screenWidth, bool isReturn)
{
    CommonPopupDialog::Params params;
    params.title = isReturn ? QStringLiteral("Return Payment Details") : QStringLiteral("Payment Details");
    params.contentBuilder = [] { return new QWidget; };
    params.maxWidth = qMax(1.0, 0.45 * screenWidth);
    params.widthFactor = 1.0;
    // Escape is the dialog's own key (amounts kept); the icon clears them.
    params.onClose = [](CommonPopupDialog &popup) { static_cast<PaymentDetailsDialog &>(popup).onCloseIconPressed(); };
    return params;
}

QString rupeesText(qint64 amount)
{
    return QStringLiteral("Rs. ") + QString::number(amount);
}

} // namespace

// One row of the dialog: its label, the widgets that show or hide with it and its tick box.
struct PaymentDetailsDialog::Row {
    // Also the row's key: updateStates picks the rule for a row by this text and tickBox searches
    // by it. A renamed row must be renamed there too, or its tick is never set.
    QString label;
    // Heading first, then field. shownRowLabels judges the whole row by the first entry.
    QList<QWidget *> widgets;
    // Null for "To return", whose heading is plain text.
    QAbstractButton *tick = nullptr;
};

// What amountInputField hands back. The widgets belong to their Qt parents, not to this struct,
// and suffix and spinner stay null unless a suffix text was given.
struct PaymentDetailsDialog::AmountBox {
    QWidget *box = nullptr;
    QLineEdit *edit = nullptr;
    QAbstractButton *suffix = nullptr;
    BusySpinner *spinner = nullptr;
};

const QString PaymentDetailsDialog::kCreditCapMessage =
    QStringLiteral("Credit amount cannot exceed remaining balance of Rs. ");

PaymentDetailsDialog::PaymentDetailsDialog(double screenHeight, double screenWidth,
                                           std::shared_ptr<SalesTabModel> tabModel, bool isReturn, QWidget *context)
    : CommonPopupDialog(context, paramsFor(screenWidth, isReturn)),
      m_screenHeight(screenHeight),
      m_screenWidth(screenWidth),
      m_tab(std::move(tabModel)),
      m_isReturn(isReturn),
      m_amountDebounce(new QTimer(this)),
      m_creditCheck(new QTimer(this))
{
    // The tab is required: building and updating the dialog dereference it without a further test.
    Q_ASSERT(m_tab);
    setObjectName(QStringLiteral("PaymentDialog"));
    setVeilColor(QColor(0, 0, 0, 138));

    m_amountDebounce->setSingleShot(true);
    m_amountDebounce->setInterval(kDebounceMs);
    // The timeout can arrive after the dialog has closed, hence the isOpen test. The coroutine
    // runs detached, so the timer handler returns without waiting for it.
    connect(m_amountDebounce, &QTimer::timeout, this, [this] {
        if (isOpen())
            runDetached(recalculate(m_debounceText));
    });
    m_creditCheck->setSingleShot(true);
    m_creditCheck->setInterval(kCreditCheckMs);
    connect(m_creditCheck, &QTimer::timeout, this, &PaymentDetailsDialog::onCreditCheck);

    // The widgets must come first and updateStates last, because it writes to the total, the
    // balances and the Submit button without testing them for null.
    buildBody();
    bindFocusHandles();
    setupFocusListener();
    watchKeysOfChildren();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &PaymentDetailsDialog::onApplicationStateChanged);
    updateStates();
}

PaymentDetailsDialog::~PaymentDetailsDialog()
{
    // The counterpart of bindFocusHandles in the constructor.
    unbindFocusHandles();
}

// Creates the widgets from top to bottom but leaves the amounts blank; updateStates fills them in.
// Submit's enabled state is decided there as well.
void PaymentDetailsDialog::buildBody()
{
    const double W = m_screenWidth;
    const double H = m_screenHeight;
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(8, 4, 8, 8);
    column->setSpacing(qMax(4, qRound(0.008 * H)));

    // The amount to pay, centred in a grey box.
    auto *totalBox = new RoundedFrame(body());
    totalBox->setObjectName(QStringLiteral("paymentTotalBox"));
    totalBox->setFill(QColor(kGreyBox));
    totalBox->setRadius(6);
    auto *totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(12, 6, 12, 6);
    auto *totalLabel = new QLabel(m_isReturn ? QStringLiteral("Total amount to be returned: ")
                                             : QStringLiteral("Total amount to be paid: "),
                                  totalBox);
    totalLabel->setObjectName(QStringLiteral("paymentTotalLabel"));
    Styles::getHeadingStyle(W, H, Qt::black, false).applyTo(totalLabel);
    m_total = new QLabel(totalBox);
    m_total->setObjectName(QStringLiteral("paymentTotalAmount"));
    Styles::getHeadingStyle(W, H, Qt::black, true).applyTo(m_total);
    totalRow->addWidget(totalLabel);
    totalRow->addWidget(m_total);
    column->addWidget(totalBox, 0, Qt::AlignHCenter);

    column->addWidget(buildRows(body()));

    m_submit = new FocusableButton(W, H, QColor(AppColors::teal), [this] { onSubmitPressed(); },
                                   QStringLiteral("Submit"), false, body());
    m_submit->setObjectName(QStringLiteral("paymentSubmit"));
    // At a width of 1920 the button is at least 154 pixels wide; at 800 the fraction would give
    // 64, so 80 applies.
    m_submit->setMinimumWidth(qMax(80, qRound(0.08 * W)));
    column->addWidget(m_submit, 0, Qt::AlignRight);

    m_voucherMessage = new QLabel(body());
    m_voucherMessage->setObjectName(QStringLiteral("paymentVoucherMessage"));
    // Keeps characters that look like markup in a voucher message from being rendered as rich
    // text.
    m_voucherMessage->setTextFormat(Qt::PlainText);
    m_voucherMessage->setWordWrap(true);
    m_voucherMessage->setAlignment(Qt::AlignCenter);
    Styles::getBodyStyle(W, H, QColor(AppColors::red)).applyTo(m_voucherMessage);
    column->addWidget(m_voucherMessage);
    column->addStretch(1);
}

// Describes the rows in a table, then builds the ones that apply. A return skips the sale-only
// entries before their fields are made, so members such as m_voucherAmount and m_creditMessage are
// not set for it. That is why updateStates tests those two before touching them.
QWidget *PaymentDetailsDialog::buildRows(QWidget *parent)
{
    auto *rows = new QWidget(parent);
    rows->setObjectName(QStringLiteral("paymentRows"));
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(qMax(3, qRound(0.005 * m_screenHeight)));
    grid->setColumnStretch(0, 1);
    const QColor white(Qt::white);

    // A right-aligned strip of the row's controls.
    auto strip = [rows](std::initializer_list<QWidget *> parts) {
        auto *holder = new QWidget(rows);
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addStretch(1);
        for (QWidget *part : parts) {
            // The parts were created under rows. As children of the holder they show and hide with
            // it, so the grid and the row list need to know just one widget.
            part->setParent(holder);
            line->addWidget(part);
        }
        return holder;
    };
    // Boxes stacked right-aligned under each other.
    auto stacked = [rows](int spacing, std::initializer_list<QWidget *> parts) {
        auto *holder = new QWidget(rows);
        auto *stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(spacing);
        for (QWidget *part : parts) {
            part->setParent(holder);
            stack->addWidget(part, 0, Qt::AlignRight);
        }
        return holder;
    };
    // Shortcut for the plain amount rows: the line edit goes into the given member and the
    // surrounding box is returned for the grid.
    auto amount = [this, rows](QLineEdit **edit, QString SalesTabModel::*controller) {
        AmountBox box = amountInputField(FieldKind::Amount, controller, rows);
        *edit = box.edit;
        return box.box;
    };

    // The rows top to bottom: label, heading, whether a return shows it, and
    // its field. A balance row spans both columns under the rows above it.
    enum class Heading { Tick, ClickableTick, FocusableTick, Plain, Balance };
    struct PaymentRow {
        QString label;
        Heading heading;
        bool inReturns;
        // Deferred so that a skipped row creates nothing. The lambdas capture this function's
        // locals by reference and must therefore not be kept after it returns.
        std::function<QWidget *()> field;
        // The tick's click, for a clickable tick.
        void (PaymentDetailsDialog::*onTick)(bool) = nullptr;
        Qt::Alignment headingAlignment = Qt::AlignVCenter;
    };
    // The order here is the order on screen. A sale builds all 13 entries, a return only the seven
    // whose inReturns is true.
    const QList<PaymentRow> table{
        {QStringLiteral("Online Discount"), Heading::ClickableTick, false,
         [&] {
             AmountBox box = amountInputField(FieldKind::Display, &SalesTabModel::onlineDiscountAmountController, rows,
                                              QColor(kOnlineDiscountBox), false, {}, white);
             m_onlineDiscount = box.edit;
             return box.box;
         },
         &PaymentDetailsDialog::onOnlineDiscountToggled},
        {QStringLiteral("Advances"), Heading::Tick, false,
         [&] {
             auto *refresh = new QToolButton(rows);
             refresh->setObjectName(QStringLiteral("refreshAdvances"));
             refresh->setIcon(AppIcons::icon(AppIcons::Kind::Refresh, QColor(AppColors::teal)));
             refresh->setAutoRaise(true);
             refresh->setCursor(Qt::PointingHandCursor);
             refresh->setFocusPolicy(Qt::StrongFocus);
             refresh->setToolTip(QStringLiteral("Refresh customer details"));
             // Captures only this, not the surrounding locals, because the handler lives on after
             // buildRows has returned. The same holds for the voucher buttons below.
             connect(refresh, &QToolButton::clicked, this, [this] { runDetached(refreshCustomerAdvances()); });
             m_refreshAdvances = refresh;
             AmountBox box = amountInputField(FieldKind::Display, &SalesTabModel::advancesAmountController, rows,
                                              QColor(kAdvancesBox), false, {}, white);
             m_advances = box.edit;
             return strip({refresh, box.box});
         }},
        {QStringLiteral("UPI"), Heading::Tick, true,
         [&] {
             AmountBox box = amountInputFieldForUPI(rows);
             m_upi = box.edit;
             return box.box;
         }},
        {QStringLiteral("Cash"), Heading::Tick, true, [&] { return amount(&m_cash, &SalesTabModel::cashAmountController); }},
        {QStringLiteral("To return"), Heading::Plain, true,
         [&] {
             // White and borderless, so it reads as text rather than as a field. updateStates
             // hides the row while nothing is to be returned.
             AmountBox box =
                 amountInputField(FieldKind::Display, &SalesTabModel::toReturnAmountController, rows, white, false);
             m_toReturn = box.edit;
             return box.box;
         }},
        {QStringLiteral("Card"), Heading::Tick, false, [&] { return amount(&m_card, &SalesTabModel::cardAmountController); }},
        {QStringLiteral("Credit"), Heading::Tick, false,
         [&] {
             // The message sits in the same stack as the box, so it appears directly under the
             // amount and goes away with the row. It starts hidden until updateStates has a text
             // for it.
             QWidget *box = amount(&m_credit, &SalesTabModel::creditAmountController);
             m_creditMessage = new QLabel(rows);
             m_creditMessage->setObjectName(QStringLiteral("creditLimitMessage"));
             Styles::getBodyStyle(m_screenWidth, m_screenHeight, QColor(AppColors::darkRed)).applyTo(m_creditMessage);
             m_creditMessage->hide();
             return stacked(2, {box, m_creditMessage});
         }},
        {QStringLiteral("Voucher"), Heading::Tick, false,
         [&] {
             AmountBox code = amountInputField(FieldKind::Code, &SalesTabModel::voucherCodeController, rows, Qt::white,
                                               true, QStringLiteral("Check"));
             m_voucherCode = code.edit;
             m_check = code.suffix;
             m_checkSpinner = code.spinner;
             // "Check" and "Verify" run the same coroutine and are told apart only by the text
             // passed, so these strings must match what runVoucherAction expects.
             connect(m_check, &QAbstractButton::clicked, this,
                     [this] { runDetached(runVoucherAction(QStringLiteral("Code"))); });
             AmountBox otp = amountInputField(FieldKind::Otp, &SalesTabModel::voucherOtpController, rows, Qt::white,
                                              true, QStringLiteral("Verify"));
             m_otp = otp.edit;
             m_verify = otp.suffix;
             m_verifySpinner = otp.spinner;
             connect(m_verify, &QAbstractButton::clicked, this,
                     [this] { runDetached(runVoucherAction(QStringLiteral("OTP"))); });
             // A line edit holds one validator, so the voucher one set next replaces the digits
             // validator from amountInputField.
             QWidget *voucherAmount = amount(&m_voucherAmount, &SalesTabModel::voucherAmountController);
             // A verified voucher may be redeemed in part, never beyond its value.
             m_voucherAmount->setValidator(new VerifiedVoucherValidator(m_tab, m_voucherAmount));
             // Takes turns with the amount box above: updateStates shows one of the two, depending
             // on whether the voucher is verified.
             AmountBox value = amountInputField(FieldKind::Display, &SalesTabModel::voucherValueController, rows);
             m_voucherValue = value.edit;
             // Code and OTP side by side, the amount under them.
             return stacked(4, {strip({code.box, otp.box}), voucherAmount, value.box});
         },
         nullptr, Qt::AlignTop},
        {QStringLiteral("Halvestra Voucher"), Heading::Tick, false,
         [&] { return amount(&m_hvVoucher, &SalesTabModel::hvVoucherAmountController); }},
        {QStringLiteral("Balance"), Heading::Balance, true,
         [&] { return balanceBox(QStringLiteral("Balance"), &m_balance, rows); }},
        {QStringLiteral("Write off"), Heading::FocusableTick, true,
         [&] {
             // The box is read-only, and the tick is the row's control. It is the only tick in the
             // table that Tab can reach.
             AmountBox box = amountInputField(FieldKind::Display, &SalesTabModel::writeOffAmountController, rows,
                                              QColor(kWriteOffBox), false, {}, white);
             m_writeOff = box.edit;
             return box.box;
         },
         &PaymentDetailsDialog::onWriteOffToggled},
        {QStringLiteral("Add balance to customer advances"), Heading::Tick, true,
         [&] { return amount(&m_addBalance, &SalesTabModel::addBalanceAmountController); }},
        {QStringLiteral("Net Balance"), Heading::Balance, true,
         [&] { return balanceBox(QStringLiteral("Net Balance"), &m_netBalance, rows); }},
    };

    for (const PaymentRow &entry : table) {
        if (m_isReturn && !entry.inReturns)
            continue;
        // Read before anything is added, so it names the next free row. An empty grid already
        // counts one row, so the first entry lands in row 1.
        const int r = grid->rowCount();
        if (entry.heading == Heading::Balance) {
            // Balance boxes are not passed to addRow. They are therefore never hidden, and neither
            // shownRowLabels nor tickBox finds them.
            grid->addWidget(entry.field(), r, 0, 1, 2, Qt::AlignRight);
            continue;
        }
        QWidget *heading = nullptr;
        QAbstractButton *tick = nullptr;
        if (entry.heading == Heading::Plain) {
            auto *label = new QLabel(entry.label, rows);
            Styles::getHeadingStyle(m_screenWidth, m_screenHeight, Qt::black, false).applyTo(label);
            heading = label;
        } else {
            // Both the clickable and the focusable kind react to the mouse; only the second also
            // takes keyboard focus.
            const bool clickable = entry.heading != Heading::Tick;
            heading = headingTextWithCheckBox(entry.label, rows, clickable, entry.heading == Heading::FocusableTick,
                                              &tick);
        }
        // Uses clicked rather than toggled: setChecked in updateStates does not emit clicked, so
        // bringing a tick up to date cannot start its handler.
        if (tick && entry.onTick)
            connect(tick, &QAbstractButton::clicked, this, entry.onTick);
        // The heading comes before its field, as the focus order has it.
        QWidget *field = entry.field();
        // The voucher heading stays at the top beside its stack of boxes; the others are centred
        // on their field.
        grid->addWidget(heading, r, 0, Qt::AlignLeft | entry.headingAlignment);
        grid->addWidget(field, r, 1, Qt::AlignRight | Qt::AlignVCenter);
        addRow(entry.label, heading, tick, field);
    }
    return rows;
}

// Returns the heading and hands the tick box out through the last argument, so the caller can
// connect it and store it in the row.
QWidget *PaymentDetailsDialog::headingTextWithCheckBox(const QString &label, QWidget *parent, bool clickable,
                                                       bool focusable, QAbstractButton **tick)
{
    auto *heading = new QWidget(parent);
    auto *line = new QHBoxLayout(heading);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // Most boxes only show whether their row holds an amount.
    auto *box = new PaymentTickBox(qMax(14, qRound(0.02 * m_screenHeight)), clickable, heading);
    box->setObjectName(QStringLiteral("tick:") + label);
    box->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
    auto *text = new QLabel(label, heading);
    Styles::getHeadingStyle(m_screenWidth, m_screenHeight, Qt::black, false).applyTo(text);
    line->addWidget(box);
    line->addWidget(text);
    line->addStretch(1);
    *tick = box;
    return heading;
}

// Makes one bordered or coloured box around a line edit and ties it to a text member of the tab.
// The kind decides the placeholder, whether typing is allowed and which signals are connected.
// Nothing is read from the tab here; the first text arrives with updateStates.
PaymentDetailsDialog::AmountBox PaymentDetailsDialog::amountInputField(FieldKind kind, QString SalesTabModel::*text,
                                                                       QWidget *parent, const QColor &bgColor,
                                                                       bool border, const QString &suffixText,
                                                                       const QColor &textColor)
{
    const bool suffix = !suffixText.isEmpty();
    const bool readOnly = kind == FieldKind::Display;
    AmountBox result;
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("amountBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps background and border on the box itself. A rule without it would also
    // reach the line edit and button inside.
    box->setStyleSheet(QStringLiteral("#amountBox { background: %1; border-radius: 4px; border: %2; }")
                           .arg(Styles::cssColor(bgColor),
                                border ? QStringLiteral("1.5px solid #7F7F7F") : QStringLiteral("none")));
    // A window of 1920 by 1080 gives a box of 154 by 43 pixels, or 211 by 43 when a suffix button
    // needs room.
    box->setFixedSize(qMax(40, qRound((suffix ? 0.11 : 0.08) * m_screenWidth)),
                      qMax(22, qRound(0.04 * m_screenHeight)));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(6, 0, 2, 0);
    line->setSpacing(2);

    auto *edit = new QLineEdit(box);
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                            .arg(Styles::cssColor(textColor)));
    edit->setPlaceholderText(kind == FieldKind::Amount ? QStringLiteral("amount")
                             : kind == FieldKind::Code ? QStringLiteral("Code")
                             : kind == FieldKind::Otp  ? QStringLiteral("OTP")
                                                       : QString());
    // Applies to setText as well as to typing, so updateStates can show at most ten characters.
    edit->setMaxLength(10);
    if (!readOnly) {
        // Zero digits are allowed, so a field can be emptied. The expression is static and shared
        // by the editable fields.
        static const QRegularExpression digits(QStringLiteral("[0-9]{0,10}"));
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    edit->setReadOnly(readOnly);
    // Tab and mouse clicks pass over the boxes that only display a value.
    edit->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    Styles::getBodyStyle(m_screenWidth, m_screenHeight, textColor).applyTo(edit);
    line->addWidget(edit, 1);
    // Registers the field for updateStates, which copies the tab's text into each edit found in
    // this map. An edit left out would stay blank.
    m_texts.insert(edit, text);
    m_kinds.insert(edit, kind);
    // textEdited fires for the user's changes only. With textChanged, each setText in updateStates
    // would come back here as if it had been typed.
    if (!readOnly)
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &typed) { onAmountEdited(edit, typed); });
    // With a validator set, a line edit emits returnPressed only when its text is acceptable.
    if (kind != FieldKind::Display)
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { onAmountEntered(edit); });

    if (suffix) {
        auto *button = new QToolButton(box);
        button->setObjectName(QStringLiteral("suffix:") + suffixText);
        button->setText(suffixText);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setStyleSheet(QStringLiteral("QToolButton { color: #34A0A4; font-weight: 700; border: none; }"
                                             "QToolButton:focus { color: #00A8B4; text-decoration: underline; }"));
        // Shares the button's place and starts hidden; updateStates shows either the button or the
        // spinner.
        auto *spinner = new BusySpinner(14, QColor(AppColors::teal), 2, box);
        spinner->hide();
        line->addWidget(button);
        line->addWidget(spinner);
        result.suffix = button;
        result.spinner = spinner;
    }
    result.box = box;
    result.edit = edit;
    return result;
}

PaymentDetailsDialog::AmountBox PaymentDetailsDialog::amountInputFieldForUPI(QWidget *parent)
{
    // Also editable in a refund; its losing the focus asks for the payment QR.
    return amountInputField(FieldKind::Amount, &SalesTabModel::upiAmountController, parent);
}

// The value label goes out through amount so that updateStates can write to it; the name in front
// of it stays fixed.
QWidget *PaymentDetailsDialog::balanceBox(const QString &label, QLabel **amount, QWidget *parent)
{
    auto *box = new RoundedFrame(parent);
    box->setObjectName(QStringLiteral("balanceBox:") + label);
    box->setFill(QColor(kGreyBox));
    box->setRadius(4);
    box->setFixedSize(qMax(120, qRound(0.15 * m_screenWidth)), qMax(22, qRound(0.04 * m_screenHeight)));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(8, 0, 8, 0);
    auto *name = new QLabel(label + QStringLiteral(": "), box);
    Styles::getBodyStyle(m_screenWidth, m_screenHeight).applyTo(name);
    auto *value = new QLabel(box);
    value->setObjectName(QStringLiteral("balanceAmount:") + label);
    Styles::getBodyStyle(m_screenWidth, m_screenHeight, Qt::black, true).applyTo(value);
    line->addWidget(name);
    line->addStretch(1);
    line->addWidget(value);
    *amount = value;
    return box;
}

void PaymentDetailsDialog::addRow(const QString &label, QWidget *heading, QAbstractButton *tick, QWidget *field)
{
    m_rows.append(Row{label, {heading, field}, tick});
}

void PaymentDetailsDialog::layoutCard()
{
    // The base class lays the card out first; its height is then replaced, which is why the card
    // has to be centred again afterwards.
    CommonPopupDialog::layoutCard();
    QWidget *c = card();
    if (!c)
        return;
    const double areaHeight = areaSize().height();
    // Four fifths of the window's height, but at least 16 pixels less than the area. With a window
    // height of 1000, an area of 900 gives 800 and an area of 700 gives 684.
    const int h = qMax(1, qRound(qMin(0.8 * m_screenHeight, areaHeight - 16)));
    c->setFixedHeight(h);
    c->move((width() - c->width()) / 2, (height() - c->height()) / 2);
}

bool PaymentDetailsDialog::isOpen() const
{
    return !m_closed;
}

// Copies the tab's state into the widgets and never changes the tab, so it may be called as often
// as needed. Once the dialog is closed it does nothing.
void PaymentDetailsDialog::updateStates()
{
    if (m_closed)
        return;
    const SalesTabModel &tab = *m_tab;
    const qint64 total = tab.totalAmountNet.roundedRupees();
    m_total->setText(rupeesText(total));

    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        // The map is keyed by const pointers, while setText needs a mutable one.
        auto *edit = const_cast<QLineEdit *>(it.key());
        const QString &value = tab.*(it.value());
        // Equal texts are left alone because setText moves the cursor to the end, which would
        // disturb someone typing in the middle of an amount.
        if (edit->text() != value)
            edit->setText(value);
    }

    // Needs both the store's permission and a positive total. A negative total hides the row
    // although returns build it.
    const bool writeOffShown = StoreSettings::allowWriteOff && tab.totalAmountNet > Money();
    // Rows are matched by label. Most ticks follow an amount above zero, but "Advances" accepts
    // any nonzero amount, while the discount, voucher and write-off ticks follow flags of the tab.
    for (const Row &row : std::as_const(m_rows)) {
        bool shown = true;
        bool ticked = false;
        if (row.label == QLatin1String("Online Discount"))
            ticked = tab.isOnlineDiscountSelected;
        else if (row.label == QLatin1String("Advances"))
            ticked = whole(tab.advancesAmountController) != 0;
        else if (row.label == QLatin1String("UPI"))
            ticked = whole(tab.upiAmountController) > 0;
        else if (row.label == QLatin1String("Cash"))
            ticked = whole(tab.cashAmountController) > 0;
        else if (row.label == QLatin1String("To return"))
            shown = whole(tab.toReturnAmountController) > 0;
        else if (row.label == QLatin1String("Card"))
            ticked = whole(tab.cardAmountController) > 0;
        else if (row.label == QLatin1String("Credit"))
            ticked = whole(tab.creditAmountController) > 0;
        else if (row.label == QLatin1String("Voucher"))
            ticked = tab.isVoucherVerified;
        else if (row.label == QLatin1String("Halvestra Voucher"))
            ticked = whole(tab.hvVoucherAmountController) > 0;
        else if (row.label == QLatin1String("Write off")) {
            shown = writeOffShown;
            ticked = tab.isWriteOffSelected;
        } else if (row.label == QLatin1String("Add balance to customer advances"))
            ticked = whole(tab.addBalanceAmountController) > 0;
        // Heading and field change together, so no lone label is left behind.
        for (QWidget *w : row.widgets)
            w->setVisible(shown);
        if (row.tick && row.tick->isChecked() != ticked)
            row.tick->setChecked(ticked);
    }

    // Not set in a return, which has no voucher row. The other voucher widgets are created in the
    // same step, so this one test covers them all.
    if (m_voucherAmount) {
        // Editable once verified; before that the looked-up value shows, read-only.
        m_voucherAmount->parentWidget()->setVisible(tab.isVoucherVerified);
        // The parent of each edit is its coloured box. Hiding the edit alone would leave an empty
        // frame in the stack.
        m_voucherValue->parentWidget()->setVisible(!tab.isVoucherVerified);
        // One flag covers both voucher steps, so both buttons turn into spinners even when only
        // one was pressed.
        const bool busy = tab.isVoucherActionLoading;
        m_check->setVisible(!busy);
        m_verify->setVisible(!busy);
        m_checkSpinner->setVisible(busy);
        m_verifySpinner->setVisible(busy);
    }
    if (m_creditMessage) {
        const QString message = creditFieldMessage();
        m_creditMessage->setText(message);
        m_creditMessage->setVisible(!message.isEmpty());
    }

    m_balance->setText(rupeesText(tab.remainingBalance));
    m_netBalance->setText(rupeesText(tab.unsettledBalance));
    // Any nonzero value, positive or negative, keeps Submit disabled.
    m_submit->setEnabled(tab.unsettledBalance == 0);
    m_voucherMessage->setText(tab.voucherMessage);
    // An empty label is hidden so that it takes no space under the button.
    m_voucherMessage->setVisible(!tab.voucherMessage.isEmpty());
}

QStringList PaymentDetailsDialog::shownRowLabels() const
{
    QStringList labels;
    // isVisibleTo tells whether the heading would show if the dialog did, so the answer is right
    // even before the dialog is opened.
    for (const Row &row : m_rows)
        if (!row.widgets.isEmpty() && row.widgets.first()->isVisibleTo(const_cast<PaymentDetailsDialog *>(this)))
            labels.append(row.label);
    return labels;
}

// Null for an unknown label, for a row without a tick and for a row that this kind of dialog does
// not build.
QAbstractButton *PaymentDetailsDialog::tickBox(const QString &rowLabel) const
{
    for (const Row &row : m_rows)
        if (row.label == rowLabel)
            return row.tick;
    return nullptr;
}

QString PaymentDetailsDialog::totalText() const
{
    return m_total->text();
}

QString PaymentDetailsDialog::balanceText() const
{
    return m_balance->text();
}

QString PaymentDetailsDialog::netBalanceText() const
{
    return m_netBalance->text();
}

QString PaymentDetailsDialog::creditFieldMessage() const
{
    // Returns have no credit row, so there is nothing to warn about.
    if (m_isReturn)
        return {};
    // With a total of 500 and cash of 300, the room is 200 and a credit of 250 brings up the
    // message. The test for a positive credit matters when the other amounts exceed the total:
    // cash of 600 leaves a room of -100, which even an empty credit field would exceed.
    const qint64 credit = whole(m_tab->creditAmountController);
    return credit > 0 && credit > creditRoom(*m_tab) ? QStringLiteral("Cannot exceed remaining balance") : QString();
}

bool PaymentDetailsDialog::isVoucherBusyShown() const
{
    // The spinner is not set in a return, which then reports false. Testing one is enough because
    // both follow the same flag.
    return m_checkSpinner && m_checkSpinner->isVisibleTo(const_cast<PaymentDetailsDialog *>(this));
}

bool PaymentDetailsDialog::isDebouncePending() const
{
    return m_amountDebounce->isActive();
}

bool PaymentDetailsDialog::isCreditCheckPending() const
{
    return m_creditCheck->isActive();
}

// What the other payments leave for credit. The credit amount itself is left out, since it is what
// gets compared with the result. The result is negative when the others exceed the total.
qint64 PaymentDetailsDialog::creditRoom(const SalesTabModel &tab)
{
    Money others;
    for (const QString *text : {&tab.upiAmountController, &tab.cashAmountController, &tab.cardAmountController,
                                &tab.advancesAmountController, &tab.voucherAmountController,
                                &tab.hvVoucherAmountController})
        others += Money::read(*text);
    // The payments are summed exactly and rounded once, so fractions are not rounded away one by
    // one.
    return tab.totalAmountNet.roundedRupees() - others.roundedRupees();
}

// Overwrites the advances amount with as much of the customer's balance as the bill can use. With
// a net of 500, a balance of 800 gives 500, one of 200 gives 200 and a negative one gives 0.
void PaymentDetailsDialog::presetAdvances(SalesTabModel &tab)
{
    const qint64 net = tab.totalAmountNet.roundedRupees();
    // The positive total also keeps the bounds in order, as qBound needs its minimum not to exceed
    // its maximum. A return has no use for advances and gets "0".
    if (tab.totalAmountNet > Money()) {
        const qint64 advances = qBound<qint64>(0, tab.selectedCustomer.advanceBalance, net);
        tab.advancesAmountController = QString::number(advances);
    } else {
        tab.advancesAmountController = QStringLiteral("0");
    }
}

QCoro::Task<std::optional<int>> PaymentDetailsDialog::show(QWidget *context, double screenHeight, double screenWidth,
                                                           std::shared_ptr<SalesTabModel> tab, bool isReturn,
                                                           bool dismissOnOutsideClick)
{
    // Guarded because the dialog may be destroyed during the wait; deleteLater then runs only if
    // it still exists.
    QPointer<PaymentDetailsDialog> dialog(new PaymentDetailsDialog(screenHeight, screenWidth, tab, isReturn, context));
    dialog->setDismissOnOutsideClick(dismissOnOutsideClick);
    const std::optional<int> code = co_await awaitDialog(dialog.data());
    if (dialog)
        dialog->deleteLater();
    co_return code;
}

// Prepares the tab and opens the dialog in the mode its total calls for. An empty result can also
// mean that no dialog was opened.
QCoro::Task<std::optional<int>> PaymentDetailsDialog::openForTab(QWidget *context, double screenHeight,
                                                                 double screenWidth, std::shared_ptr<SalesTabModel> tab)
{
    if (!tab)
        co_return std::nullopt;
    // The rounded amount is tested, so a small fraction that rounds to 0 rupees opens nothing
    // either.
    if (tab->totalAmountNet.roundedRupees() == 0) {
        Logger::writeLog(QStringLiteral("The amount is zero so there is no need to open payment popup"));
        co_return std::nullopt;
    }
    // Advances are set first so that the balance calculation takes them into account. Both must
    // precede show, whose constructor already displays the results.
    presetAdvances(*tab);
    MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*tab);
    // A negative total opens the dialog as a return.
    co_return co_await show(context, screenHeight, screenWidth, tab, tab->totalAmountNet < Money());
}
