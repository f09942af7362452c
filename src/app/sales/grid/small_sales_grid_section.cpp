// The compact grid's frame: header, rows kept in step with the tab, the
// form check, the keyboard wrapper, and the row buttons (save, edit, pay-mode
// correction, delete, alternates, aux box, batch-row arrow).
#include "sales/grid/small_sales_grid_section.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/sales_side_view_controller.h"
#include "sales/view/negative_inventory_dialog.h"
#include "sales/controllers/small_sales_controllers.h"
#include "sales/grid/sales_grid_navigator.h"
#include "sales/grid/small_sales_grid_rows.h"
#include "sales/model/sales_customer_search_data.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/small_sales_model.h"
#include "widgets/cached_scroll_bar.h"
#include "widgets/table/sales_columns.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
const QString kNotSubmitted = QStringLiteral("Sales can not be submitted. Please try again later.");

// The tab's form check while a grid shows the tab.
struct FormCheck {
    // Kept only to be compared as an address in the grid's destructor, never dereferenced; calls
    // go through the guarded pointer below.
    const SmallSalesGridSection *owner = nullptr;
    QPointer<SmallSalesGridSection> grid;
    // With the grid gone there are no cells left to check, so the form counts as valid instead of
    // blocking the tab.
    bool operator()() const { return grid ? grid->validateForm() : true; }
};

// Answers null while no shared store exists, so each caller tests the result before using it.
template <class T>
T *sharedState()
{
    return SharedStates::store() ? SharedStates::get<T>() : nullptr;
}

} // namespace

// A replaceable function rather than a direct call. It takes height before width, the same order
// NegativeInventoryDialog::show is given here.
SmallSalesGridSection::NegativeInventoryQuestion SmallSalesGridSection::negativeInventoryDialog =
    [](QWidget *context, double height, double width) { return NegativeInventoryDialog::show(context, height, width); };

// Builds the frame first, then the navigator, then the connections to the tab and provider, and
// fills the rows last, because createRowsSalesInvoice() needs the scroll area, the rows layout and
// the navigator.
SmallSalesGridSection::SmallSalesGridSection(std::shared_ptr<SmallSalesModel> smallSalesModel, double height,
                                             double width, SearchTextChanged onSearchTextChanged,
                                             SelectItem onSelectItem, QWidget *parent)
    : QWidget(parent),
      m_tab(std::move(smallSalesModel)),
      m_height(height),
      m_width(width),
      m_onSearchTextChanged(std::move(onSearchTextChanged)),
      m_onSelectItem(std::move(onSelectItem)),
      m_crossSales(StoreSettings::isCrossSalesAllowed)
{
    setObjectName(QStringLiteral("SmallSalesGrid"));
    // At least one pixel each way, so a zero or tiny size still gives a valid widget. The grid
    // takes 69% of the given height: 800 gives 552.
    setFixedWidth(qMax(1, qRound(width)));
    setFixedHeight(qMax(1, qRound(height * 0.69)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(qRound(width * 0.001), 0, qRound(width * 0.001), 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("smallSalesHeader"));
    // Backgrounds through palettes: a style sheet here would put every row and
    // cell under style-sheet polishing.
    auto fill = [](QWidget *widget, const QColor &colour) {
        widget->setAutoFillBackground(true);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, colour);
        widget->setPalette(palette);
    };
    fill(header, QColor(0xED, 0xED, 0xED));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(2);
    // Titles and header cells are matched by index, and the width comes from the same
    // columnWidth() the row class offers, so header and rows need the same title texts to stay
    // aligned.
    const QStringList titles = getSmallSalesItemHeaders(m_crossSales);
    const QList<QWidget *> cells = createColumnsSalesCustomer(titles, height, width, false, {}, true);
    for (int i = 0; i < cells.size(); ++i) {
        cells.at(i)->setFixedWidth(SmallSalesItemRowView::columnWidth(titles.value(i), width));
        headerRow->addWidget(cells.at(i));
    }
    headerRow->addStretch(1);
    column->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("smallSalesRows"));
    // The body follows the viewport's width; with the horizontal bar switched off, anything wider
    // would be out of reach.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Every keystroke repaints the rows beside it: the bar's look is copied, not drawn again.
    m_scroll->setVerticalScrollBar(new CachedScrollBar(Qt::Vertical));
    m_body = new QWidget(m_scroll);
    m_body->setObjectName(QStringLiteral("smallSalesBody"));
    fill(m_body, Qt::white);
    m_rowsLayout = new QVBoxLayout(m_body);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // The stretch stays the last layout item: rows are inserted in front of it by index, and it
    // takes up the spare height so that few rows sit at the top.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_body);
    column->addWidget(m_scroll, 1);
    // Rows get their editors only when they come into view, so both a viewport resize (through
    // eventFilter) and a scroll must run buildVisibleRows().
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisibleRows(); });

    // A single shot that is started elsewhere; deleteRow() and the destructor stop it together
    // with clearing m_pendingQuantity, so it can't run for a row or grid that has gone.
    m_quantityDebounceTimer = new QTimer(this);
    m_quantityDebounceTimer->setSingleShot(true);
    m_quantityDebounceTimer->setInterval(kQuantityPauseMs);
    connect(m_quantityDebounceTimer, &QTimer::timeout, this, &SmallSalesGridSection::runPendingQuantityChange);

    // The callbacks capture this grid. The navigator is made as its child, so it doesn't outlive
    // the grid they point to.
    SalesGridNavigator::Config config;
    config.buildCells = [this] { return buildVisibleCellRefs(); };
    config.bindCell = [this](const SalesGridCellRef &cell) { bindCell(cell); };
    config.isSearchColumn = [](int col) {
        const auto c = static_cast<SmallSalesGridCol>(col);
        return c == SmallSalesGridCol::itemName || c == SmallSalesGridCol::batch;
    };
    // True for the three pay-mode radio columns only; Enter on any other column stays with the
    // navigator.
    config.enterLeftToCell = [](const SalesGridCellRef &cell) {
        const auto c = cell.column<SmallSalesGridCol>();
        return c == SmallSalesGridCol::cashRadio || c == SmallSalesGridCol::upiRadio || c == SmallSalesGridCol::cardRadio;
    };
    config.ctrlPassesEveryKey = false;
    // An open suggestion list takes its keys before the grid.
    config.cellClaimsKey = [this](QWidget *editor, QKeyEvent *event) {
        for (SmallSalesItemRowView *view : std::as_const(m_rowViews))
            if (view->claimsKey(editor, event))
                return true;
        return false;
    };
    // The callback is called in both cases and told whether a page was really popped; canPop() is
    // asked first, so the last page is left alone.
    config.closeTopPage = [](std::function<void(bool)> done) {
        Navigator *navigator = GlobalKeyService::navigator();
        const bool closes = navigator && navigator->canPop();
        if (closes)
            navigator->pop();
        done(closes);
    };
    m_navigator = new SalesGridNavigator(std::move(config), this);

    m_salesSideViewCtrl = sharedState<SalesSideViewController>();

    if (m_tab) {
        // Replaces whatever check the tab held before. The owner address lets the destructor tell
        // later whether the check is still this grid's own.
        m_tab->formKey = FormCheck{this, QPointer<SmallSalesGridSection>(this)};
        // The grid is the connection's context object, so the connection ends with it even when
        // the tab lives on.
        connect(m_tab.get(), &ChangeNotifier::changed, this, [this] {
            createRowsSalesInvoice();
            // The search cell being typed in offers what the tab now holds.
            for (SmallSalesItemRowView *view : std::as_const(m_rowViews))
                view->offerSuggestionsIfFocused();
        });
    }
    // The provider's signals name the tab they are about, and signals for other tabs are ignored.
    // A change to one row refreshes that row alone, while a replaced list goes through the full
    // matching of rows to views.
    if (CommonSalesProvider *provider = sharedState<CommonSalesProvider>()) {
        connect(provider, &CommonSalesProvider::rowChanged, this,
                [this](const SalesTabBase *tab, const SalesGridData *row) {
                    if (m_tab && tab == static_cast<const SalesTabBase *>(m_tab.get()))
                        refreshRow(row);
                });
        connect(provider, &CommonSalesProvider::rowsReplaced, this, [this](const SalesTabBase *tab) {
            if (m_tab && tab == static_cast<const SalesTabBase *>(m_tab.get()))
                createRowsSalesInvoice();
        });
    }
    // The first fill: views are made for the rows the tab already holds, without waiting for a
    // change signal.
    createRowsSalesInvoice();
}

SmallSalesGridSection::~SmallSalesGridSection()
{
    // The pause ends with the grid; the tab's form has no cells any more.
    m_quantityDebounceTimer->stop();
    m_pendingQuantity.reset();
    // A screen that replaced this one has bound its own grid's form already.
    if (m_tab) {
        // target() gives null when the tab holds no check or one of another type, so only a
        // FormCheck made by this very grid is removed.
        const FormCheck *check = m_tab->formKey.target<FormCheck>();
        if (check && check->owner == this)
            m_tab->formKey = {};
    }
}

QStringList SmallSalesGridSection::getSmallSalesItemHeaders(bool isCrossSalesAllowed)
{
    // The order here is the column order of the header. The last title is empty but still makes a
    // column: 13 titles, or 14 once Aux is put in front.
    QStringList titles{QStringLiteral("S.No."),  QStringLiteral("Item Name"), QStringLiteral("Pack"),
                       QStringLiteral("Batch"),  QStringLiteral("Expiry"),    QStringLiteral("Quantity"),
                       QStringLiteral("MRP"),    QStringLiteral("Disc%"),     QStringLiteral("S.Rate"),
                       QStringLiteral("GST%"),   QStringLiteral("Amount"),    QStringLiteral("Pay Mode"),
                       QString()};
    if (isCrossSalesAllowed)
        titles.prepend(QStringLiteral("Aux"));
    return titles;
}

// --- Rows ---

void SmallSalesGridSection::createRowsSalesInvoice()
{
    if (!m_tab)
        return;
    // take() moves each view still in use out of m_rowViews, so what remains there afterwards is
    // exactly the views whose rows have left the list.
    QHash<const SalesGridData *, SmallSalesItemRowView *> kept;
    for (const std::shared_ptr<SalesGridData> &row : m_tab->itemsList)
        if (SmallSalesItemRowView *view = m_rowViews.take(row.get()))
            kept.insert(row.get(), view);
    // Views of released rows go, and their editors leave the tracked set.
    for (SmallSalesItemRowView *gone : std::as_const(m_rowViews)) {
        // Releasing comes before deletion: deleteLater() only runs on a later event-loop turn, and
        // until then the navigator and the focus handles must not point to these editors.
        gone->release(m_navigator);
        gone->hide();
        gone->deleteLater();
    }
    m_rowViews = kept;

    bool reordered = false;
    for (int i = 0; i < m_tab->itemsList.size(); ++i) {
        const std::shared_ptr<SalesGridData> &row = m_tab->itemsList.at(i);
        SmallSalesItemRowView *view = m_rowViews.value(row.get());
        if (!view) {
            view = createMainRow(row, i + 1);
            reordered = true;
        }
        // A new view has index -1 and so is always placed. Retired views stay in the layout until
        // they are deleted and get pushed back: with A, B, C laid out and A gone, B moves from 1
        // to 0 and C from 2 to 1, leaving the hidden A just before the stretch.
        if (m_rowsLayout->indexOf(view) != i) {
            m_rowsLayout->removeWidget(view);
            m_rowsLayout->insertWidget(i, view);
            // Shown now, not on the layout's next turn, so the focus can go there at once.
            view->show();
            reordered = true;
        }
        // Every row is refreshed, moved or not, because a row added or removed above it changes
        // its serial number.
        view->refresh(i + 1);
    }
    // Places the rows at once instead of on the next event-loop turn, so that scrolling to a row
    // and focusing it right after this call work with current positions.
    if (reordered)
        m_rowsLayout->activate();
    buildVisibleRows();
}

// Makes editors for rows in or touching the viewport and for rows without an item, wherever those
// are. Editors are not taken away again when a row scrolls out, so repeated calls only add what is
// lacking.
void SmallSalesGridSection::buildVisibleRows()
{
    if (!m_tab)
        return;
    // Before the grid is shown no row is known to be in view.
    const bool shown = m_scroll->viewport()->isVisible();
    const int top = m_scroll->verticalScrollBar()->value();
    // A viewport not yet laid out may have no height; counting at least one line still lets the
    // first row qualify.
    const int bottom = top + qMax(m_scroll->viewport()->height(), SmallSalesItemRowView::kLineHeight);
    // Row places are summed from the rows' heights, which holds also before
    // the layout has placed them.
    int y = 0;
    for (const std::shared_ptr<SalesGridData> &row : m_tab->itemsList) {
        SmallSalesItemRowView *view = m_rowViews.value(row.get());
        if (!view)
            continue;
        // Both bounds are inclusive. With rows counted as 38 high, a scroll value of 76 and a
        // viewport of 380, the range is 76 to 456: the row at 38 ends at 76 and is built, and so
        // is the one starting at 456.
        const bool inView = shown && y <= bottom && y + view->minimumHeight() >= top;
        // A row without an item is built even while the grid is hidden, so its focus handles have
        // editors to go to before the first show.
        if (!view->isBuilt() && (inView || row->skuID.isEmpty()))
            view->ensureBuilt();
        // Read after the possible build, since a built row may be taller than its unbuilt minimum.
        // The larger of height and size hint covers a row the layout has not resized yet.
        y += view->isBuilt() ? qMax(view->height(), view->sizeHint().height()) : view->minimumHeight();
    }
}

void SmallSalesGridSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Rows with an item that were left unbuilt while the grid was hidden get their editors now.
    buildVisibleRows();
}

bool SmallSalesGridSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        buildVisibleRows();
    // The resize is only observed; the event still goes on to the viewport.
    return QWidget::eventFilter(watched, event);
}

// Registers the view under its row and fills it, but does not place it in the layout;
// createRowsSalesInvoice() does that.
SmallSalesItemRowView *SmallSalesGridSection::createMainRow(std::shared_ptr<SalesGridData> row, int serialNumber)
{
    auto *view = new SmallSalesItemRowView(this, row, m_body);
    m_rowViews.insert(row.get(), view);
    view->refresh(serialNumber);
    return view;
}

SmallSalesBatchRowView *SmallSalesGridSection::createMultipleBatchRow(std::shared_ptr<SalesGridData> parentRow,
                                                                      std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                                                      int n, int j, QWidget *parent)
{
    auto *view = new SmallSalesBatchRowView(this, std::move(parentRow), std::move(batchRow), parent);
    view->refresh(n, j);
    return view;
}

// A row without a view is skipped without emitting rowRefreshed, so the signal means that a view
// was really brought up to date.
void SmallSalesGridSection::refreshRow(const SalesGridData *row)
{
    SmallSalesItemRowView *view = m_rowViews.value(row);
    if (!view)
        return;
    view->refresh(serialNumberOf(row));
    Q_EMIT rowRefreshed(row);
}

SmallSalesItemRowView *SmallSalesGridSection::rowView(const SalesGridData *row) const
{
    return m_rowViews.value(row);
}

// The number is 1-based and 0 means the row is not in the list, so callers that need an index
// subtract one.
int SmallSalesGridSection::serialNumberOf(const SalesGridData *row) const
{
    if (!m_tab)
        return 0;
    for (int i = 0; i < m_tab->itemsList.size(); ++i)
        if (m_tab->itemsList.at(i).get() == row)
            return i + 1;
    return 0;
}

// Recalculates the whole tab, not one row, and redraws nothing itself; toggleAux() refreshes its
// row afterwards.
void SmallSalesGridSection::recalculate()
{
    if (m_tab)
        CommonSalesController::completeCalculationController(*m_tab, true);
}

QWidget *SmallSalesGridSection::context()
{
    return this;
}

void SmallSalesGridSection::autoDraft()
{
    if (m_tab)
        fireAndForget(SmallSalesControllers::autoDraftController(m_tab, this), QStringLiteral("compact auto-draft"));
}

// --- Row states and buttons ---

QCoro::Task<void> SmallSalesGridSection::onSaveButton(std::shared_ptr<SalesGridData> row)
{
    if (row->isRowSaving)
        co_return;
    if (row->isPastRow) {
        // Edit: the pay-mode radios come back; the cells stay read-only.
        row->isPastRow = false;
        // Remembers the mode the sale is stored with, so that a refused correction can return to
        // it.
        row->storedPaymentMode = row->paymentMode;
        refreshRow(row.get());
        co_return;
    }
    if (row->isRowSubmitted) {
        co_await savePayModeCorrection(row);
        co_return;
    }
    co_await onSubmit(row, serialNumberOf(row.get()));
}

QCoro::Task<void> SmallSalesGridSection::savePayModeCorrection(std::shared_ptr<SalesGridData> row)
{
    // The grid may be destroyed during an await, so after each one it is reached only through this
    // guarded pointer. The row is held by the coroutine's own shared pointer.
    const QPointer<SmallSalesGridSection> self(this);
    // While this is set, onSaveButton() and onSubmit() turn the row away, so a second press can't
    // send the same change twice.
    row->isRowSaving = true;
    refreshRow(row.get());
    try {
        co_await SmallSalesControllers::editSmallPastSales(row, this);
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error occured in updating pay mode ") + QString::fromUtf8(error.what()));
    }
    row->isRowSaving = false;
    // Only an update the server took locks the row; a refused one stays in
    // pay-mode edit showing the mode the sale is stored with.
    if (!row->isPastRow && !row->storedPaymentMode.isEmpty())
        row->paymentMode = row->storedPaymentMode;
    if (row->isPastRow)
        row->storedPaymentMode.clear();
    {
        // Lives across the await until the end of the block. The row is refreshed once within its
        // lifetime and again after it has ended.
        const SalesHistoryLoading loading;
        if (self)
            self->refreshRow(row.get());
        co_await CommonSalesController::load_historical_sales(self.data());
    }
    if (self)
        self->refreshRow(row.get());
    if (self && self->m_tab)
        self->m_tab->notifyListeners();
}

// Submits one row as a sale: validate, fetch the walk-in customer if none is kept yet, send, then
// lock the row and move the focus to the next. An exception leaves early without reloading the
// history, while an empty reply reports the same error but still reloads it.
QCoro::Task<void> SmallSalesGridSection::onSubmit(std::shared_ptr<SalesGridData> row, int n)
{
    const QPointer<SmallSalesGridSection> self(this);
    // A shared pointer of its own keeps the tab alive through the awaits, so results and errors
    // are recorded there even when the grid has been closed.
    const std::shared_ptr<SmallSalesModel> tab = m_tab;
    if (!tab || row->isRowSaving)
        co_return;
    const bool valid = SmallSalesControllers::validationBeforeSubmission(this, *row, n, *tab, m_height, m_width);
    // Refreshed whether or not the row is valid, so that anything validation changed in it shows.
    refreshRow(row.get());
    if (!valid)
        co_return;

    Logger::writeLog(kSalesTag + QStringLiteral(" submitting row with skuID :") + row->skuID + QStringLiteral(" and name :")
                     + row->selectedItem.medicineName);
    row->isRowSaving = true;
    refreshRow(row.get());

    std::optional<QJsonObject> reply;
    // Each store has its own walk-in customer: one fetched for a session that
    // has ended is not kept for the next.
    const QPointer<SalesModel> session = SalesModel::current();
    try {
        // Fetched once per session: the record is kept in the session and reused by later
        // submissions.
        if (session->cashUserDetails.userID.isEmpty()) {
            const std::optional<QJsonArray> users = co_await SmallSalesControllers::fetchCashUserDetails(self.data());
            // Tested straight after the await, before anything is written to the session. The
            // throw lands in the catch below, which unlocks the row and shows the error.
            if (!session)
                throw std::runtime_error("the session ended while the walk-in customer was fetched");
            // The first record of the reply is used; a missing or empty list gives no customer and
            // ends the submission.
            const std::optional<SalesCustomerSearchData> cash =
                users && !users->isEmpty() ? SalesCustomerSearchData::setDataToModel(users->first().toObject())
                                           : std::nullopt;
            if (!cash)
                throw std::runtime_error("no walk-in customer record");
            session->cashUserDetails = *cash;
        }
        reply = co_await SmallSalesControllers::submitSmallSalesController(row, self.data());
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error occured in submitting sales ") + QString::fromUtf8(error.what()));
        // Without this the row would stay closed to every further save attempt.
        row->isRowSaving = false;
        tab->errorProvider->addError(kNotSubmitted);
        if (self) {
            self->refreshRow(row.get());
            Q_EMIT self->submissionFinished(row.get());
        }
        co_return;
    }

    if (reply) {
        showSuccessFlashBar(self.data(), QStringLiteral("Sales Succesfull"));
        row->isPastRow = true;
        row->isRowSaving = false;
        // Looked up again because rows may have been added or deleted during the await. If the row
        // has left the list, indexOf gives -1, number becomes 0, and the number passed in is used
        // instead.
        const int number = tab->itemsList.indexOf(row) + 1;
        tab->submittedRowCount = number > 0 ? number : n;
        // The main invoice's ID takes precedence; the auxiliary one is used only when the reply
        // has no main ID.
        const QString mainID = reply->value(QLatin1String("mainInvoiceID")).toString();
        row->rowDraftID = mainID.isEmpty() ? reply->value(QLatin1String("auxInvoiceID")).toString() : mainID;
        row->isRowSubmitted = true;
        if (self) {
            self->refreshRow(row.get());
            // The 1-based number of this row is also the 0-based index of the next: a row at index
            // 2 has number 3, and at(3) is the row after it. The last row has no successor, so the
            // focus isn't moved.
            if (number > 0 && number < tab->itemsList.size()) {
                const std::shared_ptr<SalesGridData> next = tab->itemsList.at(number);
                // Must come before the focus request: the next row may be out of view with no
                // editors yet, and bindCell() makes them and scrolls there.
                self->bindCell(SalesGridCellRef::main(SmallSalesGridCol::itemName, &next->itemSearchTextFocus, number));
                next->itemSearchTextFocus.requestFocus();
            }
        }
    } else {
        row->isRowSaving = false;
        tab->errorProvider->addError(kNotSubmitted);
        if (self)
            self->refreshRow(row.get());
    }
    if (self)
        Q_EMIT self->submissionFinished(row.get());

    {
        const SalesHistoryLoading loading;
        co_await CommonSalesController::load_historical_sales(self.data());
    }
    // Set on the tab even when the grid is gone; only the notification depends on the grid still
    // being there.
    tab->showCashMngmt = true;
    tab->showAlternateOnly = false;
    if (self)
        tab->notifyListeners();
}

void SmallSalesGridSection::choosePayMode(const std::shared_ptr<SalesGridData> &row, const QString &mode)
{
    // Only a locked row refuses. A submitted row opened for pay-mode edit has isPastRow cleared
    // and so accepts the choice.
    if (row->isPastRow)
        return;
    row->paymentMode = mode;
    refreshRow(row.get());
    autoDraft();
}

void SmallSalesGridSection::toggleAux(const std::shared_ptr<SalesGridData> &row, bool byKey)
{
    // A click needs only an unsold row; Enter needs it open too.
    if (row->isRowSubmitted || (byKey && row->isPastRow))
        return;
    row->isAuxSale = !row->isAuxSale;
    // The totals are worked out before the refresh, so the row is drawn with its new amounts.
    recalculate();
    refreshRow(row.get());
}

// Removes an unsold row, but keeps at least one row without an item: with two empty rows either
// can go, after which the remaining one is refused with a warning. A skuID of blanks counts as
// empty.
void SmallSalesGridSection::deleteRow(const std::shared_ptr<SalesGridData> &row)
{
    if (!m_tab || row->isPastRow || row->isRowSubmitted)
        return;
    int emptyRows = 0;
    for (const std::shared_ptr<SalesGridData> &r : m_tab->itemsList)
        if (r->skuID.trimmed().isEmpty())
            ++emptyRows;
    if (row->skuID.trimmed().isEmpty() && emptyRows <= 1) {
        showWarningFlashBar(this, QStringLiteral("Cannot delete the only empty row."));
        return;
    }
    // Taken while the row is still listed; the controller removes by this 1-based number.
    const int n = serialNumberOf(row.get());
    if (n == 0)
        return;
    // Not waited for: the row leaves the grid whatever becomes of the request.
    if (!row->rowDraftID.isEmpty())
        fireAndForget(SmallSalesControllers::deleteDraft(row->rowDraftID, this), QStringLiteral("compact draft delete"));
    // A quantity change still waiting for its pause is dropped only if it belongs to this row; one
    // for another row keeps running.
    if (m_pendingQuantity && m_pendingQuantity->row.lock() == row) {
        m_quantityDebounceTimer->stop();
        m_pendingQuantity.reset();
    }
    // The row's editors leave before it is released.
    if (SmallSalesItemRowView *view = m_rowViews.take(row.get())) {
        view->release(m_navigator);
        view->hide();
        view->deleteLater();
    }
    SmallSalesControllers::deleteRow(*m_tab, n);
    createRowsSalesInvoice();
    m_tab->notifyListeners();
}

void SmallSalesGridSection::showAlternates(const std::shared_ptr<SalesGridData> &row)
{
    if (!m_tab || row->isPastRow || row->isRowSubmitted)
        return;
    if (CollapseProvider *collapse = sharedState<CollapseProvider>(); collapse && collapse->isCollapsed)
        collapse->openSidebar();
    // The side view takes a 0-based index, so row number 4 is stored as 3.
    SalesModel::session().sideViewRowIndex = serialNumberOf(row.get()) - 1;
    m_tab->showAlternateOnly = false;
    m_tab->showCashMngmt = false;
    refreshRow(row.get());
    if (m_salesSideViewCtrl)
        m_salesSideViewCtrl->notifyListeners();
}

void SmallSalesGridSection::toggleBatchRows(const std::shared_ptr<SalesGridData> &row)
{
    // Fewer than two batches leave nothing to spread. buildVisibleCellRefs() asks for the same
    // minimum before it lists batch cells.
    if (row->multipleBatches.size() < 2)
        return;
    row->hasMultipleBatches = !row->hasMultipleBatches;
    refreshRow(row.get());
}

// --- Keyboard ---

QList<SalesGridCellRef> SmallSalesGridSection::buildVisibleCellRefs() const
{
    QList<SalesGridCellRef> cells;
    if (!m_tab)
        return cells;
    using C = SmallSalesGridCol;
    for (int i = 0; i < m_tab->itemsList.size(); ++i) {
        SalesGridData &row = *m_tab->itemsList.at(i);
        const bool locked = row.isPastRow;
        // The two flags differ for a sold row under pay-mode edit: it is closed but not locked, so
        // only its pay-mode radios and its save button can take focus.
        const bool closed = locked || row.isRowSubmitted;
        const bool multi = row.hasMultipleBatches && row.multipleBatches.size() >= 2;
        auto add = [&](C col, FocusHandle &node, bool canFocus, bool isIcon = false) {
            SalesGridCellRef ref = SalesGridCellRef::main(col, &node, i, isIcon);
            ref.canFocus = canFocus;
            cells.append(ref);
        };
        add(C::itemName, row.itemSearchTextFocus, !closed);
        // Once the row is spread, batch, expiry, MRP, discount and rate are entered in the batch
        // rows, while the parent's item, quantity and GST cells stay reachable.
        add(C::batch, row.batchSearchTextFocus, !closed && !row.hasMultipleBatches);
        // Expiry and MRP are read-only (so take no focus) while the row is spread.
        add(C::expiry, row.expiryDateFocus, !closed && !row.hasMultipleBatches);
        add(C::qtyBulk, row.quantityBulkFocus, !closed);
        add(C::qtyLoose, row.quantityLooseFocus, !closed && row.selectedItem.sellLoose);
        add(C::mrp, row.mrpFocus, !closed && !row.hasMultipleBatches);
        add(C::discount, row.discountFocus, !closed && !row.hasMultipleBatches);
        add(C::sellRate, row.sellRateFocus, !closed && !row.hasMultipleBatches);
        add(C::gst, row.gstFocus, !closed);
        // The Aux column is shown first in the header, but its cell is listed here after GST and
        // before the radios.
        if (m_crossSales)
            add(C::auxCheckbox, row.auxCheckboxFocus, !closed);
        add(C::cashRadio, row.cashRadioFocus, !locked);
        add(C::upiRadio, row.upiRadioFocus, !locked);
        add(C::cardRadio, row.cardRadioFocus, !locked);
        // A spinner stands in for the button while the row is being saved.
        add(C::saveButton, row.saveButtonFocus, !row.isRowSaving, true);
        add(C::alternateButton, row.alternateButtonFocus, !closed && !row.skuID.trimmed().isEmpty(), true);
        if (!multi)
            continue;
        for (int j = 0; j < row.multipleBatches.size(); ++j) {
            SalesMultipleBatchGridData &batch = *row.multipleBatches.at(j);
            auto child = [&](C col, FocusHandle &node, bool canFocus) {
                // A batch cell is addressed by two 0-based places: j within the batches and i for
                // the parent row.
                SalesGridCellRef ref = SalesGridCellRef::child(j, col, &node, i);
                ref.canFocus = canFocus;
                cells.append(ref);
            };
            child(C::batch, batch.batchSearchTextFocus, !closed);
            child(C::expiry, batch.expiryFocus, !closed);
            child(C::qtyBulk, batch.quantityBulkFocus, !closed);
            // Whether loose quantities can be entered is a property of the parent's item, so it is
            // the same for all its batches.
            child(C::qtyLoose, batch.quantityLooseFocus, !closed && row.selectedItem.sellLoose);
            child(C::mrp, batch.mrpFocus, !closed);
            child(C::discount, batch.discountFocus, !closed);
            child(C::sellRate, batch.sellRateFocus, !closed);
        }
    }
    return cells;
}

// Makes a cell ready for focus: the row's editors are built if needed, which binds the focus
// handles, and the cell is scrolled into view. An index outside the list is ignored, as the list
// may have shrunk since the reference was made.
void SmallSalesGridSection::bindCell(const SalesGridCellRef &cell)
{
    if (!m_tab || cell.rowIndex < 0 || cell.rowIndex >= m_tab->itemsList.size())
        return;
    SmallSalesItemRowView *view = m_rowViews.value(m_tab->itemsList.at(cell.rowIndex).get());
    if (!view)
        return;
    view->ensureBuilt();
    // Read after ensureBuilt(), because a handle has no widget before that. A handle still without
    // one falls back to the whole row.
    QWidget *target = cell.focusNode && cell.focusNode->widget() ? cell.focusNode->widget() : view;
    m_scroll->ensureWidgetVisible(target, 0, 0);
}

// 1-based like serialNumberOf(), with 0 when no handle of any row has the focus.
int SmallSalesGridSection::focusedRowNumber() const
{
    if (!m_tab)
        return 0;
    for (int i = 0; i < m_tab->itemsList.size(); ++i)
        for (FocusHandle *handle : m_tab->itemsList.at(i)->focusHandles())
            if (handle->hasFocus())
                return i + 1;
    return 0;
}
