/*
 * Draws one day's stored purchases page by page and turns clicks and keys on them into opening,
 * deleting or paging. The panel keeps no copy of the records: buildView reads date, filter, total
 * and page from the invoice provider and hands them to the history view, whose rowsBuilder
 * callback is buildRows. Row signals carry no record; the connections capture its index in the
 * list, and the handlers check that index again. Date, filter and reload handlers load through the
 * provider, whose changed signal leads back to buildView. Coroutines hold QPointers, since the
 * panel or provider may be destroyed while they wait.
 */
#include "purchase/views/purchase_invoice_side_panel.h"

#include "core/logging/logger.h"
#include "core/session/session_providers.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/purchase_history_provider.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/models/purchase_history_record.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/history/common_history_view.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kTag = QStringLiteral("PURCHASE   | ");
const QString kShownDate = QStringLiteral("dd-MMM-yy");
const QColor kGrey(AppColors::grey);
const QColor kClicked(0xFFE0E0E0);

QLabel *label(const QString &text, const TextStyle &style, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    // Plain text shows a supplier name holding characters such as "<b>" literally; the default
    // format could render it as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(name);
    style.applyTo(l);
    return l;
}

} // namespace

// --- One row ---

PurchaseHistoryRow::PurchaseHistoryRow(const QJsonObject &record, const QString &filterMode, bool canDelete,
                                       double height, double width, QWidget *parent)
    : QFrame(parent), m_clicked(PurchaseHistoryRecord::isClicked(record))
{
    // Strong focus lets both Tab and a click focus the row; without focus keyPressEvent would get
    // no keys.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Needed for the palette's window colour from applyLook to be painted as the row's background.
    setAutoFillBackground(true);
    const TextStyle body = Styles::getBodyStyle(width, height);
    const TextStyle bold = Styles::getBodyStyle(width, height, Qt::black, true);
    const TextStyle grey = Styles::getBodyStyle(width, height, kGrey);
    auto *column = new QVBoxLayout(this);
    // Sizes scale with the width and height passed in. For 1500 by 800, padX is 6, padY is 3 (3.2
    // rounded), the spacing is 2 (1.6 rounded) and the gap is 3.
    const int padX = qRound(0.004 * width);
    const int padY = qRound(0.004 * height);
    column->setContentsMargins(padX, padY, padX, padY);
    column->setSpacing(qRound(0.002 * height));
    const int gap = qRound(0.004 * height);

    // Adds one text line: the left label takes the spare width, the right widget keeps its own
    // size. Labels join m_labels as they are laid out, which gives lineLabels() its reading order.
    // The delete button is no QLabel, so the cast leaves it out of that list.
    auto line = [&](QLabel *left, QWidget *right) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(left, 1);
        m_labels.append(left);
        if (right) {
            row->addWidget(right, 0, Qt::AlignRight);
            if (auto *rightLabel = qobject_cast<QLabel *>(right))
                m_labels.append(rightLabel);
        }
        column->addLayout(row);
    };

    m_amount = label(PurchaseHistoryRecord::amount(record).toText(2), bold, this, QStringLiteral("historyAmount"));
    line(label(PurchaseHistoryRecord::time(record), body, this, QStringLiteral("historyTime")), m_amount);
    QLabel *supplier = label(PurchaseHistoryRecord::supplierName(record), body, this, QStringLiteral("historySupplier"));
    supplier->setWordWrap(true);
    line(supplier, label(PurchaseHistoryRecord::paymentStatus(record), grey, this, QStringLiteral("historyStatus")));
    column->addSpacing(gap);
    line(label(PurchaseHistoryRecord::invoiceNo(record), body, this, QStringLiteral("historyInvoiceNo")), nullptr);
    m_otherDate = label(PurchaseHistoryRecord::otherDateLine(record, filterMode), grey, this,
                        QStringLiteral("historyOtherDate"));
    line(m_otherDate, label(PurchaseHistoryRecord::createdBy(record), grey, this, QStringLiteral("historyCreatedBy")));
    column->addSpacing(gap);
    // Without the right to delete, m_delete stays null. The items line then has no right widget,
    // and the Delete key tests the same pointer.
    if (canDelete) {
        m_delete = new QToolButton(this);
        m_delete->setObjectName(QStringLiteral("historyDelete"));
        m_delete->setAutoRaise(true);
        // The row's Delete key reaches it; Tab stays on the rows.
        m_delete->setFocusPolicy(Qt::NoFocus);
        m_delete->setToolTip(QStringLiteral("Delete Purchase (Delete)"));
        m_delete->setIcon(AppIcons::icon(AppIcons::Kind::Delete, kGrey));
        // For 1500 by 800 the icon is 23 pixels; small sizes are held at 12, so 600 by 400 gives
        // 12 and not 10.
        const int icon = qMax(12, qRound(0.010 * (width + height)));
        m_delete->setIconSize(QSize(icon, icon));
        m_delete->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
        // The button takes the mouse press itself, so a click on the icon does not also open the
        // purchase.
        connect(m_delete, &QToolButton::clicked, this, &PurchaseHistoryRow::deleteRequested);
    }
    line(label(PurchaseHistoryRecord::itemsLine(record), grey, this, QStringLiteral("historyItems")), m_delete);
    applyLook();
}

// The clicked shade goes through the palette, the focus frame through the style sheet. The
// unfocused frame is transparent but just as wide, so the contents do not shift when focus moves.
// m_clicked is set only in the constructor, so a changed mark shows once the rows are built again.
void PurchaseHistoryRow::applyLook()
{
    QPalette shade = palette();
    shade.setColor(QPalette::Window, m_clicked ? kClicked : QColor(Qt::white));
    setPalette(shade);
    // The focused row is framed, so the keys can be followed.
    setStyleSheet(hasFocus() ? QStringLiteral("PurchaseHistoryRow { border: 2px solid %1; }")
                                   .arg(QColor(AppColors::focus).name())
                             : QStringLiteral("PurchaseHistoryRow { border: 2px solid transparent; }"));
}

void PurchaseHistoryRow::keyPressEvent(QKeyEvent *event)
{
    // Only Up and Down repeat while held. Other repeats are swallowed, or a held Enter would open
    // the purchase over and over and a held Delete would keep asking.
    if (event->isAutoRepeat() && event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
        event->accept();
        return;
    }
    // Ctrl combinations are not the row's keys: Ctrl+Enter must not open the purchase, so they go
    // to the base class, which passes unhandled keys on to the parent.
    if (event->modifiers() & Qt::ControlModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        Q_EMIT activated();
        return;
    case Qt::Key_Delete:
        // Accepted even when there is no delete button, so the key ends here without effect and
        // does not reach the parent.
        event->accept();
        if (m_delete)
            Q_EMIT deleteRequested();
        return;
    case Qt::Key_Up:
        event->accept();
        Q_EMIT moveRequested(-1);
        return;
    case Qt::Key_Down:
        event->accept();
        Q_EMIT moveRequested(1);
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void PurchaseHistoryRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void PurchaseHistoryRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press on this row and a release inside it. Dragging off the row before
    // letting go cancels the opening.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    // The signal comes last because its handler notifies the invoice, which can replace the rows;
    // nothing of this row is used after it.
    QFrame::mouseReleaseEvent(event);
    if (tap)
        Q_EMIT activated();
}

// hasFocus() already gives the new state when a focus event arrives, so applyLook can draw the
// frame from it here and in focusOutEvent.
void PurchaseHistoryRow::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    applyLook();
}

void PurchaseHistoryRow::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    applyLook();
}

// --- The panel ---

PurchaseInvoiceSidePanel::PurchaseInvoiceSidePanel(double height, double width, PurchaseInvoiceProvider *invoice,
                                                   QWidget *parent)
    : QWidget(parent), m_height(height), m_width(width), m_invoice(invoice),
      m_canEdit(UIComponentEntitlementController::getUIControlForRole(QStringLiteral("purchase_edit")))
{
    setObjectName(QStringLiteral("purchaseInvoiceSidePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    SingleSelectOptions look;
    look.width = 0.08 * m_width;
    look.height = 0.04 * m_height;
    // A null invoice is allowed: the panel then falls back to the invoice date filter and the
    // provider's standard page size, and buildView does nothing.
    const QString mode = invoice ? invoice->purchaseHistoryFilterMode() : PurchaseHistoryRecord::kInvoiceDate;
    m_filter = new CommonSingleSelectDropdown<QString>(
        {PurchaseHistoryRecord::kInvoiceDate, PurchaseHistoryRecord::kUploadDate}, mode,
        [](const QString &entry) { return entry; },
        [this](const std::optional<QString> &chosen) {
            fireAndForget(_onChangeFilterMode(chosen), QStringLiteral("PURCHASE   |  history filter change"));
        },
        look);
    m_filter->setObjectName(QStringLiteral("historyFilter"));

    // The filter exists before this point because it is passed in as the view's leading widget.
    // The callbacks may capture this, since the history view is a child of the panel and goes with
    // it.
    CommonHistoryViewParams params;
    params.title = QStringLiteral("Purchase History");
    params.leading = m_filter;
    params.selectedDate = _getSelectedDate();
    params.onRefresh = [this] { _onClickReload(); };
    params.onDateSelected = [this](const QDate &date) {
        fireAndForget(_onDateChanged(date), QStringLiteral("PURCHASE   |  history of another day"));
    };
    params.rowsBuilder = [this](int first, int end) { return buildRows(first, end); };
    params.itemsPerPage = invoice ? invoice->totalPageItems() : PurchaseHistoryProvider::kPageItems;
    params.onPageChanged = [this](int page) { _onPageChanged(page); };
    m_history = new CommonHistoryView(std::move(params), this);
    column->addWidget(m_history);

    if (invoice)
        connect(invoice, &ChangeNotifier::changed, this, &PurchaseInvoiceSidePanel::buildView);
    // The first filling. Later ones come from the invoice's changed signal, which says nothing
    // about the state it already has.
    buildView();
}

PurchaseInvoiceSidePanel::~PurchaseInvoiceSidePanel() = default;

QDate PurchaseInvoiceSidePanel::_getSelectedDate() const
{
    const QString text = m_invoice ? m_invoice->purchaseHistoryDateController() : QString();
    // A text that dayOf does not bring into the yyyy-MM-dd form gives an invalid QDate, not an
    // error.
    return QDate::fromString(PurchaseHistoryProvider::dayOf(text), QStringLiteral("yyyy-MM-dd"));
}

void PurchaseInvoiceSidePanel::buildView()
{
    if (!m_invoice)
        return;
    // A rebuild replaces the rows: the keys stay on the same place of the page.
    int focused = -1;
    // The position is remembered, not the row pointer, because the row itself may be deleted by
    // setState below.
    const QList<PurchaseHistoryRow *> shown = rows();
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown.at(i)->hasFocus())
            focused = int(i);
    const QString mode = m_invoice->purchaseHistoryFilterMode();
    if (m_filter->value() != mode)
        m_filter->setValue(mode);
    const int total = int(m_invoice->purchaseHistoryData().size());
    // The provider counts pages from 0 and the view from 1: current page 2 is shown as page 3. A
    // day without purchases is always page 1.
    m_history->setState(_getSelectedDate(), total, total > 0 ? m_invoice->currentPage() + 1 : 1);
    if (focused >= 0)
        focusRow(focused);
}

// Returns one of three contents: a spinner while loading, a message for an empty day, or the rows
// from first up to but not including end. The widget has no parent yet; the history view that
// asked for it places it.
QWidget *PurchaseInvoiceSidePanel::buildRows(int first, int end)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("purchaseHistoryList"));
    // Set before the early returns, because rows(), emptyLabel() and loadingIndicator() search the
    // newest list. As a QPointer it becomes null when that list is deleted.
    m_list = list;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_invoice && m_invoice->ispurchaseHistoryDataLoading()) {
        auto *spinner = new BusySpinner(qMax(16.0, 0.02 * (m_width + m_height)), Styles::loadingColor(), 2, list);
        spinner->setObjectName(QStringLiteral("historyLoading"));
        column->addStretch(1);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        column->addStretch(1);
        return list;
    }
    const QList<QJsonObject> records = m_invoice ? m_invoice->purchaseHistoryData() : QList<QJsonObject>();
    if (records.isEmpty()) {
        QLabel *none = label(kNoData, Styles::getBodyStyle(m_width, m_height, kGrey), list, QStringLiteral("historyEmpty"));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        column->addStretch(1);
        // Full width: a wrapped label given only its own size shrinks to a sliver.
        column->addWidget(none);
        column->addStretch(1);
        return list;
    }
    const QString mode = m_invoice->purchaseHistoryFilterMode();
    // The second test cuts off a last page that is not full: with 14 records, first 12 and end 18
    // give rows 12 and 13.
    for (int index = first; index < end && index < records.size(); ++index) {
        auto *row = new PurchaseHistoryRow(records.at(index), mode, m_canEdit, m_height, m_width, list);
        row->setObjectName(QStringLiteral("purchaseHistory") + QString::number(index));
        connect(row, &PurchaseHistoryRow::activated, this, [this, index] {
            fireAndForget(_onSelectedPurchase(index), QStringLiteral("PURCHASE   |  opening a stored purchase"));
        });
        connect(row, &PurchaseHistoryRow::deleteRequested, this, [this, index] {
            fireAndForget(deletePurchase(index), QStringLiteral("PURCHASE   |  deleting a stored purchase"));
        });
        // Opening and deleting use the index in the whole list, moving uses the place on the page.
        // Record 13 on a page starting at 12 has place 1, and Down from it asks focusRow for 2.
        const int place = index - first;
        connect(row, &PurchaseHistoryRow::moveRequested, this, [this, place](int step) { focusRow(place + step); });
        column->addWidget(row);
        auto *rule = new QFrame(list);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet(QStringLiteral("color: %1;").arg(Styles::cssColor(kGrey)));
        column->addWidget(rule);
    }
    column->addStretch(1);
    return list;
}

void PurchaseInvoiceSidePanel::focusRow(int index)
{
    const QList<PurchaseHistoryRow *> shown = rows();
    if (shown.isEmpty())
        return;
    if (index < 0 || index >= shown.size()) {
        // Past the page's end the next page comes, before its start the previous one.
        if (!m_invoice)
            return;
        // Pages count from 0 here. With six rows, Down on the last one asks for index 6 and so for
        // the next page; Up on the first asks for -1 and the previous page. At either end of the
        // history the focus stays where it is.
        const int page = m_invoice->currentPage();
        const int pages = m_invoice->historyProvider() ? m_invoice->historyProvider()->pageCount() : 1;
        const int target = index < 0 ? page - 1 : page + 1;
        if (target < 0 || target >= pages)
            return;
        m_invoice->setCurrentPage(target);
        // Read again, since the page change has the rows built anew and the pointers in shown may
        // be gone. Going up lands on the last row, going down on the first, so the movement looks
        // continuous.
        const QList<PurchaseHistoryRow *> now = rows();
        if (!now.isEmpty())
            (index < 0 ? now.last() : now.first())->setFocus(Qt::OtherFocusReason);
        return;
    }
    shown.at(index)->setFocus(Qt::OtherFocusReason);
}

QList<PurchaseHistoryRow *> PurchaseInvoiceSidePanel::rows() const
{
    // Direct children come in the order they were added, so the result runs from top to bottom.
    // The rules between the rows are plain QFrames and are not matched.
    return m_list ? m_list->findChildren<PurchaseHistoryRow *>(QString(), Qt::FindDirectChildrenOnly)
                  : QList<PurchaseHistoryRow *>();
}

QLabel *PurchaseInvoiceSidePanel::emptyLabel() const
{
    return m_list ? m_list->findChild<QLabel *>(QStringLiteral("historyEmpty")) : nullptr;
}

QWidget *PurchaseInvoiceSidePanel::loadingIndicator() const
{
    return m_list ? m_list->findChild<QWidget *>(QStringLiteral("historyLoading")) : nullptr;
}

void PurchaseInvoiceSidePanel::warnWhenFailed()
{
    // The outcome of a load is read from the provider afterwards, so callers await the load first.
    // Without a history provider no warning is shown.
    const PurchaseHistoryProvider *history = m_invoice ? m_invoice->historyProvider() : nullptr;
    if (history && history->loadFailed())
        showWarningFlashBar(this, kLoadFailed);
}

void PurchaseInvoiceSidePanel::_onPageChanged(int page)
{
    // The view's page 1 is the provider's page 0.
    if (m_invoice)
        m_invoice->setCurrentPage(page - 1);
}

QCoro::Task<void> PurchaseInvoiceSidePanel::_onDateChanged(QDate date)
{
    const QPointer<PurchaseInvoiceSidePanel> self(this);
    // A local copy, because the member cannot be read after a wait in which the panel was
    // destroyed.
    const QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
    if (!invoice)
        co_return;
    // The C locale keeps month names English whatever the system language: 5 March 2024 becomes
    // "05-Mar-24". The text is stored in the invoice first, so a later reload or filter change
    // uses the same day.
    invoice->purchaseHistoryDateController() = QLocale::c().toString(date, kShownDate);
    co_await invoice->loadPurchaseHistoryWithContext(invoice->purchaseHistoryDateController(), this);
    // Only the panel is tested here; warnWhenFailed and buildView test the invoice themselves.
    if (!self)
        co_return;
    warnWhenFailed();
    buildView();
}

QCoro::Task<void> PurchaseInvoiceSidePanel::_onChangeFilterMode(std::optional<QString> mode)
{
    const QPointer<PurchaseInvoiceSidePanel> self(this);
    const QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
    if (!invoice)
        co_return;
    // No choice in the dropdown counts as the invoice date filter. The day stays the same and is
    // loaded again under the new mode.
    invoice->setPurchaseHistoryFilterMode(mode.value_or(PurchaseHistoryRecord::kInvoiceDate));
    co_await invoice->loadPurchaseHistoryWithContext(invoice->purchaseHistoryDateController(), this);
    if (!self || !invoice)
        co_return;
    warnWhenFailed();
    if (PurchaseHistoryProvider *history = invoice->historyProvider())
        history->setClicked(-1);
}

void PurchaseInvoiceSidePanel::_onClickReload()
{
    const QPointer<PurchaseInvoiceSidePanel> self(this);
    const QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
    if (!invoice)
        return;
    // The pointers are passed as parameters and not captured: a coroutine copies its parameters
    // into its own frame, while captures live in the lambda object, which is gone at the end of
    // this statement.
    fireAndForget(
        [](QPointer<PurchaseInvoiceSidePanel> panel, QPointer<PurchaseInvoiceProvider> state) -> QCoro::Task<void> {
            co_await state->loadPurchaseHistoryWithContext(state->purchaseHistoryDateController(), panel.data());
            if (panel)
                panel->warnWhenFailed();
        }(self, invoice),
        QStringLiteral("PURCHASE   |  history reload"));
    // The load has cleared nothing yet: the records shown lose their mark.
    if (invoice)
        if (PurchaseHistoryProvider *history = invoice->historyProvider())
            history->setClicked(-1);
}

QCoro::Task<void> PurchaseInvoiceSidePanel::_onSelectedPurchase(int index)
{
    const QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
    if (!invoice)
        co_return;
    const QList<QJsonObject> records = invoice->purchaseHistoryData();
    if (index < 0 || index >= records.size())
        co_return;
    // A click is ignored while the invoice is being submitted or another stored purchase is still
    // loading into it.
    if (invoice->isSubmitLoading() || invoice->isLoadingFromSidePanel())
        co_return;
    if (PurchaseHistoryProvider *history = invoice->historyProvider())
        history->setClicked(index);
    // Read again after the mark was set, so it is the record as the provider now holds it. value()
    // gives an empty object should the index no longer exist.
    const QJsonObject record = invoice->purchaseHistoryData().value(index);
    const bool mayEdit = m_canEdit && PurchaseHistoryRecord::hasInventoryIDs(record);
    Logger::writeLog(mayEdit ? kTag + QStringLiteral(" purchase edit mode on")
                             : kTag + QStringLiteral(" inventoryID is not there so purchase edit can't be done"));
    // The task starts running at once and is awaited only below, so the notification and the focus
    // request happen while the load is under way and not after it.
    QCoro::Task<void> load = PurchaseDataController(invoice, PurchaseInvoiceProviders::item(this))
                                 .setBackendDataToView(record, PurchaseDataController::kEditPurchase, this, true);
    invoice->safeNotify();
    invoice->editButtonFocus().requestFocus(100);
    co_await std::move(load);
    // The load is given kEditPurchase whatever the rights are, so edit mode is taken back
    // afterwards when the role or missing inventory IDs rule out an update. Only locals are used
    // after the wait, so the panel may be gone.
    if (!mayEdit && invoice) {
        invoice->setIsPurchaseEdit(false);
        invoice->safeNotify();
    }
}

QCoro::Task<void> PurchaseInvoiceSidePanel::deletePurchase(int index)
{
    const QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
    // The right is tested here too, as this method is public and can be called without the row's
    // button.
    if (!invoice || !m_canEdit)
        co_return;
    const QList<QJsonObject> records = invoice->purchaseHistoryData();
    if (index < 0 || index >= records.size())
        co_return;
    // Copied before the dialog opens, so a list that changes while the question is shown cannot
    // change which purchase is deleted.
    const QJsonObject record = records.at(index);
    co_await showDeletePurchaseDialog(this, invoice, jsonText(record.value(QLatin1String("purchaseID"))),
                                      jsonText(record.value(QLatin1String("supplierID"))),
                                      jsonText(record.value(QLatin1String("invoiceDate"))),
                                      record.value(QLatin1String("isAux")).toBool(false));
}

// The strings are taken by value because the coroutine outlives the caller's temporaries;
// references would dangle after the first wait.
QCoro::Task<void> showDeletePurchaseDialog(QWidget *context, PurchaseInvoiceProvider *invoice, QString purchaseID,
                                           QString supplierID, QString invoiceDate, bool isAux)
{
    const QPointer<QWidget> screen = context;
    const QPointer<PurchaseInvoiceProvider> state = invoice;
    const bool confirmed = co_await WarningDialog::show(context, QStringLiteral("Delete Purchase"),
                                                        QStringLiteral("Are you sure you want to delete this purchase?"),
                                                        QStringLiteral("Delete"));
    if (!confirmed || !state)
        co_return;
    // Closing the panel after confirming does not stop the deletion: only the invoice state must
    // still exist, and the context is then passed as null.
    co_await state->deleteInvoice(purchaseID, supplierID, invoiceDate, isAux, screen.data());
    if (!state)
        co_return;
    co_await state->loadPurchaseHistoryWithContext(state->purchaseHistoryDateController(), screen.data());
    // When the invoice shows another purchase, or none, the reloaded list is all that had to
    // change.
    if (!state || purchaseID.isEmpty() || state->purchaseID() != purchaseID)
        co_return;
    // The purchase on screen is the one deleted: it goes from the screen too, so it
    // cannot be edited and updated any more.
    const QList<QJsonObject> listed = state->purchaseHistoryData();
    const bool stillThere = std::any_of(listed.cbegin(), listed.cend(), [&purchaseID](const QJsonObject &record) {
        return record.value(QLatin1String("purchaseID")).toString() == purchaseID;
    });
    // Whether the purchase is gone is judged by the reloaded list. While its ID is still listed,
    // the purchase stays on screen.
    if (stillThere)
        co_return;
    state->clearAllData(false, true);
    state->safeNotify();
    state->supplierTextFocus().requestFocus(50);
}
