/*
 * Builds the edit-by-SKU screen: the screen widget creates a controller and a view, and the view
 * shows either a spinner page or the content page with summary, table and add button. User actions
 * call the controller, whose changed signal runs follow() to bring the page and the check box in
 * line. Table callbacks, timers and dialogs may fire after the view or the controller is gone, so
 * the closures handed to them hold guarded pointers. The view also records itself in a shared
 * state, through which the grid-focus reader finds its rows.
 */
#include "inventory/by_sku/views/edit_inventory_screen.h"

#include "core/navigation/screen_factory.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "inventory/by_expiry/views/return_dialog.h"
#include "inventory/by_expiry/views/supplier_filter_dialog.h"
#include "inventory/by_sku/views/inventory_dialogs.h"
#include "inventory/by_sku/views/inventory_table.h"
#include "inventory/by_sku/views/inventory_table_model.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/focus_helper.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace InventoryBySku {

namespace {

// The view is tracked and its row reader registered under this one name, so the two cannot drift
// apart.
const QString kTrackingName = QStringLiteral("EditInventory");

// The rows of the screen in front, for the grid-focus key: each row's batch, the
// check box as the cell to focus.
std::optional<QList<GridRow>> readEditInventoryRows(QWidget *)
{
    // The widget argument is ignored; the rows come from the view last recorded as current. No
    // view or controller gives nullopt, while a view without batches gives an empty list.
    EditInventoryView *view = EditInventoryViewState::currentInstance();
    if (!view || !view->controller())
        return std::nullopt;
    // The focus closures below may be called after the view is destroyed; the guard then makes
    // them return null. Each closure keeps the row index and looks up its cell only when called.
    const QPointer<EditInventoryView> guard(view);
    QList<GridRow> rows;
    const auto &batches = view->controller()->inventoryRows();
    rows.reserve(batches.size());
    for (int r = 0; r < int(batches.size()); ++r)
        rows.append(GridRow{batches.at(r)->batchNo, [guard, r]() -> QWidget * {
                                if (!guard)
                                    return nullptr;
                                return guard->table()->bindCell({r, InventoryTableCol::checkbox, false});
                            }});
    return rows;
}

// The arguments are positional: item, medicine name, SKU id, change callback, all-inventory flag.
// QVariantList::value gives an invalid QVariant past the end, so omitted trailing arguments become
// default values, such as false for the flag.
const ScreenRegistration editInventoryRegistration(QStringLiteral("EditInventoryScreen"), [](const QVariantList &args) {
    const InventoryChangeCallback opener = args.value(3).value<InventoryChangeCallback>();
    InventoryController::ChangedCallback changed;
    // Without an opener the callback stays empty. With one, paise are cut down to rupees, not
    // rounded: 12,599 paise arrive as 125.
    if (opener)
        changed = [opener](const InventoryItem &item, Money potentialRevenue, Money valueAtCost) {
            // The opener counts whole rupees.
            opener(item, int(potentialRevenue.paise() / 100), int(valueAtCost.paise() / 100));
        };
    return new EditInventoryScreen(args.value(0).value<InventoryItem>(), args.value(1).toString(),
                                   args.value(2).toString(), std::move(changed), args.value(4).toBool());
});

} // namespace

// Asks exists() first, so a mere lookup does not go through get() when no view has set up the
// state. The result can be null, and callers must check it.
EditInventoryView *EditInventoryViewState::currentInstance()
{
    if (!SharedStates::exists<EditInventoryViewState>())
        return nullptr;
    return SharedStates::get<EditInventoryViewState>()->current.data();
}

// ---- screen ----

EditInventoryScreen::EditInventoryScreen(InventoryItem inventoryItem, QString medicineName, QString skuID,
                                         InventoryController::ChangedCallback onInventoryChanged,
                                         bool showAllInventory, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EditInventoryScreen"));
    // medicineName is copied here because the view still needs it on the next statement, where it
    // is moved; moving it here could leave the view with an empty title.
    m_controller = new InventoryController(this, std::move(inventoryItem), medicineName,
                                           std::move(onInventoryChanged), showAllInventory, std::move(skuID), this);
    m_view = new EditInventoryView(m_controller, std::move(medicineName), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

EditInventoryScreen::~EditInventoryScreen() = default;

// ---- view ----

EditInventoryView::EditInventoryView(InventoryController *controller, QString medicineName, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_medicineName(std::move(medicineName))
{
    setObjectName(QStringLiteral("EditInventoryView"));
    ScreenTrackingService::setCurrentScreen(kTrackingName, this);
    // A newer view simply replaces an older one as current, which is why the destructor compares
    // before it clears.
    SharedStates::get<EditInventoryViewState>()->current = this;
    GlobalGridFocusService::registerRowReader(kTrackingName, &readEditInventoryRows);

    m_body = new QStackedWidget;
    m_progressPage = new QWidget(m_body);
    auto *progressLayout = new QVBoxLayout(m_progressPage);
    auto *spinner = new BusySpinner(32, Qt::black, 3, m_progressPage);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);

    m_content = new QWidget(m_body);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(8, 4, 8, 4);
    auto *pathLine = new QHBoxLayout;
    m_refresh = new QToolButton(m_content);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setIcon(AppIcons::icon(AppIcons::Kind::Refresh));
    m_refresh->setAutoRaise(true);
    m_path = new QLabel(QStringLiteral("Manage Inventory > ") + m_medicineName, m_content);
    m_path->setObjectName(QStringLiteral("pathLabel"));
    pathLine->addWidget(m_refresh);
    pathLine->addWidget(m_path);
    pathLine->addStretch();
    content->addLayout(pathLine);
    auto *titleLine = new QHBoxLayout;
    m_title = new QLabel(m_medicineName, m_content);
    m_title->setObjectName(QStringLiteral("medicineTitle"));
    QFont heading = font();
    heading.setBold(true);
    heading.setPointSizeF(Responsive::f(6));
    m_title->setFont(heading);
    m_allInventory = new QCheckBox(QStringLiteral("All Inventory"), m_content);
    m_allInventory->setObjectName(QStringLiteral("allInventory"));
    titleLine->addStretch();
    titleLine->addWidget(m_title);
    titleLine->addStretch();
    titleLine->addWidget(m_allInventory);
    content->addLayout(titleLine);
    m_summary = new InventorySummaryHeader(controller, m_content);
    content->addWidget(m_summary);

    // Created before the table and the keyboard wrapper because both are given this same button.
    m_addRow = new QPushButton(AppIcons::icon(AppIcons::Kind::Add), QStringLiteral("Add Row"));
    m_addRow->setObjectName(QStringLiteral("AddRowButton"));
    m_addRow->setFocusPolicy(Qt::StrongFocus);
    m_addRow->setAutoDefault(false);
    // The highlighted frame shows where the keys are.
    m_addRow->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 10px; border: 1px solid transparent; }"
                                           "QPushButton:focus { border: 2px solid #2196F3; background: #E3F2FD; }"));
    // The table's callbacks capture this guarded pointer instead of this, so a call that comes
    // after the view's destruction does nothing.
    const QPointer<EditInventoryView> self(this);
    InventoryTable::Callbacks callbacks;
    callbacks.onSupplierFilterTap = [self] {
        if (self)
            self->openSupplierFilter();
    };
    callbacks.onEditStatusTap = [self] {
        if (self)
            self->openEditStatus();
    };
    callbacks.onDeleteTap = [self] {
        if (self)
            self->openDelete();
    };
    callbacks.onSave = [self](int row) {
        if (self)
            self->saveRow(row);
    };
    callbacks.onReturn = [self](int row) {
        if (self)
            self->returnRow(row);
    };
    m_table = new InventoryTable(controller, std::move(callbacks), m_addRow);
    // The keyboard path has its own add function. A click on the button runs addRowByPointer,
    // which also moves the focus to the new row.
    m_nav = new InventoryTableKeyboardNav(m_table, m_addRow, [self] {
        if (self)
            self->addRowByKeyboard();
    });
    content->addWidget(m_nav, 1);
    m_body->addWidget(m_progressPage);
    m_body->addWidget(m_content);

    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    auto *strip = new QWidget;
    strip->setAutoFillBackground(true);
    // Worked out once, at construction, and cut to whole pixels: a window height of 900 gives
    // 64.8, so 64. Nothing here adjusts it when the window is resized later.
    strip->setFixedHeight(int(Responsive::windowSize(this).height() * 0.072));
    options.sideWidget = strip;
    m_scaffold = new CommonStructureView(m_body, [](QJsonObject) {}, [] {}, QStringLiteral("Inventory"), false,
                                         options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_controller)
            fireAndForget(m_controller->refreshData(), QStringLiteral("refreshing the batches of a SKU"));
    });
    // Listens to clicked, not toggled: follow() calls setChecked, which emits toggled but not
    // clicked, so bringing the box in line with the controller does not start another switch.
    connect(m_allInventory, &QCheckBox::clicked, this, [this] {
        if (m_controller)
            fireAndForget(m_controller->fetchAllInventoryDetailsToggle(), QStringLiteral("switching all inventory"));
    });
    connect(m_addRow, &QPushButton::clicked, this, &EditInventoryView::addRowByPointer);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &EditInventoryView::applicationStateChanged);
    if (m_controller)
        connect(m_controller, &ChangeNotifier::changed, this, &EditInventoryView::follow);
    // Sets the page and the check box from the controller's present state, since no changed signal
    // need have come since the connection was made.
    follow();
}

// Clears the shared pointer only if it still names this view; otherwise closing an old view would
// unregister a newer one. The exists() test avoids going through get() for a state that is not
// there.
EditInventoryView::~EditInventoryView()
{
    if (SharedStates::exists<EditInventoryViewState>()) {
        auto *state = SharedStates::get<EditInventoryViewState>();
        if (state->current == this)
            state->current = nullptr;
    }
}

bool EditInventoryView::showsProgress() const
{
    return m_body->currentWidget() == m_progressPage;
}

// Runs at construction and on each changed signal, and only reads the controller, so repeated
// calls are harmless. The check box has flipped by itself on a click; this sets it back if the
// controller's mode differs.
void EditInventoryView::follow()
{
    if (!m_controller)
        return;
    m_body->setCurrentWidget(m_controller->isLoading() ? m_progressPage : m_content);
    if (m_allInventory->isChecked() != m_controller->isAllInventory())
        m_allInventory->setChecked(m_controller->isAllInventory());
}

// Validation comes first: a single error opens the error dialog and ends the call, so the
// controller's saveRow is not reached and the row keeps what was typed.
void EditInventoryView::saveRow(int row)
{
    if (!m_controller)
        return;
    const QStringList errors = m_controller->validateRow(row);
    if (!errors.isEmpty()) {
        fireAndForget(ValidationErrorsDialog::open(this, errors), QStringLiteral("showing a row's errors"));
        return;
    }
    const QPointer<InventoryController> controller = m_controller;
    // The pointer and index are passed as parameters, not captured. A coroutine copies its
    // parameters into its frame, whereas captures live in the lambda object, a temporary that is
    // gone once this statement ends, possibly while the save is still suspended.
    fireAndForget([](QPointer<InventoryController> c, int index) -> QCoro::Task<void> {
        if (c)
            co_await c->saveRow(index);
    }(controller, row),
                  QStringLiteral("saving a batch"));
}

void EditInventoryView::returnRow(int row)
{
    if (!m_controller)
        return;
    // The index is resolved to the batch now, and the dialog's closure keeps that batch. Rows
    // added or filtered while the dialog is open therefore cannot shift the return onto another
    // batch. An index without a batch, or a new row, opens no dialog.
    const RowPtr batch = m_table->model()->rowAt(row);
    if (!batch || batch->isNewRow)
        return;
    const QPointer<InventoryController> controller = m_controller;
    InventoryByExpiry::EditBySkuReturnItem item{
        batch->skuName, batch->medicineName, batch->quantity, [controller, batch](QString typed) -> QCoro::Task<bool> {
            // With the controller gone the dialog is told false, the same type of answer
            // handleReturn gives.
            if (!controller)
                co_return false;
            co_return co_await controller->handleReturn(batch, std::move(typed));
        }};
    InventoryByExpiry::ReturnDialog::show(this, std::move(item));
}

void EditInventoryView::openSupplierFilter()
{
    if (!m_controller)
        return;
    const QPointer<InventoryController> controller = m_controller;
    // The suggestions are taken once, when the dialog opens; the chosen name goes back through the
    // guarded controller.
    InventoryByExpiry::SupplierFilterTarget target{m_controller->supplierFilterSuggestions(),
                                                   [controller](const QString &name) {
                                                       if (controller)
                                                           controller->filterBySupplier(name);
                                                   }};
    fireAndForget(InventoryByExpiry::SupplierFilterDialog::apply(this, std::move(target)),
                  QStringLiteral("filtering the batches by supplier"));
}

void EditInventoryView::openEditStatus()
{
    fireAndForget(MultipleEditStatusDialog::open(this, m_controller), QStringLiteral("changing the batches' status"));
}

void EditInventoryView::openDelete()
{
    fireAndForget(DeleteConfirmationDialog::open(this, m_controller), QStringLiteral("deleting the ticked batches"));
}

void EditInventoryView::scrollToEnd()
{
    const QPointer<EditInventoryView> self(this);
    // The zero timer puts the work off until control is back in the event loop, giving the table a
    // chance to take in the added row. Read at once, maximum() could still be the end of the old
    // rows.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QScrollBar *bar = self->m_table->view()->verticalScrollBar();
        // With no start value set, the animation begins at the bar's current position. It is a
        // child of the bar and deletes itself when it stops, so nothing has to keep it.
        auto *animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(300);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// The order matters: the row must exist before the scroll end and the last index are worked out,
// both of which happen later, in timers.
void EditInventoryView::addRowByPointer()
{
    if (!m_controller)
        return;
    m_controller->addNewRow();
    scrollToEnd();
    focusOnNewRow();
}

// Differs from the pointer path in leaving the focus untouched here.
void EditInventoryView::addRowByKeyboard()
{
    if (!m_controller)
        return;
    m_controller->addNewRow();
    scrollToEnd();
}

void EditInventoryView::focusOnNewRow()
{
    const QPointer<EditInventoryView> self(this);
    // A lambda cannot name itself, so it receives itself as a parameter; the retry timer captures
    // a copy, which stays valid after this call returns. The last row is looked up anew on each
    // attempt, so if another row was added meanwhile, that one gets the focus.
    const auto attempt = [self](bool retry, auto &again) -> void {
        if (!self || !self->m_controller || self->m_controller->inventoryRows().isEmpty())
            return;
        const int last = int(self->m_controller->inventoryRows().size()) - 1;
        const InventoryTableCellRef box{last, InventoryTableCol::checkbox, false};
        if (QWidget *w = self->m_table->bindCell(box); w && FocusHelper::canTakeFocus(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Passing false allows a single retry: attempts come at about 400 and 600 ms, and then the
        // focus is left where it is.
        if (retry)
            QTimer::singleShot(200, self, [again] { again(false, again); });
    };
    // The wait of 400 ms is longer than the 300 ms scroll, so the cell is normally in its final
    // place when the focus is set.
    QTimer::singleShot(400, this, [attempt] { attempt(true, attempt); });
}

void EditInventoryView::applicationStateChanged(Qt::ApplicationState state)
{
    // The signal is application-wide, so a hidden view must neither remember nor move the focus.
    if (!isVisible())
        return;
    if (FocusHelper::rememberFocusOnLeave(this, state, m_lastFocused))
        return;
    if (state != Qt::ApplicationActive || !m_lastFocused)
        return;
    // The target is fixed now, so a later change of m_lastFocused does not affect this restore. It
    // is checked again after 100 ms because the widget may by then be deleted or unable to take
    // the focus.
    const QPointer<QWidget> target = m_lastFocused;
    const QPointer<EditInventoryView> self(this);
    QTimer::singleShot(100, this, [self, target] {
        if (self && target && FocusHelper::canTakeFocus(target))
            target->setFocus(Qt::ActiveWindowFocusReason);
    });
}

} // namespace InventoryBySku
