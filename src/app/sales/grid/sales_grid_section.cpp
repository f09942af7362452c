/*
 * Shows a sales tab as a scrolling table with a bottom bar and keeps both in step with the tab's
 * model. Change signals lead to refreshNow or refreshRow, which match slots to the model's rows;
 * row widgets are made when their slot comes into view or the focus needs them, and are kept by
 * the address of their row object. Edits wait in single-shot timers, and payment and submission
 * settle them first. Validation collects errors and cell marks, which applyMarks shows on the
 * widgets that exist. Dialogs are reached through m_seams, and coroutines check that the section
 * still exists after waiting.
 */
#include "sales/grid/sales_grid_section.h"

#include "sales/grid/pitch_rows_layout.h"

#include "sales/view/bottom_error_box.h"
#include "sales/view/negative_inventory_dialog.h"
#include "sales/view/payment_details_dialog.h"
#include "sales/view/sales_tab_focus.h"
#include "widgets/app_icons.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/sales_read_only_helper.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_batch_row.h"
#include "sales/grid/sales_grid_cell_checks.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_column_layout.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/model/sales_tab_provider.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/focus_handle.h"
#include "widgets/focus_helper.h"
#include "widgets/search/create_new_sku_dialog.h"
#include "widgets/responsive.h"
#include "widgets/table/sales_columns.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
// These pauses restart with each new edit, so the work runs once the typing has stopped for that
// long.
constexpr int kRecalculationMs = 120;
constexpr int kQuantityPauseMs = 1000;
constexpr int kExpiryCheckMs = 1000;
// Rows made past each edge of the view; scrolling makes the rows it brings in before they are drawn.
constexpr int kRowsBeyondView = 0;

// The tab is taken by value, so the coroutine keeps the model alive while the dialog is open.
QCoro::Task<void> paymentDialog(std::shared_ptr<SalesTabModel> tab, bool isReturn, QWidget *context, double height,
                                double width)
{
    co_await PaymentDetailsDialog::show(context, height, width, std::move(tab), isReturn);
}

QCoro::Task<bool> warningDialog(QWidget *context, QString title, QString message)
{
    co_return co_await WarningDialog::show(context, std::move(title), std::move(message));
}

QCoro::Task<std::optional<QVariantMap>> createSkuDialog(QWidget *context, QString initialName)
{
    co_return co_await creatNewSkuDialog(context, std::move(initialName));
}

QCoro::Task<std::optional<QString>> browsePrescriptionFile(QWidget *context)
{
    co_return co_await CommonSalesController::browsePrescriptionAndConvert(context);
}

} // namespace

// The order matters: timers and navigator come first, because the refresh at the end can create
// rows that register their editors with the navigator.
SalesGridSection::SalesGridSection(SalesTabProvider *tabProvider, CommonSalesProvider *commonSalesProvider,
                                   MainSalesControllers *mainSalesControllers, Config config, QWidget *parent)
    : QWidget(parent),
      m_tabProvider(tabProvider),
      m_commonSalesProvider(commonSalesProvider),
      m_mainSalesControllers(mainSalesControllers),
      m_config(std::move(config))
{
    setObjectName(QStringLiteral("SalesGridSection"));
    const double height = m_config.height;
    const double width = m_config.width;
    // Copies the two sizes instead of capturing the section, so the function stays usable on its
    // own.
    m_seams.openPaymentDialog = [height, width](std::shared_ptr<SalesTabModel> tab, bool isReturn, QWidget *context) {
        return paymentDialog(std::move(tab), isReturn, context, height, width);
    };
    m_seams.askNegativeInventory = [height, width](QWidget *context) {
        return NegativeInventoryDialog::show(context, height, width);
    };
    m_seams.confirm = warningDialog;
    m_seams.createSku = createSkuDialog;
    m_seams.browsePrescription = browsePrescriptionFile;
    m_seams.warn = [](QWidget *context, const QString &text) { showWarningFlashBar(context, text); };
    m_seams.closeTopPage = [](std::function<void(bool)> done) {
        // Only a page above another may close; the sales screen alone stays.
        Navigator *navigator = GlobalKeyService::navigator();
        if (navigator && navigator->canPop()) {
            navigator->pop();
            done(true);
            return;
        }
        done(false);
    };

    auto makeTimer = [this](int ms) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(ms);
        return timer;
    };
    m_recalculationTimer = makeTimer(kRecalculationMs);
    m_quantityDebounceTimer = makeTimer(kQuantityPauseMs);
    m_expiryCheckTimer = makeTimer(kExpiryCheckMs);
    // A zero interval runs on the next turn of the event loop, so a burst of change signals ends
    // in one refresh.
    m_refreshTimer = makeTimer(0);
    connect(m_recalculationTimer, &QTimer::timeout, this, &SalesGridSection::recalculate);
    connect(m_quantityDebounceTimer, &QTimer::timeout, this, &SalesGridSection::runPendingQuantity);
    connect(m_expiryCheckTimer, &QTimer::timeout, this, &SalesGridSection::runPendingExpiry);
    connect(m_refreshTimer, &QTimer::timeout, this, &SalesGridSection::refreshNow);

    SalesGridNavigator::Config nav;
    nav.buildCells = [this] { return buildVisibleCellRefs(); };
    nav.bindCell = [this](const SalesGridCellRef &cell) { bindCell(cell); };
    nav.isSearchColumn = [](int col) {
        return col == int(SalesGridCol::itemName) || col == int(SalesGridCol::batch);
    };
    nav.ctrlPassesEveryKey = true;
    nav.leaveUpward = [this](const SalesGridCellRef &from) { leaveUpward(from); };
    nav.closeTopPage = [this](std::function<void(bool)> done) {
        if (m_seams.closeTopPage)
            m_seams.closeTopPage(std::move(done));
        else
            done(false);
    };
    nav.cellClaimsKey = [this](QWidget *editor, QKeyEvent *event) {
        // The editor is matched by address against the item and batch fields, the two that can
        // keep a key for themselves. Any other editor leaves its keys to the grid.
        for (SalesItemRow *row : std::as_const(m_itemRows)) {
            if (row->item->field() == editor)
                return row->item->claimsKey(event);
            if (row->batch->field() == editor)
                return row->batch->claimsKey(event);
        }
        for (SalesBatchRow *row : std::as_const(m_batchRows))
            if (row->batch->field() == editor)
                return row->batch->claimsKey(event);
        return false;
    };
    // Tab from the batch goes on to the quantity: the expiry comes with the
    // chosen batch, and only a manual return has the clerk type it.
    nav.passOverOnNext = [this](const SalesGridCellRef &from, const SalesGridCellRef &to) {
        // Holds for one step: from batch to expiry within the same item row. Batch rows are
        // excluded by their child index, and a row index outside the tab's list passes nothing
        // over.
        const auto t = tab();
        if (!t || from.childIndex || to.childIndex || from.rowIndex != to.rowIndex
            || from.column<SalesGridCol>() != SalesGridCol::batch || to.column<SalesGridCol>() != SalesGridCol::expiry
            || from.rowIndex < 0 || from.rowIndex >= t->itemsList.size())
            return false;
        return !t->itemsList.at(from.rowIndex)->isManualReturn;
    };
    m_navigator = new SalesGridNavigator(std::move(nav), this);

    buildLayout();
    if (m_tabProvider) {
        connect(m_tabProvider, &ChangeNotifier::changed, this, &SalesGridSection::requestRefresh);
        QPointer<SalesGridSection> self(this);
        // The tab can outlive this grid, so the check holds a guarded pointer and answers true
        // once the section is gone.
        m_tabProvider->getTabModel()->formKey = [self] { return self ? self->validateForm() : true; };
        connect(m_tabProvider->getTabModel()->errorProvider.get(), &ChangeNotifier::changed, this,
                &SalesGridSection::applyMarks);
    }
    if (m_mainSalesControllers) {
        connect(m_mainSalesControllers, &ChangeNotifier::changed, this, &SalesGridSection::requestRefresh);
        // The bar follows a submission of this tab at once: Submit greys on the press.
        connect(m_mainSalesControllers, &MainSalesControllers::submissionStateChanged, this,
                [this](const SalesTabModel *submitted) {
                    if (m_tabProvider && submitted == m_tabProvider->getTabModel().get())
                        refreshBar();
                });
    }
    if (m_commonSalesProvider) {
        connect(m_commonSalesProvider, &CommonSalesProvider::rowChanged, this,
                [this](const SalesTabBase *changedTab, const SalesGridData *row) {
                    // A signal that names another tab is ignored; comparing model addresses tells
                    // them apart.
                    if (m_tabProvider && changedTab == m_tabProvider->getTabModel().get())
                        refreshRow(row);
                });
        connect(m_commonSalesProvider, &CommonSalesProvider::rowsReplaced, this,
                [this](const SalesTabBase *changedTab) {
                    // Runs at once instead of through the timer, so no widget goes on showing a
                    // row that was just replaced.
                    if (m_tabProvider && changedTab == m_tabProvider->getTabModel().get())
                        refreshNow();
                });
    }
    refreshNow();
}

SalesGridSection::~SalesGridSection()
{
    // Pending handlers die with the section: its timers stop here.
    m_quantityDebounceTimer->stop();
    m_expiryCheckTimer->stop();
    m_recalculationTimer->stop();
    // The tab's form check is left as it is: a newer grid of the tab may have
    // bound its own, and this one's answers "nothing to fail" once it is gone.
}

SalesTabProvider *SalesGridSection::tabProvider() const
{
    return m_tabProvider.data();
}

std::shared_ptr<SalesTabModel> SalesGridSection::tab() const
{
    return m_tabProvider ? m_tabProvider->getTabModel() : nullptr;
}

// Stacks header, scrolling rows, error box and bottom bar. Widgets made without a parent get one
// when they are added to a layout. Visibility and enabled states are left to refreshBar, apart
// from the error box, which starts hidden.
void SalesGridSection::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const auto t = tab();
    // Either flag gives the header its read-only form.
    const bool view = t && (t->isViewMode || t->isPastSales);
    m_header = new QWidget;
    auto *headerRow = new SalesGridColumnLayout(m_header);
    headerRow->setSpacing(2);
    QPointer<SalesGridSection> self(this);
    const QList<QWidget *> headers = createColumnsSalesCustomer(
        {QStringLiteral("S.No."), QStringLiteral("Item Name"), QStringLiteral("Pack"), QStringLiteral("Batch"),
         QStringLiteral("Expiry"), QStringLiteral("Quantity"), QStringLiteral("MRP"), QStringLiteral("Disc%"),
         QStringLiteral("S.Rate"), QStringLiteral("GST%"), QStringLiteral("Amount")},
        m_config.height, m_config.width, view, [self] {
            if (self)
                self->clearAllRows();
        });
    for (QWidget *heading : headers)
        headerRow->addWidget(heading);
    column->addWidget(m_header);

    // The keyboard wrapper: never focused itself, its cells are.
    m_gridFocusNode = new QWidget;
    m_gridFocusNode->setObjectName(QStringLiteral("SalesGrid"));
    m_gridFocusNode->setFocusPolicy(Qt::NoFocus);
    auto *wrapper = new QVBoxLayout(m_gridFocusNode);
    wrapper->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    // Lets the rows' host follow the viewport width, on which the header alignment in eventFilter
    // depends.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_rowsHost = new QWidget;
    m_rowsHost->setObjectName(QStringLiteral("salesGridRows"));
    // White behind the rows through the palette: a style sheet here would put
    // every row and cell under style-sheet polishing.
    m_rowsHost->setAutoFillBackground(true);
    QPalette hostPalette = m_rowsHost->palette();
    hostPalette.setColor(QPalette::Window, Qt::white);
    m_rowsHost->setPalette(hostPalette);
    m_rowsLayout = new PitchRowsLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(1);
    // Must be the same height that realize fixes on each widget, since realizeVisible works out
    // the rows in view from it.
    m_rowsLayout->setRowHeight(rowPitch());
    m_scroll->setWidget(m_rowsHost);
    // The header follows the rows' width as the scroll bar comes and goes.
    m_scroll->viewport()->installEventFilter(this);
    // Scrolling creates the rows it uncovers; rows already made are kept.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { realizeVisible(); });
    wrapper->addWidget(m_scroll);
    column->addWidget(m_gridFocusNode, 1);

    m_errors = new QWidget;
    m_errors->setObjectName(QStringLiteral("salesGridErrors"));
    auto *errorLayout = new QVBoxLayout(m_errors);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_errors->hide();
    column->addWidget(m_errors);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("salesGridBottomBar"));
    // A height of 1000 gives a bar of 50 pixels, while 600 would give 30 and is raised to 32.
    bar->setFixedHeight(std::max(32, int(m_config.height * 0.05)));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 4, 0);
    m_clip = new QToolButton;
    m_clip->setObjectName(QStringLiteral("attachPrescription"));
    m_clip->setIcon(AppIcons::icon(AppIcons::Kind::AttachFile, QColor(0xFF34A0A4)));
    m_clip->setToolTip(QStringLiteral("Attach prescription"));
    connect(m_clip, &QToolButton::clicked, this, [this] {
        fireAndForget(attachPrescription(), QStringLiteral("prescription attachment"));
    });
    barRow->addWidget(m_clip);
    m_tags = new QWidget;
    auto *tagRow = new QHBoxLayout(m_tags);
    tagRow->setContentsMargins(0, 0, 0, 0);
    barRow->addWidget(m_tags);
    barRow->addStretch();
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("salesGridTotal"));
    m_total->setStyleSheet(QStringLiteral("color: #D08344; font-weight: bold;"));
    // The bar's texts scale with the window as the header's do.
    QFont barFont = m_total->font();
    barFont.setPixelSize(std::max(12, qRound(Responsive::f(4))));
    m_total->setFont(barFont);
    auto *totalTitle = new QLabel(QStringLiteral("Total"));
    totalTitle->setFont(barFont);
    m_tags->setFont(barFont);
    barRow->addWidget(totalTitle);
    barRow->addWidget(m_total);

    m_paymentBlock = new QWidget;
    auto *payRow = new QHBoxLayout(m_paymentBlock);
    payRow->setContentsMargins(0, 0, 0, 0);
    payRow->setSpacing(1);
    // A past bill opened for viewing gets the wider, rounded payment button, because Submit is
    // hidden beside it.
    const bool standAlone = t && t->isViewMode && t->isPastSales;
    m_paymentDetails = createPaymentDetailsButton(!standAlone, standAlone);
    m_submit = new HighlightedButton(QColor(0xFF769B64), [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->submit();
    }, QStringLiteral("Submit"));
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setMinimumWidth(int(m_config.width * 0.1));
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    payRow->addWidget(m_paymentDetails);
    payRow->addWidget(divider);
    payRow->addWidget(m_submit, 1);
    barRow->addWidget(m_paymentBlock);
    column->addWidget(bar);
    if (t) {
        const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::of(t);
        focus->paymentDetailsFocus.bind(m_paymentDetails);
        focus->submitButtonFocus.bind(m_submit);
    }
}

// Makes the payment button in one of two shapes: in the bar it has a minimum width and may grow,
// standing alone it has a fixed one. The click goes through a guarded pointer and does nothing
// once the section is gone.
HighlightedButton *SalesGridSection::createPaymentDetailsButton(bool inBar, bool isPastSales)
{
    QPointer<SalesGridSection> self(this);
    auto *button = new HighlightedButton(QColor(0xFF34A0A4), [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->openPaymentDetails();
    }, QStringLiteral("Payment Details"));
    button->setObjectName(QStringLiteral("paymentDetailsButton"));
    if (inBar) {
        button->setMinimumWidth(int(m_config.width * 0.1));
    } else {
        button->setFixedWidth(int(m_config.width * 0.15));
        button->setRadius(isPastSales ? 8 : 0);
    }
    if (const auto t = tab())
        SalesTabFocus::of(t)->paymentDetailsFocus.bind(button);
    return button;
}

QList<SalesItemSearchModel> SalesGridSection::itemSuggestions() const
{
    const auto t = tab();
    // Without search results nothing is offered, not even the entry for creating a new item.
    if (!t || t->isViewMode || t->itemsSearchList.isEmpty())
        return {};
    // Works on a copy, so the extra entry, placed last, does not end up in the tab's own search
    // list.
    QList<SalesItemSearchModel> offered = t->itemsSearchList;
    offered.append(SalesItemCell::createNewEntry());
    return offered;
}

// ---- Rows: kept, made or released against the tab's rows ----

void SalesGridSection::createRowsSalesInvoice()
{
    // Lists the slots the table should have, reusing widgets whose row object is unchanged and
    // leaving null where none exists yet. An item with three listed batches followed by a plain
    // item gives five slots, with row numbers 1, 1, 1, 1 and 2. Widgets whose rows have left the
    // tab are released, and those now in view are made at the end.
    const auto t = tab();
    if (!t)
        return;
    QList<QWidget *> order;
    QList<Slot> tableSlots;
    order.reserve(t->itemsList.size());
    tableSlots.reserve(t->itemsList.size());
    QSet<const void *> used;
    for (int i = 0; i < t->itemsList.size(); ++i) {
        const std::shared_ptr<SalesGridData> &row = t->itemsList.at(i);
        SalesItemRow *widget = m_itemRows.value(row.get());
        if (widget && widget->row() != row) {
            // Same address, a new row object: never take it for the old one.
            releaseWidget(widget, widget->editors());
            m_itemRows.remove(row.get());
            widget = nullptr;
        }
        // Marks the row as still present, so that the sweep below spares its widget.
        used.insert(row.get());
        order.append(widget);
        tableSlots.append(Slot{row, {}, i + 1, -1, row.get()});
        // Batch rows get slots when there are at least two and the row is flagged for them; a
        // single batch is shown in the item row itself.
        if (row->multipleBatches.size() >= 2 && row->hasMultipleBatches) {
            for (int k = 0; k < row->multipleBatches.size(); ++k) {
                const std::shared_ptr<SalesMultipleBatchGridData> &batchRow = row->multipleBatches.at(k);
                SalesBatchRow *batchWidget = m_batchRows.value(batchRow.get());
                // A batch row moved under another item is rebuilt too, because its widget is tied
                // to the parent row.
                if (batchWidget && (batchWidget->batchRow() != batchRow || batchWidget->parentRow() != row)) {
                    releaseWidget(batchWidget, batchWidget->editors());
                    m_batchRows.remove(batchRow.get());
                    batchWidget = nullptr;
                }
                used.insert(batchRow.get());
                order.append(batchWidget);
                tableSlots.append(Slot{row, batchRow, i + 1, k, batchRow.get()});
            }
        }
    }
    // Erasing returns the next entry, so the iterator is advanced by hand only when the widget is
    // kept.
    for (auto it = m_itemRows.begin(); it != m_itemRows.end();) {
        if (!used.contains(it.key())) {
            releaseWidget(it.value(), it.value()->editors());
            it = m_itemRows.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_batchRows.begin(); it != m_batchRows.end();) {
        if (!used.contains(it.key())) {
            releaseWidget(it.value(), it.value()->editors());
            it = m_batchRows.erase(it);
        } else {
            ++it;
        }
    }
    // Published before any widget is made, since realize reads the slots. The index leads from a
    // row object's address to its slot and is rebuilt whole, because an insertion shifts the
    // positions after it.
    m_slots = tableSlots;
    m_slotIndex.clear();
    for (int i = 0; i < m_slots.size(); ++i)
        m_slotIndex.insert(m_slots.at(i).key, i);
    m_rowsLayout->setSlotCount(int(order.size()));
    if (order != m_order) {
        // Moved only when the rows' order changed; kept widgets keep their editors.
        for (int i = 0; i < order.size(); ++i)
            if (QWidget *widget = order.at(i); widget && m_rowsLayout->slotOf(widget) != i)
                m_rowsLayout->placeWidget(widget, i);
        m_order = order;
    }
    realizeVisible();
}

int SalesGridSection::rowPitch() const
{
    // A height of 1000 gives 45 pixels, while 600 would give 27 and is raised to 30.
    return std::max(30, int(m_config.height * 0.045));
}

void SalesGridSection::realizeVisible()
{
    // Until the grid is on screen no row is in view: the rows are made when it
    // is shown and laid out, a row the focus goes to before that on demand.
    if (m_order.isEmpty() || !isVisible())
        return;
    // Rows have one height, so the rows in view follow from the scroll position.
    const int pitch = rowPitch() + m_rowsLayout->spacing();
    const int top = m_scroll->verticalScrollBar()->value();
    const int height = m_scroll->viewport()->height();
    // With a pitch of 46, scrolled to 100 in a view 460 high, this gives slots 2 to 12: 100 / 46
    // is 2 and 560 / 46 is 12. A row that is partly in view is included at both ends.
    const int first = std::max(0, top / pitch - kRowsBeyondView);
    const int last = std::min(int(m_order.size()) - 1, (top + height) / pitch + kRowsBeyondView);
    for (int i = first; i <= last; ++i)
        realize(i);
}

// Returns the slot's widget, making it on first use. Null means there is nothing to make: an index
// out of range, including the -1 of a failed lookup, or a tab, row or batch that no longer exists.
QWidget *SalesGridSection::realize(int slotIndex)
{
    if (slotIndex < 0 || slotIndex >= m_slots.size())
        return nullptr;
    if (QWidget *current = m_order.at(slotIndex))
        return current; // already the row's cells
    const Slot &slot = m_slots.at(slotIndex);
    const auto t = tab();
    // Slots hold weak references, so a row removed since the last rebuild is noticed here instead
    // of being kept alive.
    const std::shared_ptr<SalesGridData> row = slot.row.lock();
    if (!t || !row)
        return nullptr;
    QWidget *made = nullptr;
    if (slot.batchIndex < 0) {
        made = createMainRow(row, slot.rowNumber);
    } else {
        const std::shared_ptr<SalesMultipleBatchGridData> batchRow = slot.batch.lock();
        if (!batchRow)
            return nullptr;
        made = createMultipleBatchRow(batchRow, slot.rowNumber, slot.batchIndex);
    }
    if (!made)
        return nullptr;
    made->setFixedHeight(rowPitch());
    m_rowsLayout->placeWidget(made, slotIndex);
    made->show();
    // Recorded so that the next call returns this widget instead of making a second one for the
    // slot.
    m_order[slotIndex] = made;
    return made;
}

// Makes, registers and fills the widget but leaves its place and height to realize. The widget is
// kept under its row's address, where the refresh and lookup methods find it.
SalesItemRow *SalesGridSection::createMainRow(std::shared_ptr<SalesGridData> row, int rowNumber)
{
    const auto t = tab();
    if (!t || !row)
        return nullptr;
    QPointer<SalesGridSection> self(this);
    // Suggestions are fetched through a callback, so the cell gets the tab's current list each
    // time it asks.
    auto *widget = new SalesItemRow(
        row, [self] { return self ? self->itemSuggestions() : QList<SalesItemSearchModel>(); }, m_rowsHost);
    m_itemRows.insert(row.get(), widget);
    connectRowSignals(widget);
    for (QWidget *editor : widget->editors())
        m_navigator->track(editor);
    widget->refresh(*t, rowNumber);
    widget->applyColours(CommonSalesController::getSalesGridRowColor(*row),
                         CommonSalesController::getSalesGridTextColor(*row));
    return widget;
}

SalesBatchRow *SalesGridSection::createMultipleBatchRow(std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                                        int rowNumber, int batchIndex)
{
    const auto t = tab();
    if (!t || !batchRow || rowNumber < 1 || rowNumber > t->itemsList.size())
        return nullptr;
    // Row numbers start at 1, hence the subtraction. The parent row also supplies the colours, so
    // batch rows match their item.
    const std::shared_ptr<SalesGridData> &row = t->itemsList.at(rowNumber - 1);
    auto *widget = new SalesBatchRow(row, batchRow, m_rowsHost);
    m_batchRows.insert(batchRow.get(), widget);
    connectBatchRowSignals(widget);
    for (QWidget *editor : widget->editors())
        m_navigator->track(editor);
    widget->refresh(*t, rowNumber, batchIndex);
    widget->applyColours(CommonSalesController::getSalesGridRowColor(*row),
                         CommonSalesController::getSalesGridTextColor(*row));
    return widget;
}

// Makes the row if needed and scrolls it into view, whereas itemRowWidget returns just what
// already exists.
SalesItemRow *SalesGridSection::ensureItemRow(int rowIndex)
{
    const auto t = tab();
    if (!t || rowIndex < 0 || rowIndex >= t->itemsList.size())
        return nullptr;
    const int slotIndex = m_slotIndex.value(t->itemsList.at(rowIndex).get(), -1);
    QWidget *widget = realize(slotIndex);
    if (widget)
        m_scroll->ensureWidgetVisible(widget, 0, 0);
    return qobject_cast<SalesItemRow *>(widget);
}

bool SalesGridSection::eventFilter(QObject *watched, QEvent *event)
{
    // With a scroll area 1000 wide and a viewport of 985, the header gets a right margin of 15.
    // The event is only observed here and still goes on to the viewport.
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        // The rows are as wide as the viewport: the header's columns end where theirs do.
        const int scrollBar = std::max(0, m_scroll->width() - m_scroll->viewport()->width());
        if (m_header->layout()->contentsMargins().right() != scrollBar)
            m_header->layout()->setContentsMargins(0, 0, scrollBar, 0);
    }
    return QWidget::eventFilter(watched, event);
}

void SalesGridSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A taller section can bring rows into view without any scrolling.
    realizeVisible();
}

// Takes a widget out of navigation, layout and order. The caller removes its entry from m_itemRows
// or m_batchRows, which would otherwise keep pointing at it.
void SalesGridSection::releaseWidget(QWidget *widget, const QList<QWidget *> &editors)
{
    // Untracking comes first, so the navigator cannot send the focus back to an editor that is
    // going away.
    for (QWidget *editor : editors)
        m_navigator->untrack(editor);
    m_rowsLayout->removeWidget(widget);
    // The slot becomes empty rather than disappearing, so the positions of the other widgets still
    // hold.
    if (const qsizetype at = m_order.indexOf(widget); at >= 0)
        m_order[at] = nullptr;
    widget->hide();
    // Deletion waits for the event loop, because the release can come from a signal sent by this
    // very row.
    widget->deleteLater();
}

// Updates one item row, its batch rows and the bar without going through the whole table. A row
// without a widget, for example one not yet scrolled into view, leads to a full refresh instead.
void SalesGridSection::refreshRow(const SalesGridData *rowKey)
{
    const auto t = tab();
    SalesItemRow *widget = m_itemRows.value(rowKey);
    if (!t || !widget) {
        requestRefresh();
        return;
    }
    const std::shared_ptr<SalesGridData> row = widget->row();
    if (!row)
        return;
    // A changed set of listed batch rows re-lays the table.
    const bool listed = row->multipleBatches.size() >= 2 && row->hasMultipleBatches;
    bool batchesMatch = true;
    int shown = 0;
    for (const auto &batchRow : row->multipleBatches) {
        // The slot index is consulted rather than the widgets, because a listed batch row out of
        // view has a slot but no widget.
        const bool has = m_slotIndex.contains(batchRow.get());
        shown += has ? 1 : 0;
        if (listed && !has)
            batchesMatch = false;
    }
    // Covers the opposite case: the batches are no longer to be listed but still have slots.
    if (!listed && shown > 0)
        batchesMatch = false;
    if (!batchesMatch)
        createRowsSalesInvoice();
    const int n = rowNumberOf(rowKey);
    // The pointer is still valid after a rebuild, even one that released the widget, since
    // deletion is deferred.
    widget->refresh(*t, n);
    widget->applyColours(CommonSalesController::getSalesGridRowColor(*row),
                         CommonSalesController::getSalesGridTextColor(*row));
    if (listed) {
        for (int k = 0; k < row->multipleBatches.size(); ++k) {
            if (SalesBatchRow *batchWidget = m_batchRows.value(row->multipleBatches.at(k).get())) {
                batchWidget->refresh(*t, n, k);
                batchWidget->applyColours(CommonSalesController::getSalesGridRowColor(*row),
                                          CommonSalesController::getSalesGridTextColor(*row));
            }
        }
    }
    refreshBar();
}

// Returns the number shown in the first column, counted from 1, or 0 when the row is not in the
// tab.
int SalesGridSection::rowNumberOf(const SalesGridData *row) const
{
    const auto t = tab();
    if (!t)
        return 0;
    for (int i = 0; i < t->itemsList.size(); ++i)
        if (t->itemsList.at(i).get() == row)
            return i + 1;
    return 0;
}

void SalesGridSection::requestRefresh()
{
    // Starting a running timer restarts it, so repeated requests before the next turn collapse
    // into one.
    m_refreshTimer->start();
}

// Brings rows, values, suggestions and bar up to date, in that order: the rows have to match the
// model before values are written into them. The pending request is cancelled first, as this call
// does its work.
void SalesGridSection::refreshNow()
{
    m_refreshTimer->stop();
    const auto t = tab();
    if (!t)
        return;
    createRowsSalesInvoice();
    for (int i = 0; i < t->itemsList.size(); ++i) {
        const std::shared_ptr<SalesGridData> &row = t->itemsList.at(i);
        SalesItemRow *widget = m_itemRows.value(row.get());
        // A slot without a widget needs nothing here; it is filled from the model when it is made.
        if (!widget)
            continue;
        widget->refresh(*t, i + 1);
        const quint32 background = CommonSalesController::getSalesGridRowColor(*row);
        const quint32 text = CommonSalesController::getSalesGridTextColor(*row);
        widget->applyColours(background, text);
        for (int k = 0; k < row->multipleBatches.size(); ++k) {
            if (SalesBatchRow *batchWidget = m_batchRows.value(row->multipleBatches.at(k).get())) {
                batchWidget->refresh(*t, i + 1, k);
                batchWidget->applyColours(background, text);
            }
        }
    }
    // Comparing with the list offered last time keeps an unrelated refresh from announcing the
    // same suggestions again.
    if (t->itemsSearchList != m_offeredSuggestions) {
        // The screen's search answered (or was emptied): the cell being typed in offers it.
        m_offeredSuggestions = t->itemsSearchList;
        for (SalesItemRow *widget : std::as_const(m_itemRows))
            if (widget->item->field()->hasFocus())
                widget->item->suggestionsArrived();
    }
    refreshBar();
}

int SalesGridSection::tableRowCount() const
{
    // Counts slots, so rows that have no widget yet are included, and so are listed batch rows.
    return int(m_order.size());
}

SalesItemRow *SalesGridSection::itemRowWidget(int rowIndex) const
{
    const auto t = tab();
    if (!t || rowIndex < 0 || rowIndex >= t->itemsList.size())
        return nullptr;
    // Gives null for a row that exists but has not been made yet.
    return m_itemRows.value(t->itemsList.at(rowIndex).get());
}

SalesBatchRow *SalesGridSection::batchRowWidget(int rowIndex, int batchIndex) const
{
    const auto t = tab();
    if (!t || rowIndex < 0 || rowIndex >= t->itemsList.size())
        return nullptr;
    const auto &batches = t->itemsList.at(rowIndex)->multipleBatches;
    if (batchIndex < 0 || batchIndex >= batches.size())
        return nullptr;
    return m_batchRows.value(batches.at(batchIndex).get());
}

// ---- Bottom bar ----

QStringList SalesGridSection::tagTexts() const
{
    QStringList texts;
    for (const BottomTagsContainer::Tag &tag : m_shownTags)
        texts.append(tag.text);
    return texts;
}

QStringList SalesGridSection::shownErrors() const
{
    // Tests visibility relative to the section, so the answer does not depend on the window being
    // on screen.
    return m_errors->isVisibleTo(this) ? m_shownErrors : QStringList();
}

// Derives the bar from the tab's state. Tags and error boxes are rebuilt when their content
// differs from what was last shown, so frequent refreshes do not recreate widgets.
void SalesGridSection::refreshBar()
{
    const auto t = tab();
    if (!t)
        return;
    const QList<BottomTagsContainer::Tag> tags = BottomTagsContainer::tagsFor(*t);
    if (tags != m_shownTags) {
        // The old tags are deleted at once, so they are gone from the layout before the new ones
        // are added.
        qDeleteAll(m_tags->findChildren<BottomTagsContainer *>(QString(), Qt::FindDirectChildrenOnly));
        for (const BottomTagsContainer::Tag &tag : tags)
            m_tags->layout()->addWidget(new BottomTagsContainer(m_config.height, m_config.width, tag, m_tags));
        m_shownTags = tags;
    }
    const QString total = t->totalAmountNet.toText(2);
    if (m_total->text() != total)
        m_total->setText(total);

    const bool past = t->isPastSales;
    const bool view = t->isViewMode;
    m_clip->setVisible(!view);
    // An open bill shows everything. A past bill being edited keeps the payment button without
    // Submit, a past one being viewed shows it disabled, and a plain viewed bill hides the whole
    // block.
    m_paymentBlock->setVisible(!view || past);
    m_submit->setVisible(!view && !past);
    const bool paymentEnabled = !t->totalAmountNet.isZero() && !view;
    m_paymentDetails->setEnabled(paymentEnabled);
    // With a total of 500 and 500 unsettled, the payment button is highlighted and Submit is
    // disabled. Once the unsettled balance is 0 the two change over.
    const bool due = !t->totalAmountNet.isZero() && t->unsettledBalance != 0;
    m_paymentDetails->setBackground(QColor(due ? 0xFF34A0A4 : 0xFF7F7F7F));
    // The total needs to be nonzero, not positive, so a bill with a negative total can be
    // submitted as well. The loading flag disables the button while a submission is running.
    const bool submitEnabled =
        t->unsettledBalance == 0 && !t->totalAmountNet.isZero() && !view && !t->isSubmitLoading;
    m_submit->setEnabled(submitEnabled);
    m_submit->setLoading(t->isSubmitLoading);

    // With showsErrors off the list is empty, which also hides the box below; the cell marks are
    // still applied.
    const QStringList errors = m_config.showsErrors ? t->errorProvider->errors : QStringList();
    if (errors != m_shownErrors) {
        qDeleteAll(m_errors->findChildren<BottomErrorBox *>(QString(), Qt::FindDirectChildrenOnly));
        if (!errors.isEmpty())
            m_errors->layout()->addWidget(new BottomErrorBox(errors, m_config.height, m_config.width, m_errors));
        m_shownErrors = errors;
    }
    m_errors->setVisible(!errors.isEmpty());
    applyMarks();
}

bool SalesGridSection::isSubmitEnabled() const
{
    return m_submit->isEnabled() && m_submit->isVisibleTo(this);
}

bool SalesGridSection::isPaymentDetailsEnabled() const
{
    return m_paymentDetails->isEnabled() && m_paymentDetails->isVisibleTo(this);
}

void SalesGridSection::notify()
{
    if (m_tabProvider)
        m_tabProvider->notifyListeners();
}

void SalesGridSection::warn(const QString &text)
{
    if (m_seams.warn)
        m_seams.warn(this, text);
}

QCoro::Task<bool> SalesGridSection::confirm(QString title, QString message)
{
    // Without a dialog set, the answer is yes and the caller goes ahead.
    if (!m_seams.confirm)
        co_return true;
    co_return co_await m_seams.confirm(this, std::move(title), std::move(message));
}

// Checks the customer, settles pending edits, prepares the balance and then waits for the dialog.
// The local reference keeps the tab alive meanwhile, and the section itself is checked again
// before it is used.
QCoro::Task<void> SalesGridSection::openPaymentDetails()
{
    const auto t = tab();
    if (!t)
        co_return;
    QPointer<SalesGridSection> self(this);
    if (t->selectedCustomer.userID.isEmpty()) {
        warn(QStringLiteral("Please select customer to proceed with payment details"));
        co_return;
    }
    // The payment is taken for the bill as typed: an edit still in its pause
    // would otherwise recalculate after the dialog and clear the payment
    // entered against the old total.
    settlePendingEdits();
    // Worked out after the edits are settled, because they can change the total. A total of
    // exactly zero counts as a return here.
    const bool isReturn = t->totalAmountNet <= Money();
    Logger::writeLog(kSalesTag + (isReturn ? QStringLiteral(" opening negative payment dialog")
                                           : QStringLiteral(" opening positive payment dialog")));
    // Advances are set before the balance is calculated, and both before the dialog opens on the
    // tab.
    PaymentDetailsDialog::presetAdvances(*t);
    MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*t);
    if (m_seams.openPaymentDialog)
        co_await m_seams.openPaymentDialog(t, isReturn, this);
    if (!self)
        co_return;
    self->notify();
    self->focusSubmitWhenPaid();
}

void SalesGridSection::focusSubmitWhenPaid()
{
    // The dialog's own request came while the button was still greyed by the
    // old balance.
    const auto t = tab();
    if (t && isSubmitEnabled())
        SalesTabFocus::of(t)->submitButtonFocus.requestFocus();
}

// Settles the edits, waits for the controller to submit, then refreshes and decides on the focus.
// The tab is held by a shared pointer, so its rows and errors can still be read after the wait.
QCoro::Task<void> SalesGridSection::submit()
{
    const auto t = tab();
    if (!t || !m_mainSalesControllers)
        co_return;
    QPointer<SalesGridSection> self(this);
    // Every edit is settled first: a pending allocation or expiry check of a
    // row runs now, so the bill goes out from batch rows that match its cells.
    settlePendingEdits();
    // Held as a guarded local instead of the member, since the section may be gone before the call
    // finishes.
    QPointer<MainSalesControllers> controllers = m_mainSalesControllers;
    // The bar greys and shows the spinner through submissionStateChanged.
    co_await controllers->onPressSubmit(t, this, m_config.height, m_config.width);
    if (self) {
        // A submission that leaves the tab without rows hands over to the customer search.
        if (t->itemsList.isEmpty())
            SalesTabFocus::of(t)->customerSearchFocus.requestFocus();
        self->notify();
        // The requested refresh would come a turn later; this one puts the rows in place before
        // the deferred focus request below.
        self->refreshNow();
        // A refused one gives the keys to the first cell its checks failed, or back to
        // Submit: the greyed button lost them to the window's next control (the store
        // switcher, where Enter opens the store list).
        // Asked once the rows the refusal rebuilt are in place.
        if (!t->itemsList.isEmpty() && !t->errorProvider->errors.isEmpty())
            QTimer::singleShot(0, self, [self] {
                if (self && !self->focusFirstFailure())
                    self->focusSubmitWhenPaid();
            });
    }
}

QCoro::Task<void> SalesGridSection::attachPrescription()
{
    const auto t = tab();
    // The flag is set for as long as a file window is open, so a second press of the clip does
    // nothing.
    if (!t || !m_tabProvider || t->isExternalWindowOpen)
        co_return;
    QPointer<SalesGridSection> self(this);
    // After the wait the work goes through the provider, so a chosen file still reaches the tab if
    // the grid is gone by then.
    QPointer<SalesTabProvider> provider = m_tabProvider;
    provider->setExternalWindowOpen(true);
    std::optional<QString> file;
    try {
        if (m_seams.browsePrescription)
            file = co_await m_seams.browsePrescription(this);
    } catch (...) {
        // A failed selection counts as none. Catching it here lets the code go on to clear the
        // flag; otherwise the clip would stay blocked.
        file.reset();
    }
    if (!provider)
        co_return;
    if (file && !file->isEmpty())
        provider->setPrescriptionAttached(*file);
    provider->setExternalWindowOpen(false);
}

void SalesGridSection::clearAllRows()
{
    const auto t = tab();
    if (!t || !m_tabProvider)
        return;
    m_tabProvider->clearAllRows();
    // The totals are recalculated for the emptied bill before listeners are told.
    if (m_commonSalesProvider)
        m_commonSalesProvider->completeCalculationController(*t);
    notify();
}

// ---- Timers ----

void SalesGridSection::scheduleRecalculation()
{
    m_recalculationTimer->stop();
    // Remembers where the focus was when the edit was made, so recalculate can return it there
    // after the redraw. Each new call moves both the pause and the remembered editor on.
    m_recalculationFocus = QApplication::focusWidget();
    m_recalculationTimer->start();
}

// Calculates first and redraws afterwards. It can also be called before the pause is over, which
// is why the timer is stopped here.
void SalesGridSection::recalculate()
{
    m_recalculationTimer->stop();
    const auto t = tab();
    if (!t || !m_commonSalesProvider)
        return;
    m_commonSalesProvider->completeCalculationController(*t);
    // Off screen the totals are still right; nothing is redrawn or refocused.
    if (!isVisible())
        return;
    notify();
    refreshNow();
    QPointer<QWidget> focus = m_recalculationFocus;
    // The editor may have been deleted or become read-only during the refresh, so both are tested.
    if (focus && FocusHelper::canTakeFocus(focus))
        FocusHelper::requestFocusSafely(focus);
}

// Delays the handling of a quantity until typing pauses. For the same key a new handler replaces
// the waiting one: typing 1 and then 12 in one row runs just the handler for 12, a second after
// the last change.
void SalesGridSection::scheduleQuantityHandling(const void *key, std::function<void()> handler)
{
    // Another row's pending handling runs now rather than being lost.
    if (m_pendingQuantity && m_pendingQuantityKey != key)
        runPendingQuantity();
    m_pendingQuantityKey = key;
    m_pendingQuantity = std::move(handler);
    m_quantityDebounceTimer->start();
}

// Runs waiting work now instead of after its pause. The recalculation comes last, so one scheduled
// by either handler is carried out as well.
void SalesGridSection::settlePendingEdits()
{
    runPendingQuantity();
    runPendingExpiry();
    if (m_recalculationTimer->isActive())
        recalculate();
}

void SalesGridSection::runPendingQuantity()
{
    m_quantityDebounceTimer->stop();
    // The handler is moved out and the fields cleared before it runs, so it can schedule new work
    // without that being wiped afterwards. An empty handler makes the call harmless when nothing
    // is waiting.
    std::function<void()> handler = std::move(m_pendingQuantity);
    m_pendingQuantity = nullptr;
    m_pendingQuantityKey = nullptr;
    if (handler)
        handler();
}

// Works like the quantity pause but with its own handler and timer, so an expiry edit does not
// displace a waiting quantity.
void SalesGridSection::scheduleExpiryCheck(const void *key, std::function<void()> handler)
{
    if (m_pendingExpiry && m_pendingExpiryKey != key)
        runPendingExpiry();
    m_pendingExpiryKey = key;
    m_pendingExpiry = std::move(handler);
    m_expiryCheckTimer->start();
}

void SalesGridSection::runPendingExpiry()
{
    m_expiryCheckTimer->stop();
    // Cleared before the call for the same reason as in runPendingQuantity.
    std::function<void()> handler = std::move(m_pendingExpiry);
    m_pendingExpiry = nullptr;
    m_pendingExpiryKey = nullptr;
    if (handler)
        handler();
}

bool SalesGridSection::isQuantityPending() const
{
    return m_quantityDebounceTimer->isActive();
}

bool SalesGridSection::isExpiryCheckPending() const
{
    return m_expiryCheckTimer->isActive();
}

bool SalesGridSection::isRecalculationPending() const
{
    return m_recalculationTimer->isActive();
}

// ---- Navigation ----

QList<SalesGridCellRef> SalesGridSection::buildVisibleCellRefs() const
{
    // Lists cells for the whole tab, not just the rows on screen, so the navigator can move to a
    // row that has no widget yet. The handles belong to the row objects, so the list should not be
    // kept past a change of the rows.
    QList<SalesGridCellRef> cells;
    const auto t = tab();
    if (!t)
        return cells;
    using H = SalesReadOnlyHelper;
    using C = SalesGridCol;
    const SalesTabModel &tabModel = *t;
    cells.reserve(t->itemsList.size() * 10);
    for (int i = 0; i < t->itemsList.size(); ++i) {
        SalesGridData &row = *t->itemsList.at(i);
        auto add = [&cells, i](C col, FocusHandle *node, bool readOnly, bool icon = false) {
            SalesGridCellRef ref = SalesGridCellRef::main(col, node, i, icon);
            // Read-only cells stay in the list but cannot be a target, so moves step over them.
            ref.canFocus = !readOnly;
            cells.append(ref);
        };
        add(C::itemName, &row.itemSearchTextFocus, H::isViewOrPastSalesItemReadOnly(tabModel, row));
        add(C::batch, &row.batchSearchTextFocus, H::isViewOrPastSalesItemOrMultiBatchReadOnly(tabModel, row));
        add(C::expiry, &row.expiryDateFocus, H::isViewOrNotManualReturnReadOnly(tabModel, row));
        add(C::qtyBulk, &row.quantityBulkFocus, H::isReadOnlyForParentRowQuantity(tabModel, row));
        add(C::qtyLoose, &row.quantityLooseFocus, H::isLooseQuantityReadOnly(tabModel, row));
        add(C::mrp, &row.mrpFocus, H::isViewOrNotManualReturnReadOnly(tabModel, row));
        add(C::discount, &row.discountFocus, H::isReadOnlyForParentRow(tabModel, row));
        // The flag alone locks the rate here, whatever the number of batches.
        add(C::sellRate, &row.sellRateFocus, H::isReadOnlyForParentRow(tabModel, row) || row.hasMultipleBatches);
        add(C::gst, &row.gstFocus, H::isReadOnlyForParentRowQuantity(tabModel, row));
        // The return icon can take focus while the row has no chosen item and the tab is not in
        // view mode. The last argument marks it as an icon, so Enter presses it instead of moving
        // on.
        add(C::returnIcon, &row.returnIconFocus, t->isViewMode || !row.selectedItem.skuID.isEmpty(), true);
        if (row.multipleBatches.size() >= 2 && row.hasMultipleBatches) {
            // These depend on the parent row alone, so they are worked out once for all of its
            // batch rows.
            const bool batchReadOnly = H::isViewOrPastSalesItemOrMultiBatchReadOnly(tabModel, row);
            const bool expiryReadOnly = H::isViewOrNotManualReturnReadOnly(tabModel, row);
            const bool quantityReadOnly = H::isReadOnlyForParentRowQuantity(tabModel, row);
            const bool looseReadOnly = H::isMultiBatchLooseQuantityReadOnly(tabModel, row);
            for (int k = 0; k < row.multipleBatches.size(); ++k) {
                SalesMultipleBatchGridData &batchRow = *row.multipleBatches.at(k);
                auto child = [&cells, i, k](C col, FocusHandle *node, bool readOnly) {
                    SalesGridCellRef ref = SalesGridCellRef::child(k, col, node, i);
                    ref.canFocus = !readOnly;
                    cells.append(ref);
                };
                // Batch rows have no item name, GST or icon cell. Moving down from one of those
                // columns therefore lands on the batch row's first focusable cell.
                child(C::batch, &batchRow.batchSearchTextFocus, batchReadOnly);
                child(C::expiry, &batchRow.expiryFocus, expiryReadOnly);
                child(C::qtyBulk, &batchRow.quantityBulkFocus, quantityReadOnly);
                child(C::qtyLoose, &batchRow.quantityLooseFocus, looseReadOnly);
                child(C::mrp, &batchRow.mrpFocus, t->isViewMode);
                child(C::discount, &batchRow.discountFocus, quantityReadOnly);
                child(C::sellRate, &batchRow.sellRateFocus, quantityReadOnly);
            }
        }
    }
    return cells;
}

// Makes sure a cell has an editor and is in view. The handle must not be null; focusCell checks
// that before calling.
void SalesGridSection::bindCell(const SalesGridCellRef &cell)
{
    const auto t = tab();
    if (!cell.focusNode->isBound() && t && cell.rowIndex < t->itemsList.size()) {
        // A row out of view gets its cells first, bound to the row's handles.
        const SalesGridData &row = *t->itemsList.at(cell.rowIndex);
        const void *key = &row;
        // The key is the address of the batch row for a child cell and of the item row otherwise,
        // matching how the slots are indexed. A child index out of range falls back to the item
        // row.
        if (cell.childIndex && *cell.childIndex < row.multipleBatches.size())
            key = row.multipleBatches.at(*cell.childIndex).get();
        realize(m_slotIndex.value(key, -1));
    }
    // Read after the row has been made, because that is when the handle may get its widget. It can
    // still be null.
    QWidget *editor = cell.focusNode->widget();
    if (editor && m_scroll)
        m_scroll->ensureWidgetVisible(editor, 0, 20);
}

void SalesGridSection::restoreLastFocus()
{
    m_navigator->restoreLastFocus();
}

// Takes the focus from the first row up to the fields above the grid. The navigator has already
// cleared it, so some control has to receive it here.
void SalesGridSection::leaveUpward(const SalesGridCellRef &from)
{
    const auto t = tab();
    if (!t)
        return;
    if (!t->isCustomerSectionExpanded) {
        // Changed on the model first, so the refresh callback finds the section already expanded.
        t->isCustomerSectionExpanded = true;
        if (m_config.onRefresh)
            m_config.onRefresh();
    }
    QPointer<SalesGridSection> self(this);
    QPointer<QWidget> fromEditor = from.focusNode ? from.focusNode->widget() : nullptr;
    std::weak_ptr<SalesTabModel> weakTab = t;
    // The delay gives the expanded section time to appear before its fields are asked. The doctor
    // field is tried first, then the customer search, and the starting cell gets the focus back if
    // neither can take it.
    QTimer::singleShot(50, this, [self, weakTab, fromEditor] {
        const auto tabNow = weakTab.lock();
        if (!self || !tabNow)
            return;
        const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::of(tabNow);
        if (focus->doctorFieldFocus.canRequestFocus())
            focus->doctorFieldFocus.requestFocus();
        else if (focus->customerSearchFocus.canRequestFocus())
            focus->customerSearchFocus.requestFocus();
        else if (fromEditor)
            FocusHelper::requestFocusSafely(fromEditor);
    });
}

bool SalesGridSection::event(QEvent *event)
{
    if (event->type() == QEvent::Show) {
        // Rows are not made while the grid is hidden, so showing it has to fill the view.
        realizeVisible();
        requestRefresh();
        // The first item cell takes the focus when no control of the screen has
        // it (the page around the grid holding it counts as none).
        QPointer<SalesGridSection> self(this);
        // Runs after the show event has been handled, so a control that takes the focus during it
        // is respected.
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            const QWidget *focused = self->window()->focusWidget();
            if (focused && !focused->isAncestorOf(self))
                return;
            for (const SalesGridCellRef &cell : SalesGridNavigator::orderedForTraversal(self->buildVisibleCellRefs())) {
                if (!cell.canFocus)
                    continue;
                // Binding may create the row first, so the editor is read after it.
                self->bindCell(cell);
                if (QWidget *editor = cell.focusNode->widget())
                    editor->setFocus(Qt::OtherFocusReason);
                return;
            }
        });
    }
    return QWidget::event(event);
}

// ---- Checks at form validation ----

bool SalesGridSection::validateForm()
{
    // Collects every failure rather than stopping at the first, so all messages and marks appear
    // together. It answers true when there is no tab to check.
    const auto t = tab();
    if (!t)
        return true;
    using Checks = SalesGridCellChecks;
    SalesErrorProvider &errors = *t->errorProvider;
    bool valid = true;
    // Marks and first failure belong to one check and start empty each time; messages are added to
    // the tab's error list, which is not emptied here.
    m_marks.clear();
    m_firstFailure.reset();
    auto check = [&](int n, const std::shared_ptr<SalesGridData> &row,
                     const std::shared_ptr<SalesMultipleBatchGridData> &batchRow, Checks::Cell cell,
                     const QString &message) {
        if (message.isEmpty())
            return;
        errors.addError(Checks::rowMessage(n, message));
        // The mark uses the address of the batch row if there is one, otherwise of the item row,
        // together with the cell kind. applyMarks looks it up with the same pair.
        m_marks.insert(CellMark{batchRow ? static_cast<const void *>(batchRow.get()) : row.get(), cell});
        // Only the first failure is kept, so its place follows the order of rows and cells
        // checked.
        if (!m_firstFailure)
            m_firstFailure = FirstFailure{row, batchRow, batchRow != nullptr, cell};
        valid = false;
    };
    for (int i = 0; i < t->itemsList.size(); ++i) {
        const std::shared_ptr<SalesGridData> &row = t->itemsList.at(i);
        // Rows without an item are skipped but still counted: if row 1 is empty and row 2 fails,
        // the message names row 2, as the table does.
        if (row->skuID.isEmpty())
            continue;
        const int n = i + 1;
        for (const Checks::Cell cell : Checks::kItemRowCells)
            check(n, row, nullptr, cell, Checks::itemRowCell(*row, cell));
        // What a line over several batches sells is its batch rows, listed or not.
        if (row->multipleBatches.size() >= 2)
            for (const auto &batchRow : row->multipleBatches)
                for (const Checks::Cell cell : Checks::kBatchRowCells)
                    check(n, row, batchRow, cell, Checks::batchRowCell(*batchRow, cell));
    }
    applyMarks();
    requestRefresh();
    return valid;
}

// Sends the focus to the cell that failed first in the last check. False means it could not,
// because nothing failed, the row is gone or there is no matching cell, and submit then tries the
// Submit button.
bool SalesGridSection::focusFirstFailure()
{
    if (!m_firstFailure)
        return false;
    using Cell = SalesGridCellChecks::Cell;
    const std::shared_ptr<SalesGridData> row = m_firstFailure->row.lock();
    if (!row)
        return false;
    const FocusHandle *handle = nullptr;
    // The flag is needed because a weak reference to a deleted batch row looks the same as one
    // that was never set.
    if (m_firstFailure->inBatchRow) {
        const std::shared_ptr<SalesMultipleBatchGridData> batch = m_firstFailure->batchRow.lock();
        if (!batch)
            return false;
        switch (m_firstFailure->cell) {
        case Cell::Mrp: handle = &batch->mrpFocus; break;
        case Cell::Discount: handle = &batch->discountFocus; break;
        case Cell::SellRate: handle = &batch->sellRateFocus; break;
        case Cell::Expiry: handle = &batch->expiryFocus; break;
        // Batch rows have no GST cell, so the handle stays null and the result is false.
        case Cell::Gst: break;
        }
    } else {
        switch (m_firstFailure->cell) {
        case Cell::Expiry: handle = &row->expiryDateFocus; break;
        case Cell::Mrp: handle = &row->mrpFocus; break;
        case Cell::Discount: handle = &row->discountFocus; break;
        case Cell::SellRate: handle = &row->sellRateFocus; break;
        case Cell::Gst: handle = &row->gstFocus; break;
        }
    }
    return handle && handle->requestFocus();
}

// Shows the marks of the last validation on the widgets that exist and drops those no longer due.
// It can run at any time, since each cell is checked again against its current value.
void SalesGridSection::applyMarks()
{
    using Checks = SalesGridCellChecks;
    const auto t = tab();
    // A mark goes with its error: once the tab's messages are gone (the bill
    // cleared, a new check begun) and once its cell passes its check.
    if (!t || t->errorProvider->errors.isEmpty())
        m_marks.clear();
    // With no marks left, one more pass is still needed if some were shown before, to clear them
    // from the editors.
    if (m_marks.isEmpty() && !m_marksShown)
        return;
    // A corrected cell loses its mark for good. If it becomes wrong again, it stays unmarked until
    // the next validation, so typing does not flash errors.
    const auto stillMarked = [this](const void *key, Checks::Cell cell, bool fails) {
        const CellMark mark{key, cell};
        if (!fails)
            m_marks.remove(mark);
        return fails && m_marks.contains(mark);
    };
    for (SalesItemRow *widget : std::as_const(m_itemRows)) {
        const std::shared_ptr<SalesGridData> row = widget->row();
        const bool checked = row && !row->skuID.isEmpty();
        const std::array<std::pair<Checks::Cell, SalesGridCellEditor *>, 5> cells{
            {{Checks::Cell::Expiry, widget->expiry},
             {Checks::Cell::Mrp, widget->mrp},
             {Checks::Cell::Discount, widget->discount},
             {Checks::Cell::SellRate, widget->sellRate},
             {Checks::Cell::Gst, widget->gst}}};
        // The tests run left to right, so a missing row is not read and a row without an item
        // shows no mark.
        for (const auto &[cell, editor] : cells)
            editor->setInvalid(checked && stillMarked(row.get(), cell, !Checks::itemRowCell(*row, cell).isEmpty()));
    }
    for (SalesBatchRow *widget : std::as_const(m_batchRows)) {
        const std::shared_ptr<SalesGridData> row = widget->parentRow();
        const std::shared_ptr<SalesMultipleBatchGridData> batchRow = widget->batchRow();
        const bool checked = row && batchRow && !row->skuID.isEmpty();
        // These are the cells of a batch row that can show a mark; each is looked up under the
        // batch row's own address.
        const std::array<std::pair<Checks::Cell, SalesGridCellEditor *>, 3> cells{
            {{Checks::Cell::Mrp, widget->mrp},
             {Checks::Cell::Discount, widget->discount},
             {Checks::Cell::SellRate, widget->sellRate}}};
        for (const auto &[cell, editor] : cells)
            editor->setInvalid(checked
                               && stillMarked(batchRow.get(), cell, !Checks::batchRowCell(*batchRow, cell).isEmpty()));
    }
    // Remembered for the early return above on the next call.
    m_marksShown = !m_marks.isEmpty();
}
