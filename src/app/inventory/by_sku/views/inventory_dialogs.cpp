/*
 * Builds the pop-ups of the edit-by-SKU screen and the strip of totals above its grid. The dialogs
 * make their body and buttons in a lambda that runs before the base class is constructed, give the
 * widgets object names, and find them again by those names in the constructor body. The static
 * open() methods put a dialog on the heap and hand it to runDialog, which awaits it and then
 * releases it. Where a controller is needed it is kept in a QPointer and tested before use, since
 * it can be destroyed while a dialog is up or a task is suspended. The totals have no such life
 * cycle: they are read afresh from the controller on its change signal.
 */
#include "inventory/by_sku/views/inventory_dialogs.h"

#include "core/calculations/number_text.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "inventory/by_sku/controllers/inventory_controller.h"
#include "inventory/services/inventory_services.h"
#include "widgets/focus_helper.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace InventoryBySku {

namespace {

const QString kDeleteMessage = QStringLiteral("Are you sure that you want to delete the selected items?");

// The content builder returns the one widget made beforehand, not a new one per call, so a set of
// parameters serves a single popup.
CommonPopupDialog::Params popupParams(const QString &title, QWidget *body, QWidget *actions)
{
    CommonPopupDialog::Params params;
    params.title = title;
    params.contentBuilder = [body] { return body; };
    // Closing by the popup's own control counts as a rejection, the same result as "No", so
    // nothing is deleted or changed by it.
    params.onClose = [](CommonPopupDialog &popup) { popup.reject(); };
    params.maxWidth = 420;
    params.widthFactor = 0.5;
    params.showActions = true;
    params.actions = actions;
    return params;
}

// The row becomes the buttons' parent and so destroys them with itself. The stretch added before
// them pushes them to the right, in the order of the list.
QWidget *buttonRow(const QList<QPushButton *> &buttons)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 12, 12);
    layout->addStretch();
    for (QPushButton *button : buttons) {
        button->setParent(row);
        button->setMinimumWidth(80);
        layout->addWidget(button);
    }
    return row;
}

// The name is what the dialog constructors later pass to findChild; a name that differs there
// gives a null button.
QPushButton *button(const QString &text, const QString &name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    // The frame shows where the keys are.
    b->setStyleSheet(QStringLiteral("QPushButton { outline: none; padding: 4px 12px; border: 1px solid #9E9E9E;"
                                    " border-radius: 4px; background: white; }"
                                    " QPushButton:focus { border: 2px solid %1; }")
                         .arg(QColor(AppColors::focus).name()));
    return b;
}

// Tab and Shift+Tab go round the dialog's own controls: the popup's card and close icon
// are stops a clerk cannot see. False when the focus is on none of them.
bool cycleFocus(const QList<QWidget *> &stops, bool next)
{
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    if (at < 0)
        return false;
    // Adding n - 1 steps back without going below zero before the remainder is taken. With {Yes,
    // No}, Shift+Tab on Yes gives (0 + 1) % 2 = 1, which is No, and Tab on No gives (1 + 1) % 2 =
    // 0, which is Yes.
    const qsizetype n = stops.size();
    stops.at((at + (next ? 1 : n - 1)) % n)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Word wrap lets a long message grow downwards instead of widening the popup.
QWidget *messageBody(QLabel *label)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    label->setParent(body);
    label->setWordWrap(true);
    layout->addWidget(label);
    return body;
}

// The dialog awaited, then released; what happens on its buttons is its own.
template <class Dialog>
QCoro::Task<void> runDialog(Dialog *dialog)
{
    // The dialog may be destroyed while it is awaited, which sets the guard to null. deleteLater
    // waits for the event loop, as the coroutine may be resumed from inside one of the dialog's
    // own signals.
    const QPointer<Dialog> guard(dialog);
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}

} // namespace

// A width of 1600 gives 14.4; 1000 would give 9 and is raised to 12; from 2000 on the result stays
// at 18.
double getScaledFontSize(double width)
{
    return std::clamp(width * 0.009, 12.0, 18.0);
}

// ---- delete ----

DeleteConfirmationDialog::DeleteConfirmationDialog(InventoryController *controller, QWidget *context)
    : CommonPopupDialog(context, [&] {
          auto *no = button(QStringLiteral("No"), QStringLiteral("noButton"));
          auto *yes = button(QStringLiteral("Yes"), QStringLiteral("yesButton"));
          auto *label = new QLabel(kDeleteMessage);
          label->setObjectName(QStringLiteral("deleteMessage"));
          return popupParams(QStringLiteral("Confirmation"), messageBody(label), buttonRow({no, yes}));
      }()),
      m_controller(controller)
{
    // The members could not be set while the base's arguments were being built, so the buttons are
    // fetched now. This needs the popup to have taken the content and the actions into its widget
    // tree by the end of its constructor.
    m_no = findChild<QPushButton *>(QStringLiteral("noButton"));
    m_yes = findChild<QPushButton *>(QStringLiteral("yesButton"));
    // Enter confirms, Escape (the popup's own) cancels; Tab reaches "No".
    m_yes->setDefault(true);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_yes, &QPushButton::clicked, this, [this] {
        // Copied before accept(), so that nothing is read from the dialog once it has been told to
        // close.
        const QPointer<InventoryController> controller = m_controller;
        accept();
        // The pointer goes in as a parameter, not as a capture: a coroutine keeps its parameters
        // in its own frame, while the captures would go with the temporary lambda. The deletion is
        // a task of its own; runDialog waits for the dialog alone.
        if (controller)
            fireAndForget([](QPointer<InventoryController> c) -> QCoro::Task<void> {
                if (c)
                    co_await c->deleteSelectedItems();
            }(controller),
                          QStringLiteral("deleting the ticked batches"));
    });
}

void DeleteConfirmationDialog::showEvent(QShowEvent *event)
{
    CommonPopupDialog::showEvent(event);
    // After the card's own request, which the popup queues as it shows.
    FocusHelper::requestFocusSafely(m_yes);
}

bool DeleteConfirmationDialog::focusNextPrevChild(bool next)
{
    // True tells Qt that the move is done. With the focus on neither button, the popup's own order
    // applies.
    return cycleFocus({m_yes, m_no}, next) || CommonPopupDialog::focusNextPrevChild(next);
}

QString DeleteConfirmationDialog::message() const
{
    return kDeleteMessage;
}

QCoro::Task<void> DeleteConfirmationDialog::open(QWidget *context, InventoryController *controller)
{
    return runDialog(new DeleteConfirmationDialog(controller, context));
}

// ---- status ----

const QStringList &MultipleEditStatusDialog::statusCodes()
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held.
    static const QStringList codes{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("4")};
    return codes;
}

MultipleEditStatusDialog::MultipleEditStatusDialog(InventoryController *controller, QWidget *context)
    : CommonPopupDialog(context, [&] {
          auto *body = new QWidget;
          auto *layout = new QVBoxLayout(body);
          layout->setContentsMargins(16, 12, 16, 12);
          // The count is taken once, as the dialog is built, and does not follow later ticks;
          // without a controller it reads 0.
          auto *count = new QLabel(QStringLiteral("Selected ") +
                                   QString::number(controller ? controller->selectedCount() : 0) +
                                   QStringLiteral(" items"));
          count->setObjectName(QStringLiteral("selectedCount"));
          layout->addWidget(count);
          // Left empty for now: the choice needs a callback into this dialog, which does not exist
          // until the base is constructed. The constructor body fills it.
          auto *holder = new QWidget;
          holder->setObjectName(QStringLiteral("statusHolder"));
          new QVBoxLayout(holder);
          holder->layout()->setContentsMargins(0, 0, 0, 0);
          layout->addWidget(holder);
          return popupParams(QStringLiteral("Change Status"), body,
                             buttonRow({button(QStringLiteral("Confirm"), QStringLiteral("confirmButton"))}));
      }()),
      m_controller(controller)
{
    m_count = findChild<QLabel *>(QStringLiteral("selectedCount"));
    m_confirm = findChild<QPushButton *>(QStringLiteral("confirmButton"));
    auto *holder = findChild<QWidget *>(QStringLiteral("statusHolder"));
    const QPointer<MultipleEditStatusDialog> self(this);
    // The choice starts from m_code, whose initial value "1" is already set here. A pick that
    // arrives after the dialog is gone is dropped by the guard.
    m_choice = InventoryServices::buildCustomDropdown(
        statusCodes(),
        [self](const QString &code) {
            if (self)
                self->m_code = code;
        },
        m_code, holder);
    holder->layout()->addWidget(m_choice);
    // The arrows pick a status in the closed choice, which leaves Enter to Confirm.
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this,
            [this] { fireAndForget(confirm(), QStringLiteral("changing the status of the ticked batches")); });
}

void MultipleEditStatusDialog::showEvent(QShowEvent *event)
{
    CommonPopupDialog::showEvent(event);
    // The choice first, after the card's own request.
    if (auto *choice = m_choice->findChild<QComboBox *>())
        FocusHelper::requestFocusSafely(choice);
}

bool MultipleEditStatusDialog::focusNextPrevChild(bool next)
{
    // The choice is a plain widget with the box somewhere inside it. If no box is found, the
    // popup's own order of focus is used.
    QWidget *choice = m_choice->findChild<QComboBox *>();
    return (choice && cycleFocus({choice, m_confirm}, next)) || CommonPopupDialog::focusNextPrevChild(next);
}

QCoro::Task<void> MultipleEditStatusDialog::confirm()
{
    // After the co_await the dialog may be gone, so what the call needs is copied first and the
    // members are left alone until the guard has been tested.
    const QPointer<MultipleEditStatusDialog> self(this);
    const QPointer<InventoryController> controller = m_controller;
    const QString code = m_code;
    // Blocks a second click from sending the change twice. It is not enabled again, because the
    // dialog closes when the call returns.
    m_confirm->setEnabled(false);
    if (controller)
        co_await controller->updateMultipleInventoryStatus(code);
    if (self)
        self->accept();
}

QCoro::Task<void> MultipleEditStatusDialog::open(QWidget *context, InventoryController *controller)
{
    return runDialog(new MultipleEditStatusDialog(controller, context));
}

// ---- validation errors ----

ValidationErrorsDialog::ValidationErrorsDialog(QStringList errors, QWidget *context)
    : CommonPopupDialog(context, [&] {
          auto *label = new QLabel(errors.join(QLatin1Char('\n')));
          label->setObjectName(QStringLiteral("validationErrors"));
          // Keeps characters such as < and & in a message as they are, where the label could
          // otherwise take them for markup.
          label->setTextFormat(Qt::PlainText);
          return popupParams(QStringLiteral("Validation Errors"), messageBody(label),
                             buttonRow({button(QStringLiteral("OK"), QStringLiteral("okButton"))}));
      }())
{
    m_text = findChild<QLabel *>(QStringLiteral("validationErrors"));
    m_ok = findChild<QPushButton *>(QStringLiteral("okButton"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<void> ValidationErrorsDialog::open(QWidget *context, QStringList errors)
{
    return runDialog(new ValidationErrorsDialog(std::move(errors), context));
}

// ---- summary header ----

InventorySummaryHeader::InventorySummaryHeader(InventoryController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("inventorySummaryHeader"));
    // A child widget does not paint its palette's window colour unless this is set.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xE0, 0xF7, 0xFA));
    setPalette(p);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    auto *columns = new QHBoxLayout;
    outer->addLayout(columns);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(Responsive::f(5));
    // The position in the two lists is the link to follow(): 0 is the stock, 1 the cost, 2 the
    // revenue. Equal stretch keeps the columns the same width.
    for (int i = 0; i < 3; ++i) {
        auto *column = new QVBoxLayout;
        auto *value = new QLabel(this);
        auto *label = new QLabel(this);
        value->setFont(bold);
        label->setFont(bold);
        label->setStyleSheet(QStringLiteral("color: grey"));
        value->setAlignment(Qt::AlignCenter);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(value);
        column->addWidget(label);
        columns->addLayout(column, 1);
        m_values << value;
        m_labels << label;
    }
    m_note = new QLabel(QStringLiteral("* Placeholder text indicating negative inventory"), this);
    m_note->setObjectName(QStringLiteral("negativeNote"));
    m_note->setStyleSheet(QStringLiteral("color: grey"));
    outer->addWidget(m_note);
    if (m_controller)
        connect(m_controller, &ChangeNotifier::changed, this, &InventorySummaryHeader::follow);
    // The signal comes only with a change, so the first texts are set by hand.
    follow();
}

// The two stored texts are joined as they are: "12" and "4" give "12 | 4".
QString InventorySummaryHeader::totalInHandText() const
{
    if (!m_controller)
        return {};
    const InventoryItem &item = m_controller->inventoryItems();
    return item.totalQuantity + QStringLiteral(" | ") + item.totalTablets;
}

// Without a controller the text is empty, so that no amount is shown as if it were known.
QString InventorySummaryHeader::valueAtCostText() const
{
    return m_controller ? QStringLiteral("Rs. ") + m_controller->totalValueAtCost().toText(2) : QString();
}

QString InventorySummaryHeader::potentialRevenueText() const
{
    return m_controller ? QStringLiteral("Rs. ") + m_controller->totalPotentialRevenue().toText(2) : QString();
}

QStringList InventorySummaryHeader::labels() const
{
    QStringList texts;
    for (const QLabel *label : m_labels)
        texts << label->text();
    return texts;
}

bool InventorySummaryHeader::showsNegativeNote() const
{
    // isVisible() would also be false while the parent window is not shown; isHidden() tells what
    // follow() decided.
    return !m_note->isHidden();
}

void InventorySummaryHeader::follow()
{
    // A total that is no whole number (a decimal, a stray text) is not taken as negative.
    const bool negative =
        m_controller && NumberText::toWhole(m_controller->inventoryItems().totalQuantity.trimmed()).value_or(0) < 0;
    // Only the total quantity is tested, yet the star goes on the three labels alike: " -3 " is
    // trimmed, read as -3 and marks them, while "0" does not.
    const QString mark = negative ? QStringLiteral("*") : QString();
    m_values[0]->setText(totalInHandText());
    m_values[1]->setText(valueAtCostText());
    m_values[2]->setText(potentialRevenueText());
    m_labels[0]->setText(QStringLiteral("Total in Hand") + mark);
    m_labels[1]->setText(QStringLiteral("Value at Cost") + mark);
    m_labels[2]->setText(QStringLiteral("Potential Revenue") + mark);
    m_note->setHidden(!negative);
}

} // namespace InventoryBySku
