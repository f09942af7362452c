/*
 * Collects one named extra cost in a popup and hands it to the purchase invoice. The constructor
 * builds two text fields, a pair of radio buttons and a submit button, and puts one event filter
 * on all five, so Enter and the arrow keys are steered centrally. The spreading choice reaches
 * m_cost as soon as a radio button is toggled, while the name and the amount are read when submit
 * runs. showAdditionalCostDialog owns the dialog's life: it awaits the closing, releases the
 * dialog and then returns the keyboard focus to the invoice.
 */
#include "purchase/views/additional_cost_dialog.h"

#include "core/calculations/number_text.h"
#include "core/utils/dialog_await.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_item_controller.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/focus_helper.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <chrono>

namespace {

// Digits with at most one decimal point; typed or pasted, nothing else stands.
const QRegularExpression kAmountPattern(QStringLiteral("^\\d*\\.?\\d*$"));

QLineEdit *field(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(36);
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #9E9E9E; border-radius: 4px; padding: 4px 8px; }"
                                       " QLineEdit:focus { border: 2px solid %1; }")
                            .arg(QColor(AppColors::teal).name()));
    return edit;
}

// The edit moves from the parent it was built with into the new box, which then owns both the
// title and the field.
QWidget *labelled(const QString &title, QLineEdit *edit, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(title, box));
    edit->setParent(box);
    column->addWidget(edit);
    return box;
}

// Qt reports the main key as Key_Return and the keypad one as Key_Enter, so both have to be
// tested.
bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// The lambda is called on the spot, because the base class needs its parameters before any member
// of this class exists. That is why the content builder returns a bare widget and the fields are
// added afterwards, in the constructor's body.
AdditionalCostDialog::AdditionalCostDialog(QWidget *context, PurchaseInvoiceProvider *invoice)
    : CommonPopupDialog(context,
                        [] {
                            CommonPopupDialog::Params params;
                            params.title = QStringLiteral("Additional Cost Details");
                            params.maxWidth = 600;
                            params.widthFactor = 0.9;
                            params.headerColor = QColor(AppColors::teal);
                            params.onClose = [](CommonPopupDialog &popup) { popup.reject(); };
                            params.contentBuilder = [] {
                                auto *body = new QWidget;
                                body->setObjectName(QStringLiteral("additionalCostBody"));
                                return body;
                            };
                            return params;
                        }()),
      m_invoice(invoice)
{
    setObjectName(QStringLiteral("additionalCostDialog"));
    QWidget *content = body();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(16);
    m_name = field(QStringLiteral("Cost Name"), QStringLiteral("costName"), content);
    m_amount = field(QStringLiteral("Amount"), QStringLiteral("costAmount"), content);
    // The pattern also lets an empty text, "5." and a lone "." stand, so the amount still has to
    // be parsed in submit.
    m_amount->setValidator(new QRegularExpressionValidator(kAmountPattern, m_amount));
    fields->addWidget(labelled(QStringLiteral("Cost Name"), m_name, content), 1);
    fields->addWidget(labelled(QStringLiteral("Amount"), m_amount, content), 1);
    column->addLayout(fields);

    auto *spread = new QHBoxLayout;
    spread->addWidget(new QLabel(QStringLiteral("Distribute cost by"), content));
    m_byQuantity = new QRadioButton(QStringLiteral("Quantity"), content);
    m_byQuantity->setObjectName(QStringLiteral("byQuantity"));
    m_byRupeeValue = new QRadioButton(QStringLiteral("Rupee Value"), content);
    m_byRupeeValue->setObjectName(QStringLiteral("byRupeeValue"));
    auto *group = new QButtonGroup(this);
    // The AdditionalCost constants serve as button ids, so the id that idToggled reports can be
    // stored in distributeBy without a translation.
    group->addButton(m_byQuantity, AdditionalCost::ByQuantity);
    group->addButton(m_byRupeeValue, AdditionalCost::ByRupeeValue);
    (m_cost.distributeBy == AdditionalCost::ByRupeeValue ? m_byRupeeValue : m_byQuantity)->setChecked(true);
    // Connected after the first setChecked, which only mirrors what m_cost already holds. One
    // change sends two signals, one for the button going off and one for the button coming on;
    // without the test, the button going off could also store its id.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            m_cost.distributeBy = id;
    });
    spread->addWidget(m_byQuantity);
    spread->addWidget(m_byRupeeValue);
    spread->addStretch(1);
    column->addLayout(spread);

    m_submit = new FocusableButton(600, 600, QColor(AppColors::teal), [this] { submit(); }, QStringLiteral("Submit"),
                                   false, content);
    m_submit->setObjectName(QStringLiteral("costSubmit"));
    m_submit->setFixedSize(120, 45);
    // Enter is this dialog's own: no button is the default one.
    m_submit->setAutoDefault(false);
    m_submit->setDefault(false);
    column->addWidget(m_submit, 0, Qt::AlignCenter);

    for (QWidget *stop : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_amount),
                          static_cast<QWidget *>(m_byQuantity), static_cast<QWidget *>(m_byRupeeValue),
                          static_cast<QWidget *>(m_submit)})
        stop->installEventFilter(this);
}

void AdditionalCostDialog::showEvent(QShowEvent *event)
{
    CommonPopupDialog::showEvent(event);
    // After the card's own focus request, which the popup queues as it shows.
    FocusHelper::requestFocusSafely(m_name, 100);
}

bool AdditionalCostDialog::focusNextPrevChild(bool next)
{
    // Tab goes round the dialog's own controls, the checked choice standing for both.
    QRadioButton *choice = m_byRupeeValue->isChecked() ? m_byRupeeValue : m_byQuantity;
    const QList<QWidget *> stops{m_name, m_amount, choice, m_submit};
    QWidget *focused = QApplication::focusWidget();
    // Either radio button may hold the focus, but the list has just the checked one. Without this
    // mapping indexOf would miss the other.
    if (focused == m_byQuantity || focused == m_byRupeeValue)
        focused = choice;
    const qsizetype at = stops.indexOf(focused);
    // The focus is on none of the stops, or nowhere at all, so Qt's usual order applies.
    if (at < 0)
        return CommonPopupDialog::focusNextPrevChild(next);
    const qsizetype n = stops.size();
    // Adding n - 1 steps back by one without going below zero, where % would give a negative
    // index. With four stops, Backtab from the name is (0 + 3) % 4 = 3, the submit button, and Tab
    // from there is (3 + 1) % 4 = 0, the name again.
    stops.at((at + (next ? 1 : n - 1)) % n)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Returning true swallows the key before the watched widget sees it; whatever is not handled here
// goes to the base filter.
bool AdditionalCostDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return CommonPopupDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool onChoice = watched == m_byQuantity || watched == m_byRupeeValue;
    // With two choices every arrow means "the other one", whatever its direction. setChecked fires
    // idToggled, which keeps m_cost in step.
    if (onChoice && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up
                     || key->key() == Qt::Key_Down)) {
        QRadioButton *other = watched == m_byQuantity ? m_byRupeeValue : m_byQuantity;
        other->setChecked(true);
        other->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Space counts as a press on the submit button alone; in the name field it has to remain a
    // typed character.
    const bool press = isEnter(key) || (watched == m_submit && key->key() == Qt::Key_Space);
    if (!press)
        return CommonPopupDialog::eventFilter(watched, event);
    // A held Enter would otherwise run from the name through the amount and the choice and submit
    // the dialog by itself.
    if (key->isAutoRepeat())
        return true;
    if (watched == m_name) {
        m_amount->setFocus(Qt::OtherFocusReason);
    } else if (watched == m_amount) {
        (m_byRupeeValue->isChecked() ? m_byRupeeValue : m_byQuantity)->setFocus(Qt::OtherFocusReason);
    } else if (onChoice) {
        static_cast<QRadioButton *>(watched)->setChecked(true);
        m_submit->setFocus(Qt::OtherFocusReason);
    } else if (watched == m_submit) {
        submit();
    }
    return true;
}

void AdditionalCostDialog::submit()
{
    // Stored before the checks, so cost() returns the entered texts even after a refused submit.
    m_cost.name = m_name->text();
    m_cost.amount = m_amount->text();
    const QString name = m_cost.name.trimmed();
    const QString amount = m_cost.amount.trimmed();
    const std::optional<double> value = amount.isEmpty() ? std::nullopt : NumberText::toDouble(amount);
    // Written as "not above 0" rather than "at most 0", so that a NaN is refused as well. "0"
    // parses but fails here.
    if (name.isEmpty() || !value || !(*value > 0.0)) {
        showWarningFlashBar(this, kInvalidMessage);
        return;
    }
    // The QPointer turns null if the provider is destroyed while the dialog is open.
    if (m_invoice)
        m_invoice->pushAdditionalCost(m_cost);
    accept();
}

QCoro::Task<void> showAdditionalCostDialog(QWidget *context, PurchaseInvoiceProvider *invoice)
{
    // A provider that was passed in wins over the one looked up from the context. It is held
    // weakly because it can vanish during either wait below.
    const QPointer<PurchaseInvoiceProvider> state = invoice ? invoice : PurchaseInvoiceProviders::main(context);
    if (!state || state->isViewMode())
        co_return;
    auto *dialog = new AdditionalCostDialog(context, state);
    // The dialog may be destroyed during the wait, for instance together with its parent, and must
    // not be released a second time.
    const QPointer<AdditionalCostDialog> guard(dialog);
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    if (!state)
        co_return;
    // However it closed, the keys go back to the invoice.
    if (!state->selectedSupplier().supplierID.isEmpty()) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        if (state)
            PurchaseItemController(state).focusOnFirstEmptyRow();
    } else {
        state->supplierTextFocus().requestFocus(50);
    }
}
