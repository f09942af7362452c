/*
 * Builds the add-inventory screen: a path label, a row of icons, the bulk-upload panel and the
 * grid, all working on one shared page model. The provider announces changes, which the icons and
 * the busy spinner follow, while the grid's model is told to follow when rows arrive. Once the
 * widgets exist, the constructor starts the loading of draft, suppliers and file formats. Much of
 * the rest moves the keyboard focus, mostly through timers, so guarded pointers are checked again
 * when the callbacks run. Shortcuts arrive both from the grid and from an event filter on the
 * content.
 */
#include "inventory/add/views/add_inventory_view.h"

#include "core/logging/logger.h"
#include "core/navigation/screen_factory.h"
#include "core/utils/fire_and_forget.h"
#include "inventory/add/controllers/add_inventory_drafts.h"
#include "inventory/add/controllers/add_inventory_import.h"
#include "inventory/add/controllers/add_inventory_item_search.h"
#include "inventory/add/controllers/add_inventory_submission.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/views/bulk_upload_view_add_inventory.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "inventory/add/views/inventory_grid_model.h"
#include "inventory/add/views/inventory_grid_section.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "shortcuts/helpers/add_inventory_shortcuts_helper.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/busy_spinner.h"
#include "widgets/focus_helper.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/mouse_free_flow.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace InventoryAdd {

namespace {

// Used for the current screen and for the row reader alike; the two must agree for the grid-focus
// key to find this screen's rows.
const QString kTrackingName = QStringLiteral("AddInventory");
const QString kAddTag = QStringLiteral("ADD_INVENTORY: ");

void logLine(const QString &text)
{
    Logger::writeLog(kAddTag + text, true);
}

// The context may be the view itself or a widget around it; it is tried first and then its
// descendants. A null context gives null.
AddInventoryView *viewIn(QWidget *context)
{
    if (!context)
        return nullptr;
    if (auto *view = qobject_cast<AddInventoryView *>(context))
        return view;
    return context->findChild<AddInventoryView *>();
}

// The rows of the screen in front, for the grid-focus key: each row's trimmed SKU ID,
// the item cell as the cell to focus, bound only for the row chosen.
std::optional<QList<GridRow>> readAddInventoryRows(QWidget *context)
{
    const QPointer<AddInventoryView> view(viewIn(context));
    // No view or page gives nothing, which differs from the empty list given for a page without
    // rows.
    if (!view || !view->page())
        return std::nullopt;
    QList<GridRow> rows;
    const QList<InventoryRowData> &items = view->page()->itemsList();
    rows.reserve(items.size());
    for (int r = 0; r < items.size(); ++r)
        rows.append(GridRow{items.at(r).skuID.trimmed(), [view, r]() -> QWidget * {
                                // Runs later, when a row is chosen, so it holds the row's index
                                // and a guarded view and not a reference into the list, which may
                                // have changed by then.
                                if (!view)
                                    return nullptr;
                                return view->grid()->bindCell({r, InventoryGridCol::itemName});
                            }});
    return rows;
}

// Being a namespace-scope object, it registers the screen without any call from elsewhere. The
// factory ignores its arguments and gives a view without a parent, so whoever asks for it has to
// take ownership.
const ScreenRegistration addInventoryRegistration(QStringLiteral("AddInventoryView"),
                                                  [](const QVariantList &) { return new AddInventoryView; });

QToolButton *iconButton(const QString &name, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

const QString AddInventoryView::kBulkUploadPanel = QStringLiteral("BulkUploadViewAddInventory");

// ---- top icons ----

TopIconsRowAddInventory::TopIconsRowAddInventory(AddInventoryProvider *provider, InventoryGridSection *grid,
                                                 QWidget *parent)
    : QWidget(parent), m_provider(provider), m_grid(grid)
{
    setObjectName(QStringLiteral("TopIconsRowAddInventory"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    m_refresh = iconButton(QStringLiteral("refreshButton"), QStringLiteral("Refresh"), this);
    m_refresh->setIcon(AppIcons::icon(AppIcons::Kind::Refresh));
    m_keyboard = iconButton(QStringLiteral("keyboardButton"), buildShortcutsTooltipMessage(), this);
    m_keyboard->setText(QStringLiteral("\u2328"));
    m_draft = topActionButton(QStringLiteral("Save Draft"), QColor(AppColors::brown), QColor(AppColors::brown),
                              AppIcons::icon(AppIcons::Kind::Save), {}, 34, 120, 0.12, true, this);
    m_draft->setObjectName(QStringLiteral("draftButton"));
    line->addWidget(m_refresh);
    line->addWidget(m_keyboard);
    line->addStretch();
    line->addWidget(m_draft);
    connect(m_refresh, &QToolButton::clicked, this, &TopIconsRowAddInventory::handleRefresh);
    connect(m_keyboard, &QToolButton::clicked, this, &TopIconsRowAddInventory::showShortcutsHelpDialog);
    const QPointer<TopIconsRowAddInventory> self(this);
    // The draft state is read at the click and not when the button is built, so one button serves
    // both labels: it reopens a saved draft for editing, or else starts saving the grid.
    m_draft->setAction([self] {
        if (!self || !self->m_provider)
            return;
        if (self->m_provider->isDraftSaved())
            self->handleEditDraft();
        else if (self->m_grid)
            fireAndForget(self->m_grid->saveDraft(), QStringLiteral("saving the add-inventory draft"));
    });
    if (m_provider)
        connect(m_provider, &ChangeNotifier::changed, this, &TopIconsRowAddInventory::follow);
    // Sets the label for the state the page already has, since the connection above reacts only to
    // later changes.
    follow();
}

QString TopIconsRowAddInventory::buildShortcutsTooltipMessage()
{
    return KeyboardShortcutsDialog::tooltipMessage(AddInventoryShortcutsHelper::getAddInventoryShortcuts());
}

void TopIconsRowAddInventory::showShortcutsHelpDialog()
{
    KeyboardShortcutsDialog::show(this, AddInventoryShortcutsHelper::getAddInventoryShortcuts());
}

void TopIconsRowAddInventory::follow()
{
    const bool saved = m_provider && m_provider->isDraftSaved();
    m_draft->setLabel(saved ? QStringLiteral("Edit Draft") : QStringLiteral("Save Draft"));
    m_keyboard->setToolTip(buildShortcutsTooltipMessage());
}

// The provider is refreshed first and the page cleared after it. Without a page only the refresh
// takes place, and without a provider nothing does.
void TopIconsRowAddInventory::handleRefresh()
{
    if (m_provider)
        m_provider->refreshInventory();
    if (AddInventoryModel *page = m_provider ? m_provider->page() : nullptr)
        AddInventorySubmission::clearAddInventoryPage(*page);
}

void TopIconsRowAddInventory::handleEditDraft()
{
    if (!m_provider)
        return;
    // The page's flags are cleared before the provider's, so that whatever answers the provider's
    // change finds the page already open for editing.
    if (AddInventoryModel *page = m_provider->page()) {
        page->isExcelUploaded = false;
        page->isDraftSaved = false;
    }
    m_provider->setIsDraftSaved(false);
    const QPointer<InventoryGridSection> grid(m_grid);
    if (!grid || !grid->page() || grid->page()->rowCount() == 0)
        return;
    // The grid is the timer's context, so the call is dropped if the grid is destroyed within the
    // 50 ms. Focus then goes to the first row's Aux cell, if that can be bound.
    QTimer::singleShot(50, grid, [grid] {
        if (grid)
            if (QWidget *w = grid->bindCell({0, InventoryGridCol::aux}))
                FocusHelper::requestFocusSafely(w);
    });
}

// ---- screen ----

AddInventoryView::AddInventoryView(QWidget *parent) : QWidget(parent), m_page(&AddInventoryModel::session())
{
    setObjectName(QStringLiteral("AddInventoryView"));
    ScreenTrackingService::setCurrentScreen(kTrackingName, this);
    GlobalGridFocusService::registerRowReader(kTrackingName, &readAddInventoryRows);
    m_provider = new AddInventoryProvider(m_page, this);
    // Done before the panels and icons are built, because the icon row reads the draft state from
    // the provider in its constructor.
    m_provider->initializeFromModel();
    CommonStructureView::setShowOptionWidget(false);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("addInventoryContent"));
    m_content->setFocusPolicy(Qt::NoFocus);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(8, 4, 8, 4);
    m_path = new QLabel(QStringLiteral("Manage Inventory > Add Inventory"), m_content);
    m_path->setObjectName(QStringLiteral("pathLabel"));
    QFont bold = m_path->font();
    bold.setBold(true);
    m_path->setFont(bold);
    column->addWidget(m_path);
    // Created ahead of the icon row, which needs a pointer to it, but added to the layout last so
    // that it sits at the bottom. It has no parent until addWidget() gives it to the content
    // widget.
    m_grid = new InventoryGridSection(m_page, m_provider);
    m_icons = new TopIconsRowAddInventory(m_provider, m_grid, m_content);
    column->addWidget(m_icons);
    {
        // Sized by the window the screen opens in, 1.38 times as wide for the panel's parts.
        const QSizeF window = Responsive::windowSize(this);
        // In a window 1000 wide the panel is given 1380 as its width, while the height is passed
        // unchanged.
        auto *bulk = new BulkUploadViewAddInventory(m_page, m_provider, window.height(), window.width() * 1.38, m_content);
        bulk->setObjectName(kBulkUploadPanel);
        m_bulkPanel = bulk;
        column->addWidget(m_bulkPanel);
        // A file's rows replace the grid's; the keys go on to the first row's item.
        connect(bulk, &BulkUploadViewAddInventory::rowsImported, this, [this] {
            // The grid's model has to take in the new rows before the focus step asks for a cell
            // of row 0.
            m_grid->model()->follow();
            focusItemCellOf(0, 0);
        });
        connect(bulk, &BulkUploadViewAddInventory::focusFirstItemRequested, this, [this] { focusItemCellOf(0, 0); });
    }
    // The stretch of 1 gives the grid the height the other parts leave over.
    column->addWidget(m_grid, 1);

    const QPointer<AddInventoryView> self(this);
    m_grid->setDraftFocus([self] {
        if (self)
            FocusHelper::requestFocusSafely(self->m_icons->draftButton());
    });
    // Gives true only for a key that a shortcut has handled. The event filter on the content
    // offers the same shortcuts for keys that arrive there.
    m_grid->setScreenKeys([self](QKeyEvent *event) {
        return self && AddInventoryShortcutsHelper::handleAddInventoryShortcuts(event, [self] {
                           if (self)
                               self->moveToFirstRow();
                       }) == KeyEventResult::handled;
    });
    // Every key that reaches the page is seen here for Ctrl+B, and goes on.
    MouseFreeFlow::MultipleFunction(m_content, m_content, [self](QKeyEvent *event) {
        // Only the press counts; passing on the release as well would offer the same stroke to the
        // toggle twice.
        if (self && event->type() == QEvent::KeyPress)
            MouseFreeFlow::ctrlBKey([self] {
                if (self)
                    self->toggleBulkUpload();
            });
    });
    m_content->installEventFilter(this);

    CommonStructureView::Options options;
    options.isNewTempDesign = true;
    options.showSideWidget = false;
    m_scaffold = new CommonStructureView(m_content, [](QJsonObject) {}, [] {}, QStringLiteral("Inventory"), false,
                                         options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // A child of the screen but in no layout, so it can float over the content; rebuild() has to
    // place it by hand.
    m_busy = new BusySpinner(30, Qt::black, 3, this);
    m_busy->setObjectName(QStringLiteral("pageBusy"));
    m_busy->hide();
    connect(m_provider, &ChangeNotifier::changed, this, &AddInventoryView::rebuild);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AddInventoryView::applicationStateChanged);
    // Kept last: the coroutine runs at once up to its first suspension, and it and fetchDrafts()
    // use the grid, the icons and the bulk panel.
    fireAndForget(functionToCall(), QStringLiteral("opening the add-inventory screen"));
}

AddInventoryView::~AddInventoryView() = default;

AddInventoryModel *AddInventoryView::page() const
{
    return m_page;
}

// Shows or hides the spinner to match the search state and puts it at 30% of the width and 40% of
// the height: 300, 320 in a view of 1000 by 800. raise() keeps it above the content. resizeEvent()
// calls this too, so the spinner keeps its relative place.
void AddInventoryView::rebuild()
{
    m_busy->setVisible(m_provider->isSearchLoading());
    if (m_busy->isVisible()) {
        m_busy->move(int(width() * 0.3), int(height() * 0.4));
        m_busy->raise();
    }
}

void AddInventoryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

// Sees keys sent to the content widget, including those its children left unaccepted and Qt passed
// up. A handled shortcut stops here; other events go on as usual.
bool AddInventoryView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::KeyPress) {
        const QPointer<AddInventoryView> self(this);
        if (AddInventoryShortcutsHelper::handleAddInventoryShortcuts(static_cast<QKeyEvent *>(event), [self] {
                if (self)
                    self->moveToFirstRow();
            }) == KeyEventResult::handled)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> AddInventoryView::functionToCall()
{
    const QPointer<AddInventoryView> self(this);
    // Guarded apart from the view, because either may disappear during an await; both are checked
    // before the next request.
    const QPointer<AddInventoryModel> page(m_page);
    // Started without being awaited, so the draft loads alongside the suppliers and formats and
    // its focus step does not wait for them.
    fireAndForget(fetchDrafts(), QStringLiteral("loading the add-inventory draft"));
    // The suppliers are fetched only while the page has none, so a list already loaded is used
    // again when the screen is reopened on the same page.
    if (page && page->availableSuppliersList.isEmpty())
        co_await AddInventoryItemSearch::getAvailableSuppliersList(page, this);
    if (page && self)
        co_await AddInventoryImport::getExcelFormatList(page, self.data());
    // The panel is built after the wait for the formats, so that it can show those that arrived,
    // and the grid then takes in the page's current rows.
    if (self) {
        if (auto *bulk = qobject_cast<BulkUploadViewAddInventory *>(self->m_bulkPanel))
            bulk->buildView();
        self->m_grid->model()->follow();
    }
}

QCoro::Task<void> AddInventoryView::fetchDrafts()
{
    const QPointer<AddInventoryView> self(this);
    co_await AddInventoryDrafts::setDraftDataToView(m_page, this);
    // The view may have been closed during the await, so no member is touched before this check. A
    // saved draft puts the focus on the draft button, an open one on the first row's item cell.
    if (!self || !self->m_page)
        co_return;
    if (self->m_page->isDraftSaved) {
        FocusHelper::requestFocusSafely(self->m_icons->draftButton());
        co_return;
    }
    if (self->m_page->rowCount() > 0)
        self->focusItemCellOf(0, 0);
}

// Even a delay of 0 waits for the event loop, after the current handler is done. The row is
// checked against the count when the timer fires, as rows may have gone by then. Only the upper
// bound is checked, so callers must pass 0 or more.
void AddInventoryView::focusItemCellOf(int row, int delayMs)
{
    const QPointer<AddInventoryView> self(this);
    QTimer::singleShot(delayMs, this, [self, row] {
        if (!self || !self->isVisible() || !self->m_page || row >= self->m_page->rowCount())
            return;
        if (QWidget *w = self->m_grid->bindCell({row, InventoryGridCol::itemName}))
            FocusHelper::requestFocusSafely(w);
    });
}

void AddInventoryView::moveToFirstRow()
{
    logLine(QStringLiteral("Move to first row shortcut triggered"));
    try {
        if (!m_page || m_page->rowCount() == 0) {
            logLine(QStringLiteral("No items in grid to focus on"));
        } else {
            // A negative answer, with no open row to name, becomes row 0, which exists because the
            // count was checked above.
            const int row = std::max(0, m_page->firstRowWithoutSku());
            QWidget *w = m_grid->bindCell({row, InventoryGridCol::itemName});
            if (w && FocusHelper::canTakeFocus(w)) {
                w->setFocus(Qt::ShortcutFocusReason);
                logLine(QStringLiteral("Focus moved to first empty row (index: ") + QString::number(row)
                        + QLatin1Char(')'));
            } else {
                logLine(QStringLiteral("Cannot request focus on row ") + QString::number(row));
            }
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("Error moving to first row: ") + QString::fromUtf8(error.what()));
    }
    logLine(QStringLiteral("Move to first row completed successfully"));
}

void AddInventoryView::toggleBulkUpload()
{
    // Toggled first, so that the check below reads the new state: opening moves the focus into the
    // panel, closing returns it to the first row's item.
    m_provider->toggleBulkUploadView();
    if (m_provider->isBulkUploadView()) {
        // The keys go to the format choice, the panel's first control (the panel itself
        // takes none).
        if (auto *bulk = qobject_cast<BulkUploadViewAddInventory *>(m_bulkPanel))
            FocusHelper::requestFocusSafely(bulk->formatDropdown());
    } else {
        focusItemCellOf(0, 0);
    }
}

void AddInventoryView::applicationStateChanged(Qt::ApplicationState state)
{
    if (!isVisible())
        return;
    QPointer<QWidget> focused;
    // On leaving, a focused widget is remembered for the return; if none was found, the one
    // remembered earlier is kept.
    if (FocusHelper::rememberFocusOnLeave(this, state, focused)) {
        if (focused)
            m_lastFocused = focused;
        return;
    }
    if (state != Qt::ApplicationActive)
        return;
    // Tested again on the return, since the widget may have been disabled or hidden in the
    // meantime. The 100 ms delay applies to both ways of giving the focus back.
    if (m_lastFocused && FocusHelper::canTakeFocus(m_lastFocused)) {
        FocusHelper::requestFocusSafely(m_lastFocused, 100);
        return;
    }
    // The cell remembered is gone (the grid was filled anew): the first open row.
    if (m_page && m_page->rowCount() > 0)
        focusItemCellOf(std::max(0, m_page->firstRowWithoutSku()), 100);
}

} // namespace InventoryAdd
