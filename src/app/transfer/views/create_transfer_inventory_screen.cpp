/*
 * Builds the page on which a transfer order is put together and steers its keyboard. The provider
 * holds the order and its flags; each change it signals runs rebuild, which refreshes the parts
 * and matches the row widgets to the order items by index. Keys come in through a filter on the
 * application and pass from the fixed bindings to the shortcut helper and then to cell movement.
 * Movement works on a list of cells made afresh for each key, so it follows the current rows and
 * view mode. The last focused cell is remembered for the return to the application.
 */
#include "transfer/views/create_transfer_inventory_screen.h"

#include "core/logging/logger.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "sales/view/bottom_error_box.h"
#include "shortcuts/helpers/inventory_transfer_shortcuts_helper.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "transfer/views/inventory_transfer_side_view.h"
#include "transfer/views/table_header.h"
#include "transfer/views/table_row_widget.h"
#include "transfer/views/total_footer.h"
#include "transfer/views/transfer_to_header.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/busy_spinner.h"
#include "widgets/focus_helper.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

const QString kSection = QStringLiteral("Inventory");
// How long a focus request waits, in milliseconds: after the first show, when Up leaves the first
// row for the store field, and when the application becomes active again.
constexpr int kInitialFocusDelayMs = 50;
constexpr int kUpToStoreDelayMs = 50;
constexpr int kResumeDelayMs = 100;

void log(const QString &text)
{
    Logger::writeLog(QStringLiteral("INVENTORY_TRANSFER: ") + text, true);
}

// Takes an exception_ptr so that a catch-all handler can pass std::current_exception() and still
// get the message. The pointer is rethrown to learn its type; a null one, or an exception not
// derived from std::exception, gives "unknown error".
QString errorText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

// The lambda ignores its arguments and dereferences the shared provider, which therefore has to
// exist by the time the page is made.
const ScreenRegistration transferRegistration(CreateTransferInventoryScreen::kScreenName, [](const QVariantList &) {
    return new CreateTransferInventoryScreen(*SharedStates::get<TransferInventoryProvider>());
});

// The search box whose field this is, when its options list is open.
bool optionsListOpenFor(QWidget *focus)
{
    // Climbs from the focused field to the nearest search box, and that box alone decides: another
    // input inside it gives false even while its list is open. Without focus the loop does not
    // run.
    for (QWidget *up = focus ? focus->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto *box = qobject_cast<CommonSearchBase *>(up))
            return box->field() == focus && box->isListShown();
    return false;
}

} // namespace

CreateTransferInventoryScreen::CreateTransferInventoryScreen(TransferInventoryProvider &provider, QWidget *parent)
    : QWidget(parent), m_provider(provider)
{
    setObjectName(kScreenName);
    setProperty("screenClass", kScreenName);
    // Noted before the first show calls setCollapse, which would overwrite the state found on
    // opening. Without a store there is no provider to ask.
    if (CollapseProvider *collapse = SharedStates::store() ? SharedStates::get<CollapseProvider>() : nullptr)
        m_sidebarCollapsedAtOpen = collapse->isCollapsed;
    becomeTracked();
    // The grid opens with at least one row to type in. This comes before the provider is
    // connected, so a change signalled by addItem cannot reach rebuild while its widgets do not
    // exist. An order already in the provider is kept.
    if (m_provider.orderItems.isEmpty())
        m_provider.addItem();

    const double h = Responsive::windowSize(this).height();
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("transferContent"));
    auto *scrollOuter = new QVBoxLayout(m_content);
    scrollOuter->setContentsMargins(8, int(h * 0.015), 8, 4);
    scrollOuter->setSpacing(6);
    auto *heading = new QLabel(QStringLiteral("Manage Inventory > Create Transfer Order"), m_content);
    heading->setObjectName(QStringLiteral("transferHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    scrollOuter->addWidget(heading);
    scrollOuter->addWidget(buildTopIconsRow());
    m_storeHeader = new TransferToHeader(m_provider, m_content);
    scrollOuter->addWidget(m_storeHeader);
    m_tableHeader = new TableHeader(m_provider, m_content);
    scrollOuter->addWidget(m_tableHeader);

    // Page 0 holds the rows and page 1 the spinner. The rebuild switches by these numbers, so the
    // order of the two addWidget calls matters.
    m_gridStack = new QStackedWidget(m_content);
    m_gridStack->setObjectName(QStringLiteral("transferGridArea"));
    m_scroll = new QScrollArea(m_gridStack);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area itself takes no focus, which leaves it to the cells inside.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_rowsBox = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // The closing stretch pushes the rows to the top, and syncRows counts on it being the last
    // item of the layout.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_rowsBox);
    m_gridStack->addWidget(m_scroll);
    auto *progressPage = new QWidget(m_gridStack);
    auto *progressLayout = new QVBoxLayout(progressPage);
    m_progress = new BusySpinner(32, Qt::black, 3, progressPage);
    m_progress->setObjectName(QStringLiteral("transferProgress"));
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_gridStack->addWidget(progressPage);
    scrollOuter->addWidget(m_gridStack);

    m_footer = new TotalFooter(m_provider, m_content);
    scrollOuter->addWidget(m_footer);
    // An error strip is placed here by rebuild when there are messages; until then the slot only
    // keeps its minimum height.
    m_errorSlot = new QWidget(m_content);
    auto *errorLayout = new QVBoxLayout(m_errorSlot);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_errorSlot->setMinimumHeight(8);
    scrollOuter->addWidget(m_errorSlot);
    scrollOuter->addStretch(1);

    auto *sidePanel = new QWidget;
    sidePanel->setObjectName(QStringLiteral("transferSidePanel"));
    sidePanel->setAttribute(Qt::WA_StyledBackground);
    sidePanel->setStyleSheet(QStringLiteral("#transferSidePanel { background: white; }"));
    auto *sideLayout = new QVBoxLayout(sidePanel);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_side = new InventoryTransferSideView(m_provider, sidePanel);
    sideLayout->addWidget(m_side);

    CommonStructureView::setShowOptionWidget(false);
    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    options.showSideWidget = true;
    options.sideWidget = sidePanel;
    m_scaffold = new CommonStructureView(m_content, [](QJsonObject) {}, [] {}, kSection, false, options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Becomes null when the page is destroyed, so the lambdas below can tell whether there is
    // still a page to work on.
    const QPointer<CreateTransferInventoryScreen> self(this);
    connect(&m_provider, &ChangeNotifier::changed, this, &CreateTransferInventoryScreen::rebuild);
    connect(&m_provider, &TransferInventoryProvider::storeFocusRequested, this, [self] {
        if (self)
            FocusHelper::requestFocusSafely(self->m_storeHeader->storeField());
    });
    // The row may have been added by the change just told: its cell is looked up on the next turn.
    connect(&m_provider, &TransferInventoryProvider::itemFocusRequested, this, [self](qsizetype index) {
        QTimer::singleShot(0, self, [self, index] {
            if (TableRowWidget *row = self ? self->rowAt(index) : nullptr)
                FocusHelper::requestFocusSafely(row->itemField());
        });
    });
    // Waits one turn of the event loop for the same reason as the item cell: the row may not have
    // its widget yet.
    connect(&m_provider, &TransferInventoryProvider::bulkFocusRequested, this, [self](qsizetype index) {
        QTimer::singleShot(0, self, [self, index] {
            if (TableRowWidget *row = self ? self->rowAt(index) : nullptr)
                FocusHelper::requestFocusSafely(row->bulkField());
        });
    });
    // The cell last focused, for the return to the application.
    connect(qApp, &QApplication::focusChanged, this, [self](QWidget *, QWidget *now) {
        // Only widgets inside the rows are noted. Moving on to the store field, a button or
        // another window leaves the last cell in place.
        if (self && now && self->m_rowsBox->isAncestorOf(now))
            self->m_lastFocused = now;
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &CreateTransferInventoryScreen::applicationStateChanged);
    // On the application object the filter is offered the events of other pages and windows too,
    // which is why eventFilter narrows them down before acting.
    qApp->installEventFilter(this);
    // Comes last because it refreshes the headers, the rows, the footer and the Save button, all
    // of which must exist by now.
    rebuild();
}

// The provider is only referenced, not owned, so the order in it stays when the page goes; just
// its search is cancelled.
CreateTransferInventoryScreen::~CreateTransferInventoryScreen()
{
    qApp->removeEventFilter(this);
    m_provider.cancelSearch();
}

// Names this page as the current screen and registers the reader that describes its rows. It runs
// on opening and again on each return, since a page shown in between may have registered itself.
void CreateTransferInventoryScreen::becomeTracked()
{
    ScreenTrackingService::setCurrentScreen(kTrackingName, this);
    const QPointer<CreateTransferInventoryScreen> guard(this);
    // The reader may be called after the page is gone and then answers with nothing, which differs
    // from an empty list for a grid without rows.
    GlobalGridFocusService::registerRowReader(kTrackingName, [guard](QWidget *) -> std::optional<QList<GridRow>> {
        if (!guard)
            return std::nullopt;
        QList<GridRow> rows;
        const auto &items = guard->m_provider.orderItems;
        rows.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            GridRow row{items.at(i).product.skuID.trimmed(), {}};
            // The target is set only if the row has a widget now, and it looks the widget up again
            // when called. A row removed in the meantime gives null instead of a stale pointer.
            if (guard->rowAt(i))
                row.focusTarget = [guard, i]() -> QWidget * {
                    TableRowWidget *widget = guard ? guard->rowAt(i) : nullptr;
                    return widget ? widget->itemField() : nullptr;
                };
            rows.append(row);
        }
        return rows;
    });
}

QWidget *CreateTransferInventoryScreen::buildTopIconsRow()
{
    const QPointer<CreateTransferInventoryScreen> self(this);
    auto *row = new QWidget(m_content);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_refresh = new QToolButton(row);
    m_refresh->setObjectName(QStringLiteral("transferRefresh"));
    m_refresh->setIcon(AppIcons::icon(AppIcons::Kind::Refresh));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAutoRaise(true);
    // Does the same as Ctrl+R in handleFixedBinding.
    connect(m_refresh, &QToolButton::clicked, this, [self] {
        if (self)
            self->m_provider.clear_grid();
    });
    layout->addWidget(m_refresh);
    m_shortcuts = new QToolButton(row);
    m_shortcuts->setObjectName(QStringLiteral("transferShortcuts"));
    m_shortcuts->setIcon(AppIcons::icon(AppIcons::Kind::Help));
    m_shortcuts->setAutoRaise(true);
    m_shortcuts->setToolTip(shortcutsTooltipMessage());
    connect(m_shortcuts, &QToolButton::clicked, this, [self] {
        if (self)
            KeyboardShortcutsDialog::show(self, InventoryTransferShortcutsHelper::getInventoryTransferShortcuts());
    });
    layout->addWidget(m_shortcuts);
    const QSizeF window = Responsive::windowSize(this);
    // Nothing is bound to it yet: an order is kept by the provider until it is sent.
    m_save = topActionButton(QStringLiteral("Save"), Qt::black, QColor(0xbd, 0xbd, 0xbd),
                             AppIcons::icon(AppIcons::Kind::Save), [] {}, window.height() * 0.03, window.width() * 0.05,
                             0.15, false, row);
    m_save->setObjectName(QStringLiteral("transferSave"));
    layout->addWidget(m_save);
    layout->addStretch(1);
    return row;
}

QString CreateTransferInventoryScreen::shortcutsTooltipMessage()
{
    // Made from the same shortcut list as the dialog, so the tooltip and the dialog agree.
    return KeyboardShortcutsDialog::tooltipMessage(InventoryTransferShortcutsHelper::getInventoryTransferShortcuts());
}

QWidget *CreateTransferInventoryScreen::gridArea() const { return m_gridStack; }

// Checks both counts because widgets and items differ between a change in the provider and the
// next syncRows. With three widgets and two items, index 2 gives null although a widget is still
// there. Callers have to expect null.
TableRowWidget *CreateTransferInventoryScreen::rowAt(qsizetype index) const
{
    if (index < 0 || index >= m_rows.size() || index >= m_provider.orderItems.size())
        return nullptr;
    return m_rows.at(index);
}

// A row widget belongs to a position, not to an item, so widgets are added and removed only at the
// end. When item 1 of four is removed, the fourth widget goes and the refresh below makes widgets
// 1 and 2 show the items that moved up.
void CreateTransferInventoryScreen::syncRows()
{
    const qsizetype wanted = m_provider.orderItems.size();
    while (m_rows.size() < wanted) {
        auto *row = new TableRowWidget(m_rows.size(), m_provider, m_rowsBox);
        // The last layout item is the stretch; inserting just before it keeps the rows in order
        // from the top.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_rows.append(row);
    }
    while (m_rows.size() > wanted) {
        // Later: the row may be the one whose delete icon is being pressed.
        TableRowWidget *row = m_rows.takeLast();
        // Taken out of the layout and hidden at once, so the grid closes up although the deletion
        // waits for the event loop.
        m_rowsLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // The index is set before the refresh, which reads the item at that position.
        m_rows[i]->setIndex(i);
        m_rows[i]->refresh();
    }
}

// Runs on each change the provider signals, so it updates the existing widgets and replaces only
// the error strip.
void CreateTransferInventoryScreen::rebuild()
{
    const double h = Responsive::windowSize(this).height();
    m_storeHeader->refresh();
    m_tableHeader->refresh();
    syncRows();
    // An expanded header leaves less room for the grid: in a window 1000 high it gets 450 instead
    // of 550.
    m_gridStack->setFixedHeight(int(h * (m_provider.isHeaderExpanded ? 0.45 : 0.55)));
    m_gridStack->setCurrentIndex(m_provider.isSubmitting ? 1 : 0);
    m_footer->refresh();
    m_save->setVisible(!m_provider.isViewMode);
    // The strip is replaced only when the messages differ from those shown; other changes, such as
    // a typed quantity, leave it standing.
    if (m_provider.errorMessages != m_shownErrors) {
        m_shownErrors = m_provider.errorMessages;
        // Deleting the widget also takes it out of the slot's layout, and clearing the pointer
        // keeps the next run from deleting it twice.
        delete m_errorStrip;
        m_errorStrip = nullptr;
        if (!m_shownErrors.isEmpty()) {
            const QSizeF window = Responsive::windowSize(this);
            m_errorStrip = new BottomErrorBox(m_shownErrors, window.height(), window.width(), m_errorSlot);
            m_errorStrip->setObjectName(QStringLiteral("transferErrorStrip"));
            m_errorSlot->layout()->addWidget(m_errorStrip);
        }
    }
}

void CreateTransferInventoryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a restored window, and is no return
    // from another page.
    if (event->spontaneous())
        return;
    const QPointer<CreateTransferInventoryScreen> self(this);
    if (m_firstShowDone) {
        // Back from a page laid over this one.
        becomeTracked();
        return;
    }
    m_firstShowDone = true;
    // Put off to the next turn of the event loop, so the sidebar and the history request are dealt
    // with after the show event has been handled.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (SharedStates::store())
            if (CollapseProvider *collapse = SharedStates::get<CollapseProvider>())
                collapse->setCollapse(StoreSettings::defaultSidebarUserPreference, true);
        fireAndForget(self->m_provider.fetchHistory(self), QStringLiteral("transfer history"));
    });
    QTimer::singleShot(kInitialFocusDelayMs, this, [self] {
        if (self)
            self->focusOnTransferTo();
    });
}

// On activation, focus returns to the remembered cell, or to the store field when there is none,
// after the same delay either way. A hidden page does nothing, so it cannot pull focus from the
// page on top.
void CreateTransferInventoryScreen::applicationStateChanged(Qt::ApplicationState state)
{
    if (!isVisible())
        return;
    if (state == Qt::ApplicationActive) {
        if (m_lastFocused) {
            FocusHelper::requestFocusSafely(m_lastFocused, kResumeDelayMs);
            log(QStringLiteral("Restored focus after app resume"));
        } else {
            const QPointer<CreateTransferInventoryScreen> self(this);
            QTimer::singleShot(kResumeDelayMs, this, [self] {
                if (self)
                    self->focusOnTransferTo();
            });
        }
        return;
    }
    QPointer<QWidget> focused;
    // The helper fills in the widget, which counts only if it also returns true. It is given the
    // whole content, not just the rows.
    if (FocusHelper::rememberFocusOnLeave(m_content, state, focused) && focused) {
        m_lastFocused = focused;
        log(QStringLiteral("Stored focus node before app pause/inactive"));
    }
}

// ---- cells ----

QList<TransferGridCellRef> CreateTransferInventoryScreen::visibleCellRefs() const
{
    // Lists the cells row by row from left to right, the order in which next and previous walk
    // them. The batch cell is left out once two batches are selected, and the loose cell for
    // products not sold loose. A loose product with two batches gives item, bulk and loose; view
    // mode leaves only item and bulk.
    QList<TransferGridCellRef> cells;
    const bool viewMode = m_provider.isViewMode;
    for (qsizetype i = 0; i < m_provider.orderItems.size(); ++i) {
        TableRowWidget *row = rowAt(i);
        if (!row)
            continue;
        const auto &item = m_provider.orderItems.at(i);
        cells.append({i, TransferGridCol::itemName, row->itemField()});
        if (item.selectedBatches.size() < 2 && !viewMode)
            cells.append({i, TransferGridCol::batch, row->batchField()});
        cells.append({i, TransferGridCol::qtyBulk, row->bulkField()});
        if (item.product.sellLoose && !viewMode)
            cells.append({i, TransferGridCol::qtyLoose, row->looseField()});
    }
    return cells;
}

std::optional<TransferGridCellRef>
CreateTransferInventoryScreen::currentCellRef(const QList<TransferGridCellRef> &cells) const
{
    // Matches by widget, so focus in the store header or on a button gives nothing. Callers use
    // that to tell whether the cursor is in the grid.
    QWidget *focus = QApplication::focusWidget();
    for (const TransferGridCellRef &cell : cells)
        if (focus && cell.focusNode == focus)
            return cell;
    return std::nullopt;
}

namespace {

bool focusable(const TransferGridCellRef &cell)
{
    return FocusHelper::canTakeFocus(cell.focusNode);
}

qsizetype indexOf(const QList<TransferGridCellRef> &cells, const TransferGridCellRef &cell)
{
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (cells.at(i).focusNode == cell.focusNode)
            return i;
    return -1;
}

} // namespace

// Cells that cannot take focus are stepped over. With focus outside the grid it enters at the
// first usable cell; past the last one it stays where it is.
void CreateTransferInventoryScreen::moveGridNext()
{
    const QList<TransferGridCellRef> cells = visibleCellRefs();
    if (cells.isEmpty())
        return;
    const auto current = currentCellRef(cells);
    if (!current) {
        const auto first = std::find_if(cells.cbegin(), cells.cend(), focusable);
        if (first != cells.cend())
            FocusHelper::requestFocusSafely(first->focusNode);
        return;
    }
    for (qsizetype i = indexOf(cells, *current) + 1; i < cells.size(); ++i)
        if (focusable(cells.at(i))) {
            FocusHelper::moveFocusToNode(current->focusNode, cells.at(i).focusNode);
            return;
        }
}

// The mirror of moveGridNext, entering at the last usable cell, except that going back from the
// first one leads to the store field.
void CreateTransferInventoryScreen::moveGridPrev()
{
    const QList<TransferGridCellRef> cells = visibleCellRefs();
    if (cells.isEmpty())
        return;
    const auto current = currentCellRef(cells);
    if (!current) {
        const auto last = std::find_if(cells.crbegin(), cells.crend(), focusable);
        if (last != cells.crend())
            FocusHelper::requestFocusSafely(last->focusNode);
        return;
    }
    for (qsizetype i = indexOf(cells, *current) - 1; i >= 0; --i)
        if (focusable(cells.at(i))) {
            FocusHelper::moveFocusToNode(current->focusNode, cells.at(i).focusNode);
            return;
        }
    FocusHelper::moveFocusToNode(current->focusNode, m_storeHeader->storeField());
}

void CreateTransferInventoryScreen::moveGridVertical(bool down)
{
    const QList<TransferGridCellRef> cells = visibleCellRefs();
    const auto current = cells.isEmpty() ? std::nullopt : currentCellRef(cells);
    if (!current)
        return;
    // Each row key once, in the order shown, so that moving up or down is a step of one in this
    // list.
    QStringList rowOrder;
    for (const TransferGridCellRef &cell : cells)
        if (!rowOrder.contains(cell.rowKey()))
            rowOrder.append(cell.rowKey());
    const qsizetype position = rowOrder.indexOf(current->rowKey());
    // Above the first row lies the store field.
    if (!down && position == 0) {
        current->focusNode->clearFocus();
        FocusHelper::requestFocusSafely(m_storeHeader->storeField(), kUpToStoreDelayMs);
        return;
    }
    const qsizetype target = down ? position + 1 : position - 1;
    // Reached by Down in the last row, which leaves focus untouched.
    if (target < 0 || target >= rowOrder.size())
        return;
    const QString targetKey = rowOrder.at(target);
    const TransferGridCellRef *sameColumn = nullptr;
    const TransferGridCellRef *firstInRow = nullptr;
    for (const TransferGridCellRef &cell : cells) {
        if (cell.rowKey() != targetKey || !focusable(cell))
            continue;
        if (!firstInRow)
            firstInRow = &cell;
        if (cell.col == current->col && !sameColumn)
            sameColumn = &cell;
    }
    // The same column is preferred, then the row's first usable cell: Down from a loose quantity
    // to a product without one lands on the item name.
    const TransferGridCellRef *chosen = sameColumn ? sameColumn : firstInRow;
    current->focusNode->clearFocus();
    if (chosen)
        FocusHelper::requestFocusSafely(chosen->focusNode);
}

void CreateTransferInventoryScreen::moveToFirstCellFrom(QWidget *from)
{
    const QList<TransferGridCellRef> cells = visibleCellRefs();
    const auto first = std::find_if(cells.cbegin(), cells.cend(), focusable);
    if (first != cells.cend())
        FocusHelper::moveFocusToNode(from, first->focusNode);
}

// A row counts as empty when its SKU is blank after trimming. The target starts at 0, so with
// items A, B and a blank one it is row 2, and with no blank row it is the first.
void CreateTransferInventoryScreen::focusOnFirstEmptyRow()
{
    try {
        const auto &items = m_provider.orderItems;
        if (items.isEmpty()) {
            log(QStringLiteral("No items in grid to focus on"));
            return;
        }
        qsizetype target = 0;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items.at(i).product.skuID.trimmed().isEmpty()) {
                target = i;
                break;
            }
        TableRowWidget *row = rowAt(target);
        if (!row) {
            log(QStringLiteral("Focus index ") + QString::number(target) + QStringLiteral(" out of range"));
            return;
        }
        if (FocusHelper::canTakeFocus(row->itemField())) {
            row->itemField()->setFocus(Qt::ShortcutFocusReason);
            log(QStringLiteral("Focus moved to first empty row (index: ") + QString::number(target)
                + QStringLiteral(")"));
        } else {
            log(QStringLiteral("Cannot request focus on row ") + QString::number(target));
        }
    } catch (...) {
        log(QStringLiteral("Error focusing on first empty row: ") + errorText(std::current_exception()));
    }
}

void CreateTransferInventoryScreen::focusOnTransferTo()
{
    QLineEdit *field = m_storeHeader->storeField();
    if (FocusHelper::canTakeFocus(field)) {
        field->setFocus(Qt::OtherFocusReason);
        log(QStringLiteral("Focus moved to Transfer To field"));
    }
}

// ---- keys ----

bool CreateTransferInventoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true from here keeps the key from the focused control; false lets the control
    // handle it as usual.
    if (event->type() != QEvent::KeyPress || !isVisible())
        return QWidget::eventFilter(watched, event);
    QWidget *focus = QApplication::focusWidget();
    // Once per key, at the control that has it, and only inside this page's content.
    if (!focus || watched != focus || !m_content->isAncestorOf(focus))
        return QWidget::eventFilter(watched, event);
    return handleKey(static_cast<QKeyEvent *>(event)) || QWidget::eventFilter(watched, event);
}

bool CreateTransferInventoryScreen::handleFixedBinding(QKeyEvent *key)
{
    // The keypad flag is dropped so that keypad keys match as well. The rest is compared for
    // equality, so Ctrl+Shift+R is not taken for Ctrl+R.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Return && mods == Qt::ShiftModifier) {
        // A past transfer shown read-only is never sent again.
        if (!m_provider.isViewMode)
            fireAndForget(m_provider.submitOrder(this), QStringLiteral("transfer submission"));
        return true;
    }
    if (key->key() == Qt::Key_R && mods == Qt::ControlModifier) {
        m_provider.clear_grid();
        return true;
    }
    if (key->key() == Qt::Key_B && mods == Qt::ControlModifier) {
        m_provider.toggleExpandedView();
        return true;
    }
    if (key->key() == Qt::Key_Delete && mods == Qt::ShiftModifier) {
        // The key is swallowed in view mode too, so it neither removes a row nor edits text in the
        // cell.
        if (m_provider.isViewMode)
            return true;
        // The row comes from the focused cell; with focus elsewhere nothing is removed, yet the
        // key is still used up.
        const auto current = currentCellRef(visibleCellRefs());
        if (current && current->row >= 0 && current->row < m_provider.orderItems.size())
            m_provider.removeItem(current->row);
        return true;
    }
    return false;
}

bool CreateTransferInventoryScreen::handleKey(QKeyEvent *key)
{
    // Repeats of a held key go to the control, so holding Down moves one row and Ctrl+R clears
    // once.
    if (key->isAutoRepeat())
        return false;
    // The fixed bindings come before the helper and the movement keys; otherwise Shift+Return
    // would be treated below as a plain Enter key with Shift and not submit.
    if (handleFixedBinding(key))
        return true;
    const QPointer<CreateTransferInventoryScreen> self(this);
    const KeyEventResult shortcut = InventoryTransferShortcutsHelper::handleInventoryTransferShortcuts(key, [self] {
        if (!self)
            return;
        log(QStringLiteral("Move to first row shortcut triggered"));
        try {
            self->focusOnFirstEmptyRow();
            log(QStringLiteral("Move to first row completed successfully"));
        } catch (...) {
            log(QStringLiteral("Error moving to first row: ") + errorText(std::current_exception()));
        }
    });
    if (shortcut == KeyEventResult::handled)
        return true;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Other Ctrl combinations, such as copy and paste or a jump by word, belong to the text field.
    if (mods & Qt::ControlModifier)
        return false;
    QWidget *focus = QApplication::focusWidget();
    const int code = key->key();
    const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter;
    // An open suggestion list takes Up, Down and Enter first.
    if ((code == Qt::Key_Up || code == Qt::Key_Down || enter) && optionsListOpenFor(focus))
        return false;

    if (focus == m_storeHeader->storeField()) {
        const QList<TransferGridCellRef> cells = visibleCellRefs();
        const bool anyFocusable = std::any_of(cells.cbegin(), cells.cend(), focusable);
        switch (code) {
        case Qt::Key_Tab:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // With no usable cell, or with Shift held, the key is left to the field and Qt's own
            // focus handling.
            if (!anyFocusable || mods & Qt::ShiftModifier)
                return false;
            moveToFirstCellFrom(focus);
            return true;
        case Qt::Key_Left:
            return true; // the caret stays: Left leaves the field neither way
        default:
            return false;
        }
    }

    // Focus is in a cell or on another control of the page, such as a button. From the latter,
    // next and previous enter the grid, while Up and Down are used up without moving.
    switch (code) {
    case Qt::Key_Tab:
        if (mods & Qt::ShiftModifier) {
            moveGridPrev();
            return true;
        }
        moveGridNext();
        return true;
    // Qt usually reports Shift+Tab as this key, so both forms lead back.
    case Qt::Key_Backtab:
        moveGridPrev();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const auto current = currentCellRef(visibleCellRefs());
        if (mods & Qt::ShiftModifier)
            return false;
        // In the item and batch cells Enter is left to the field itself; in a quantity cell it
        // moves on like Tab.
        if (current && (current->col == TransferGridCol::itemName || current->col == TransferGridCol::batch))
            return false;
        moveGridNext();
        return true;
    }
    // Right and Left change cells wherever the caret stands in the text.
    case Qt::Key_Right:
        moveGridNext();
        return true;
    case Qt::Key_Left:
        moveGridPrev();
        return true;
    case Qt::Key_Down:
        moveGridVertical(true);
        return true;
    case Qt::Key_Up:
        moveGridVertical(false);
        return true;
    default:
        return false;
    }
}
