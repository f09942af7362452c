/*
 * Lets the user enter a payment for one invoice: amount, modes and date. The widgets hold no rules
 * of their own: edits go into InvoicePaymentState, and refresh() then copies its texts, error and
 * enabled state back to the controls. Modes come from a menu built anew at each opening, the date
 * from an awaited picker. pressEnter() asks the state for a verdict and accepts the dialog on Pay;
 * sending the payment is left to whoever opened the popup.
 */
#include "supplier/views/invoice_payment_popup.h"

#include "core/calculations/date_selection.h"
#include "core/calculations/number_text.h"
#include "core/utils/fire_and_forget.h"
#include "supplier/models/supplier_model.h"
#include "supplier/views/invoice_payment_state.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/enter_press.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/styles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// An absent or null member becomes an empty text, so the headline shows a gap in its place.
QString recordText(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? QString() : NumberText::textOf(value);
}

} // namespace

// The state is held by reference and must outlive the popup; the records and the return list are
// the popup's own copies. Signals are connected after the fields are filled, and the closing
// refresh() brings the controls in line with the state, including ticks kept from an earlier
// popup.
InvoicePaymentPopup::InvoicePaymentPopup(QWidget *context, InvoicePaymentState &state, QJsonObject record,
                                         QJsonObject shownRecord, QJsonArray returnList)
    : OverlayDialog(context), m_state(state), m_record(std::move(record)), m_shownRecord(std::move(shownRecord)),
      m_returnList(std::move(returnList))
{
    setObjectName(QStringLiteral("invoicePaymentPopup"));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("invoicePaymentCard"));
    card->setStyleSheet(QStringLiteral("#invoicePaymentCard { background: white; border-radius: 8px; }"));
    auto *column = new QVBoxLayout(card);

    auto *top = new QHBoxLayout;
    m_headline = new QLabel(card);
    m_headline->setTextFormat(Qt::RichText);
    // The label renders HTML, so the record's texts are escaped; a "<" in an invoice number would
    // otherwise be read as a tag. Passing both texts to one arg() call also keeps a "%2" inside
    // the first from being replaced.
    m_headline->setText(QStringLiteral("Invoice No <b>%1</b> &nbsp; Dated <b>%2</b>")
                            .arg(recordText(m_record, "invoiceNo").toHtmlEscaped(),
                                 recordText(m_record, "invoiceDate").toHtmlEscaped()));
    top->addWidget(m_headline, 1);
    m_close = new QPushButton(card);
    m_close->setObjectName(QStringLiteral("closePaymentPopup"));
    m_close->setIcon(AppIcons::icon(AppIcons::Kind::Close));
    m_close->setFlat(true);
    m_close->setAutoDefault(false);
    // Keeps the close button out of the tab chain and leaves the focus in the field when it is
    // clicked.
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setToolTip(QStringLiteral("Close"));
    top->addWidget(m_close);
    column->addLayout(top);

    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Amount paid"), card));
    m_amount = new QLineEdit(card);
    m_amount->setObjectName(QStringLiteral("paymentAmount"));
    // Accepts digits with at most one decimal point. The empty text and a lone "." match too, so
    // the validator alone does not prove that there is an amount; enterEnabled() decides that.
    m_amount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d*$")), m_amount));
    m_amount->setText(m_state.amountText());
    line->addWidget(m_amount);
    line->addWidget(new QLabel(QStringLiteral("via"), card));
    m_modes = new QPushButton(card);
    m_modes->setObjectName(QStringLiteral("paymentModes"));
    m_modes->setAutoDefault(false);
    line->addWidget(m_modes);
    line->addWidget(new QLabel(QStringLiteral("on"), card));
    m_date = new QPushButton(card);
    m_date->setObjectName(QStringLiteral("paymentDate"));
    m_date->setAutoDefault(false);
    m_date->setIcon(AppIcons::icon(AppIcons::Kind::Calendar, QColor(AppColors::darkGreen)));
    // Places the calendar icon to the right of the date text.
    m_date->setLayoutDirection(Qt::RightToLeft);
    line->addWidget(m_date);
    m_enter = new QPushButton(QStringLiteral("Enter"), card);
    m_enter->setObjectName(QStringLiteral("paymentEnter"));
    m_enter->setAutoDefault(false);
    line->addWidget(m_enter);
    column->addLayout(line);

    m_error = new QLabel(card);
    m_error->setObjectName(QStringLiteral("paymentError"));
    m_error->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    column->addWidget(m_error);
    setCard(card);

    setTabOrder(m_amount, m_modes);
    setTabOrder(m_modes, m_date);
    setTabOrder(m_date, m_enter);
    // The filter sees keys before these controls do, which lets eventFilter() give Escape and
    // Enter their meaning here.
    for (QWidget *widget : {static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_modes),
                            static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_enter)})
        widget->installEventFilter(this);

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited reports the user's edits but not setText(), so the setText() in refresh() does
    // not come back through this handler.
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state.setAmountText(text);
        refresh();
    });
    connect(m_modes, &QPushButton::clicked, this, &InvoicePaymentPopup::openModesMenu);
    connect(m_date, &QPushButton::clicked, this,
            [this] { fireAndForget(selectPaymentDate(), QStringLiteral("supplier payment date")); });
    connect(m_enter, &QPushButton::clicked, this, &InvoicePaymentPopup::pressEnter);
    refresh();
    m_amount->setFocus(Qt::OtherFocusReason);
}

QString InvoicePaymentPopup::headline() const
{
    return m_headline->text();
}

void InvoicePaymentPopup::refresh()
{
    // Written only when it differs, since setText() would move the cursor to the end while the
    // user types in the middle. The two differ after toggle() has cleared the amount.
    if (m_amount->text() != m_state.amountText())
        m_amount->setText(m_state.amountText());
    m_modes->setText(m_state.modesText());
    m_date->setText(m_state.paymentDateText());
    const std::optional<QString> error = m_state.paymentError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_enter->setEnabled(m_state.enterEnabled());
}

void InvoicePaymentPopup::openModesMenu()
{
    // popup() below returns at once, so a second call can arrive while a menu is still open;
    // m_menu is non-null for that time.
    if (m_menu)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("paymentModesMenu"));
    menu->setMaximumSize(300, 360);
    menu->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
    // Ticks and disabled entries are computed once, at opening. That is enough because a tick
    // closes the menu and the next opening builds a new one.
    for (const QString &entry : SupplierModel::session().paymentModes) {
        QAction *action = menu->addAction(entry);
        action->setCheckable(true);
        action->setChecked(m_state.isTicked(entry));
        action->setEnabled(!m_state.isDisabled(entry));
        // A tick closes the menu, as QMenu does on every trigger.
        connect(action, &QAction::triggered, this, [this, entry] { toggleMode(entry); });
    }
    m_menu = menu;
    // Hiding happens inside the menu's own event handling, and an action it owns may still have to
    // emit triggered. deleteLater() therefore puts the deletion off until control is back in the
    // event loop. The comparison keeps a late signal from clearing the pointer to a newer menu.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        if (m_menu == menu)
            m_menu = nullptr;
        menu->deleteLater();
    });
    menu->popup(m_modes->mapToGlobal(QPoint(0, m_modes->height())));
}

void InvoicePaymentPopup::toggleMode(const QString &entry)
{
    // Matters when this is called directly with the menu open: its ticks would be out of date
    // after the toggle. Closing also resets m_menu through aboutToHide.
    if (m_menu)
        m_menu->close();
    m_state.toggle(entry, m_returnList, m_record, m_shownRecord);
    refresh();
}

void InvoicePaymentPopup::pressEnter()
{
    // Enter in the amount field arrives here without passing the button, so its disabled state
    // does not protect this path.
    if (!m_state.enterEnabled())
        return;
    const InvoicePaymentState::Enter outcome = m_state.enter(m_record);
    // enter() may just have set the pending-amount error; this shows it and switches the button
    // off. Refused and Nothing both leave the popup open.
    refresh();
    if (outcome == InvoicePaymentState::Enter::Pay)
        accept();
}

QCoro::Task<void> InvoicePaymentPopup::selectPaymentDate()
{
    // The popup can be closed and destroyed while the picker is awaited, so members are touched
    // through self and only after the check. A cancelled picker leaves the date as it was.
    const QPointer<InvoicePaymentPopup> self(this);
    const std::optional<QString> picked =
        co_await getSelectedDate(this, DateSelection::defaultFinalDate(), QDate(2022, 1, 1), m_date);
    if (!self || !picked)
        co_return;
    const QDate day = QDate::fromString(*picked, QStringLiteral("d-M-yyyy"));
    if (!day.isValid())
        co_return;
    // The picker's "5-3-2025" becomes "05-Mar-25", the form open() also uses. The C locale keeps
    // the month names English whatever the system language.
    self->m_state.setPaymentDateText(QLocale::c().toString(day, QStringLiteral("dd-MMM-yy")));
    self->refresh();
}

// Returning true ends the key here; everything not handled goes on to OverlayDialog.
bool InvoicePaymentPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Escape leaves from any control, before a listener around the window sees it.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            reject();
            return true;
        }
        // Enter in the amount pays, as "Enter" does; on a button it presses it.
        if (watched == m_amount && enter && key->modifiers() == Qt::NoModifier) {
            pressEnter();
            return true;
        }
        // The cast gives null for the amount field, so this step concerns the mode, date and
        // "Enter" buttons.
        if (auto *button = qobject_cast<QPushButton *>(watched))
            if (clickOnPlainEnter(button, key))
                return true;
    }
    return OverlayDialog::eventFilter(watched, event);
}
