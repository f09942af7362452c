/*
 * Runs a supplier's settlement: a table of invoices, an amount, payment modes and a date, sent as
 * one payment. Input goes to the shared SupplierSettlementController or to SupplierModel's
 * session, and refresh() copies both back into the widgets when the controller reports a change.
 * openSupplierSettlement() stores the supplier in the session before it builds the dialog, because
 * the constructor takes the title from there. The coroutines hold QPointers across their waits,
 * since a dialog can be destroyed meanwhile.
 */
#include "supplier/views/supplier_settlement_dialog.h"

#include "core/calculations/date_selection.h"
#include "core/logging/logger.h"
#include "core/state/shared_states.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "supplier/controllers/supplier_settlement_controller.h"
#include "supplier/models/supplier_model.h"
#include "widgets/dates/date_picker_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Selection = SettlementInvoiceRow::Selection;

// The order counts: headers() lists its titles in the same order, and data() right-aligns
// everything from InvAmount on. ColumnCount must stay last, as it serves as the number of columns,
// 7.
enum Column { Tick, Date, Number, Status, InvAmount, Due, Paying, ColumnCount };

QDate firstPaymentDate()
{
    return QDate(2022, 1, 1);
}

} // namespace

// --- the invoice lines ---------------------------------------------------------------------

SettlementInvoicesModel::SettlementInvoicesModel(SupplierSettlementController *controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
    m_rows = m_controller ? int(m_controller->model().invoiceRows.size()) : 0;
}

const QStringList &SettlementInvoicesModel::headers()
{
    static const QStringList names{QString(),
                                   QStringLiteral("Invoice Date"),
                                   QStringLiteral("Invoice No."),
                                   QStringLiteral("Invoice Status"),
                                   QStringLiteral("Inv. Amount"),
                                   QStringLiteral("Amount Due"),
                                   QStringLiteral("Amount Paid")};
    return names;
}

int SettlementInvoicesModel::rowCount(const QModelIndex &parent) const
{
    // Answers the count last announced to the view, not the controller's live one. A view must see
    // the count change between the begin and end calls of a reset, which refresh() makes.
    return parent.isValid() ? 0 : m_rows;
}

int SettlementInvoicesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SettlementInvoicesModel::data(const QModelIndex &index, int role) const
{
    // The live list can be shorter than m_rows until the next refresh(), so the row is checked
    // against the list itself.
    if (!m_controller || !index.isValid() || index.row() >= m_controller->model().invoiceRows.size())
        return {};
    const SettlementInvoiceRow &row = m_controller->model().invoiceRows.at(index.row());
    if (index.column() == Tick && role == Qt::CheckStateRole) {
        switch (row.isSelected) {
        case Selection::Full: return Qt::Checked;
        case Selection::Partial: return Qt::PartiallyChecked;
        case Selection::Out: return Qt::Unchecked;
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() >= InvAmount)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Date: return row.date;
    case Number: return row.invoiceNo.toVariant().toString();
    case Status: return row.paymentStatus;
    case InvAmount: return row.invAmt.toText(2);
    case Due: return row.amtDue.toText(2);
    case Paying: return row.amountPaying.toText(2);
    // The tick column has no text, just its check state.
    default: return {};
    }
}

QVariant SettlementInvoicesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return headers().at(section);
    return {};
}

Qt::ItemFlags SettlementInvoicesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // This flag lets the view's delegate pass a click on the box to setData(); without it the tick
    // would be drawn but not react.
    if (index.column() == Tick)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool SettlementInvoicesModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    // The box's own next state is ignored: a chosen line leaves, an empty one joins in full.
    if (!m_controller || role != Qt::CheckStateRole || index.column() != Tick)
        return false;
    // No dataChanged is emitted here. The cells are read again by refresh(), which the dialog runs
    // on the controller's change signal.
    m_controller->toggleInvoiceSelection(index.row());
    return true;
}

void SettlementInvoicesModel::refresh()
{
    const int rows = m_controller ? int(m_controller->model().invoiceRows.size()) : 0;
    // A new count needs a full reset, which drops the view's current line. With the same count the
    // cells are just read again, so the keyboard keeps its place after a tick: 5 lines that stay 5
    // announce cells (0, 0) to (4, 6), while 5 lines that become 3 reset the model. No lines
    // before and after means nothing to announce.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (rows > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
    }
}

// --- the settlement dialog ------------------------------------------------------------------

SupplierSettlementDialog::SupplierSettlementDialog(QWidget *context, bool fromSupplierView)
    : CommonPopupDialog(context,
                        Params{nullptr, titleFor(SupplierModel::session().supplierName),
                               [](CommonPopupDialog &popup) {
                                   // The base class is still being built when this action is
                                   // handed over, so it takes the popup as an argument and casts
                                   // it when called. While a payment is under way it does nothing.
                                   auto &self = static_cast<SupplierSettlementDialog &>(popup);
                                   if (!self.m_busy)
                                       self.reject();
                               },
                               900, 0.85, false, nullptr, QColor(AppColors::teal), Qt::white}),
      m_controller(SharedStates::get<SupplierSettlementController>()), m_fromSupplierView(fromSupplierView)
{
    setObjectName(QStringLiteral("SupplierSettlementDialog"));
    // A tap outside closes it, unless a payment is under way.
    setDismissOnOutsideClick(true);
    // Comes before the model and the first refresh(), so that both read the state of the new
    // settlement.
    m_controller->beginSettlement();
    // Must exist before buildContent(), which hands it to the table.
    m_rows = new SettlementInvoicesModel(m_controller, this);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildContent());
    // Connected once the widgets exist, since refresh() uses them without null checks.
    connect(m_controller, &ChangeNotifier::changed, this, &SupplierSettlementDialog::refresh);
    // No evaluation of a typed amount outlives the dialog.
    connect(this, &QDialog::finished, m_controller, &SupplierSettlementController::cancelPendingEvaluation);
    refresh();
}

void SupplierSettlementDialog::showEvent(QShowEvent *event)
{
    CommonPopupDialog::showEvent(event);
    // The keys start on the first invoice line, Space ticking it.
    QTimer::singleShot(0, this, [self = QPointer<SupplierSettlementDialog>(this)] {
        // The zero timer fires in a later pass of the event loop, when the dialog may be hidden
        // again.
        if (!self || !self->isVisible())
            return;
        // A line that is already current is kept, and an empty table gets no current line.
        if (self->m_rows->rowCount() > 0 && !self->m_table->currentIndex().isValid())
            self->m_table->setCurrentIndex(self->m_rows->index(0, Tick));
        self->m_table->setFocus();
    });
}

SupplierSettlementDialog::~SupplierSettlementDialog()
{
    // Deleting a dialog does not by itself emit finished, so the cancelling is repeated here. The
    // pointer is null if the controller was destroyed first.
    if (m_controller)
        m_controller->cancelPendingEvaluation();
}

QString SupplierSettlementDialog::titleFor(const QString &supplierName)
{
    return supplierName.isEmpty() ? QStringLiteral("Supplier Settlement") : supplierName + QStringLiteral(" - Settlement");
}

QWidget *SupplierSettlementDialog::buildContent()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);

    m_selectAll = new QCheckBox(QStringLiteral("Select all"));
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    // clicked is emitted for the user's action and not for setChecked(), so refresh() can set the
    // box without starting another selection.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool ticked) {
        if (!m_controller)
            return;
        // The wanted state is stored first, as allInvoiceSelection() is given no argument to carry
        // it.
        m_controller->setSelectAll(ticked);
        m_controller->allInvoiceSelection();
    });
    layout->addWidget(m_selectAll);

    m_table = new QTableView;
    m_table->setModel(m_rows);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keeps cell editors from opening. Ticking goes through the delegate and still works.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the lines for the amount: arrows move between them.
    m_table->setTabKeyNavigation(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(Tick, QHeaderView::ResizeToContents);
    m_table->setMinimumHeight(220);
    // The filter sees a key before the table does, which lets eventFilter() take Space and Enter
    // for ticking.
    m_table->installEventFilter(this);
    layout->addWidget(m_table);

    auto *inputs = new QHBoxLayout;
    inputs->addWidget(new QLabel(QStringLiteral("Amount paid")));
    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("amountPaid"));
    // Digits with at most one point: 12, 12.5, .5 and empty text pass, while a minus sign or a
    // second point is refused.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d*$")), m_amount));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited, unlike textChanged, is not emitted by setText(), so an amount written by
    // refresh() does not come back here as if it had been typed.
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Stored before refresh() runs, because refresh() compares the field with this text and
        // would otherwise put the old amount back over the typed one.
        SupplierModel::session().amountPaidController = text;
        if (m_controller) {
            m_controller->handleManualAmountEdit(text);
            refresh();
        }
    });
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { fireAndForget(submit(), QStringLiteral("a settlement")); });
    inputs->addWidget(m_amount, 2);
    inputs->addWidget(new QLabel(QStringLiteral("via")));
    m_modes = new QPushButton;
    m_modes->setObjectName(QStringLiteral("paymentModes"));
    // Push buttons in a QDialog are auto-default, so Return could press one of them while the keys
    // are elsewhere. It is turned off here and on the date and Enter buttons, leaving Return to
    // keyPressEvent().
    m_modes->setAutoDefault(false);
    connect(m_modes, &QPushButton::clicked, this,
            [this] { fireAndForget(showAdvancedPaymentModeDialog(), QStringLiteral("the payment mode picker")); });
    inputs->addWidget(m_modes, 3);
    inputs->addWidget(new QLabel(QStringLiteral("on")));
    m_date = new QPushButton;
    m_date->setObjectName(QStringLiteral("paymentDate"));
    m_date->setAutoDefault(false);
    m_date->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar")));
    connect(m_date, &QPushButton::clicked, this,
            [this] { fireAndForget(selectPaymentDate(), QStringLiteral("the payment date picker")); });
    inputs->addWidget(m_date, 2);
    m_enter = new QPushButton(QStringLiteral("Enter"));
    m_enter->setObjectName(QStringLiteral("enter"));
    m_enter->setAutoDefault(false);
    connect(m_enter, &QPushButton::clicked, this, [this] { fireAndForget(submit(), QStringLiteral("a settlement")); });
    inputs->addWidget(m_enter);
    // This gives the input widgets their parent. setTabOrder() below needs both of its widgets in
    // the same window, so it has to come later.
    layout->addLayout(inputs);

    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("settlementError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 11px;"));
    layout->addWidget(m_error);

    // Each call puts the second widget right after the first, so the pairs run in the order of the
    // finished chain.
    setTabOrder(m_selectAll, m_table);
    setTabOrder(m_table, m_amount);
    setTabOrder(m_amount, m_modes);
    setTabOrder(m_modes, m_date);
    setTabOrder(m_date, m_enter);
    return content;
}

QString SupplierSettlementDialog::modesText() const
{
    if (!m_controller || m_controller->model().selectedPaymentModes.isEmpty())
        return kNoModes;
    return m_controller->model().selectedPaymentModes.join(QStringLiteral(", "));
}

void SupplierSettlementDialog::refresh()
{
    if (!m_controller)
        return;
    const SupplierSettlementModel &model = m_controller->model();
    const SupplierModel &shared = SupplierModel::session();
    m_rows->refresh();
    m_selectAll->setChecked(model.selectAll);
    // Written just when it differs: setText() moves the cursor to the end, which would disturb
    // someone typing in the middle of the amount.
    if (m_amount->text() != shared.amountPaidController)
        m_amount->setText(shared.amountPaidController);
    m_amount->setEnabled(model.isAmountEditable && !m_busy);
    const QString modes = modesText();
    // Shortens the modes to the button's width less 16 pixels, but to no less than 80: a width of
    // 300 leaves 284, and a width of 60 would leave 44 and so uses 80. The tooltip keeps the full
    // text.
    m_modes->setText(m_modes->fontMetrics().elidedText(modes, Qt::ElideRight, qMax(80, m_modes->width() - 16)));
    m_modes->setToolTip(modes);
    m_date->setText(shared.paymentDate);
    // The amount is tested here just for being present, so "0" also passes this test. Checking the
    // inputs themselves is left to validateInputsAndSubmit().
    const bool ready = !model.isReturnInvalid && !shared.amountPaidController.isEmpty()
                       && !model.selectedPaymentModes.isEmpty() && !shared.paymentDate.isEmpty();
    // Two guards: m_busy belongs to this dialog, while paymentInProgress() belongs to the
    // controller, which is shared.
    m_enter->setEnabled(ready && !m_busy && !m_controller->paymentInProgress());
    // Without an error the label is emptied, which removes an earlier message.
    m_error->setText(model.errorMessage.value_or(QString()));
    m_selectAll->setEnabled(!m_busy);
    m_table->setEnabled(!m_busy);
    m_modes->setEnabled(!m_busy);
    m_date->setEnabled(!m_busy);
}

void SupplierSettlementDialog::setBusy(bool busy)
{
    // Set before refresh(), which reads it to lock or free the inputs.
    m_busy = busy;
    setDismissOnOutsideClick(!busy);
    refresh();
}

QCoro::Task<void> SupplierSettlementDialog::submit()
{
    // Return reaches this method without passing through the button, so the button's enabled state
    // is the test that the inputs are complete. Return in the amount field arrives through
    // returnPressed and can arrive again through keyPressEvent(); the busy flag keeps the second
    // from starting a payment while the first is under way.
    if (m_busy || !m_controller || !m_enter->isEnabled())
        co_return;
    const QPointer<SupplierSettlementDialog> self(this);
    const QPointer<SupplierSettlementController> controller(m_controller);
    // Locks the dialog before the first wait, so that no other input can change the settlement
    // being sent.
    setBusy(true);
    // The opener's page shows the outcome: this dialog may be gone when it arrives.
    QCoro::Task<SupplierSettlementController::Submission> sending =
        controller->validateInputsAndSubmit(context(), m_fromSupplierView);
    const SupplierSettlementController::Submission outcome = co_await std::move(sending);
    // No member may be touched after the wait until this check has passed.
    if (!self)
        co_return;
    setBusy(false);
    // With another outcome the dialog stays open and its inputs are free again, so the user can
    // correct them and retry.
    if (outcome == SupplierSettlementController::Submission::Sent)
        accept();
}

QCoro::Task<void> SupplierSettlementDialog::selectPaymentDate()
{
    const QPointer<SupplierSettlementDialog> self(this);
    QCoro::Task<std::optional<QString>> picking =
        getSelectedDate(this, DateSelection::defaultFinalDate(), firstPaymentDate(), m_date);
    const std::optional<QString> picked = co_await std::move(picking);
    if (!self)
        co_return;
    // The keys come back to "on", picked or cancelled.
    activateWindow();
    m_date->setFocus();
    // A cancelled picker leaves the earlier date in place.
    if (!picked)
        co_return;
    // The picker answers with the day first and no leading zeros: 5-3-2024 is read as 5 March and
    // stored below as 05-Mar-24.
    const QDate date = QDate::fromString(*picked, QStringLiteral("d-M-yyyy"));
    if (!date.isValid())
        co_return;
    // The C locale keeps the month names English whatever the system's language is.
    SupplierModel::session().paymentDate = QLocale::c().toString(date, QStringLiteral("dd-MMM-yy"));
    Logger::writeLog(QStringLiteral("Supplier payment date picked: ") + SupplierModel::session().paymentDate);
    // The date is written straight to the session and not through the controller, so the widgets
    // are refreshed by hand.
    refresh();
}

QCoro::Task<void> SupplierSettlementDialog::showAdvancedPaymentModeDialog()
{
    if (!m_controller)
        co_return;
    const QPointer<SupplierSettlementDialog> self(this);
    // Watched by a QPointer because the picker may be destroyed while it is awaited, for example
    // along with this dialog.
    const QPointer<PaymentModePickerDialog> picker(new PaymentModePickerDialog(this, m_controller));
    co_await awaitDialog(picker.data());
    if (picker)
        picker->deleteLater();
    if (!self || !m_controller)
        co_return;
    // Closed by "Done" or any other way: the ticks made are applied, so a payment never
    // names a return it does not include.
    m_controller->applyReturnDistributionOnDone();
    // The keys come back to "via" in this dialog, whichever window the picker's close left active.
    activateWindow();
    m_modes->setFocus();
}

void SupplierSettlementDialog::keyPressEvent(QKeyEvent *event)
{
    // Return presses the focused button, and click() does nothing on a disabled one. Elsewhere, as
    // on the select-all box, it submits. On the table it never submits: eventFilter() has already
    // used it to tick a line, or there is no current line and the base class gets it. While busy,
    // the key goes to the base class too.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_busy) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            return;
        }
        if (focusWidget() != m_table) {
            fireAndForget(submit(), QStringLiteral("a settlement"));
            return;
        }
    }
    CommonPopupDialog::keyPressEvent(event);
}

bool SupplierSettlementDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Space or Enter on a line ticks or unticks it.
    if (watched == m_table && event->type() == QEvent::KeyPress && m_controller && !m_busy) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
            const int row = m_table->currentIndex().row();
            m_controller->toggleInvoiceSelection(row);
            // The toggle can lead to a model reset, which drops the current line, so it is set
            // again. If that row no longer exists, index() gives an invalid index and no line is
            // current.
            m_table->setCurrentIndex(m_rows->index(row, Tick));
            // Stops the key here. The table would otherwise handle Space itself on the tick cell
            // and toggle the line a second time.
            return true;
        }
    }
    return CommonPopupDialog::eventFilter(watched, event);
}

// --- the mode picker ------------------------------------------------------------------------

PaymentModePickerDialog::PaymentModePickerDialog(QWidget *context, SupplierSettlementController *controller)
    : CommonPopupDialog(context, Params{nullptr, QStringLiteral("Select Payment Methods"),
                                        [](CommonPopupDialog &popup) { popup.accept(); }, 420, 0.5, false,
                                        nullptr, QColor(AppColors::teal), Qt::white}),
      m_controller(controller)
{
    setObjectName(QStringLiteral("PaymentModePickerDialog"));
    setDismissOnOutsideClick(true);
    auto *layout = new QVBoxLayout(body());
    layout->addWidget(buildContent());
    // Ticking one mode can change what the others allow, so each change signal updates all the
    // boxes and not just the clicked one.
    connect(m_controller, &ChangeNotifier::changed, this, &PaymentModePickerDialog::refresh);
    refresh();
}

QWidget *PaymentModePickerDialog::buildContent()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // The label is what the user reads, and modeText is the key the controller knows the mode by.
    // It is captured by value because the click comes long after this call has ended.
    const auto addBox = [&](const QString &label, const QString &modeText) {
        auto *box = new QCheckBox(label);
        connect(box, &QCheckBox::clicked, this, [this, modeText](bool ticked) {
            if (m_controller)
                m_controller->setPaymentModeTicked(modeText, ticked);
        });
        layout->addWidget(box);
        // Both lists grow together, so a box and its text share an index, which refresh() relies
        // on.
        m_boxes.append(box);
        m_texts.append(modeText);
    };
    layout->addWidget(new QLabel(QStringLiteral("<b>Payment Methods</b>")));
    for (const QString &mode : SettlementModes::regularModes())
        addBox(mode, mode);
    // Needs a live controller: it is used here without the null check that the later callbacks
    // make. The returns are read once, so the boxes stay as they are built here while the picker
    // is open.
    const QJsonArray returns = m_controller->model().supplierReturns;
    if (!returns.isEmpty()) {
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(line);
        layout->addWidget(new QLabel(QStringLiteral("<b>Settlement via Returns</b>")));
        for (const QJsonValue &value : returns) {
            const QJsonObject entry = value.toObject();
            const QString amount = QStringLiteral("₹")
                                   + Money::fromDouble(entry.value(QLatin1String("totalReturnValue")).toDouble()).toText(2);
            // Amount on the first line, date and return number on the second. The ticked state
            // hangs on returnEntryText(), so the label can change without affecting which return
            // is chosen.
            addBox(amount + QLatin1Char('\n') + entry.value(QLatin1String("returnDate")).toVariant().toString()
                       + QStringLiteral(" | Return #") + entry.value(QLatin1String("returnNo")).toVariant().toString(),
                   SettlementModes::returnEntryText(entry));
        }
    }
    m_done = new QPushButton(QStringLiteral("Done"));
    // Return presses "Done" as the dialog's default button.
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_done);
    return content;
}

void PaymentModePickerDialog::refresh()
{
    if (!m_controller)
        return;
    for (qsizetype i = 0; i < m_boxes.size(); ++i) {
        // The controller has the last word: a clicked box shows its own new state until a change
        // signal puts back what selectedPaymentModes holds.
        m_boxes.at(i)->setChecked(m_controller->model().selectedPaymentModes.contains(m_texts.at(i)));
        m_boxes.at(i)->setEnabled(!m_controller->isDisabled(m_texts.at(i)));
    }
}

QCoro::Task<bool> openSupplierSettlement(QWidget *context, QString supplierID, QString supplierName,
                                         bool fromSupplierView)
{
    SupplierModel &shared = SupplierModel::session();
    shared.supplierID = supplierID;
    shared.supplierName = supplierName;
    const QPointer<SupplierSettlementDialog> dialog(new SupplierSettlementDialog(context, fromSupplierView));
    const std::optional<int> result = co_await awaitDialog(dialog.data());
    // Deleted once the result has been taken; the pointer is null if the dialog was destroyed
    // along with its context.
    if (dialog)
        dialog->deleteLater();
    // A wait that ends without a result counts as no payment. In this dialog accept() is called by
    // submit() after the controller has answered Sent.
    co_return result && *result == QDialog::Accepted;
}
