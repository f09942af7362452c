/*
 * Builds and runs the compact billing screen: a tool row, the grid, an error box, the tab row and
 * a side panel, around one shared SmallSalesModel. The constructor lays out the widgets, connects
 * them to the model and then starts the loading; the first show moves the focus to an empty row.
 * Typed text goes through a pause to runSearch, and a chosen item goes to SmallSalesControllers,
 * after which buildView refreshes the parts around the grid. The model can outlive the screen, so
 * the coroutines hold a QPointer to the screen and check it after a wait.
 */
#include "sales/view/small_sales_view.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/search_request_counter.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/small_sales_controllers.h"
#include "sales/grid/small_sales_grid_section.h"
#include "sales/model/busy_flag.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_item_search_model.h"
#include "sales/model/sales_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/services/sales_services.h"
#include "sales/view/bottom_error_box.h"
#include "sales/view/sales_side_view.h"
#include "sales/view/tabs_section.h"
#include "shortcuts/helpers/sales_shortcuts_helper.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/focus_handle.h"
#include "widgets/focus_helper.h"
#include "widgets/font_sizes.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Used both for screen tracking and for registering the row reader, so the two stay under one
// name.
const QString kTrackingName = QStringLiteral("SmallSales");

// The compact tab: element 0 of the open tabs. A list without one (compact
// sales switched off under a stale screen) gets a tab of its own that is
// never stored, so nothing of the bill tabs is touched.
std::shared_ptr<SmallSalesModel> compactTab()
{
    // The empty test comes first because first() on an empty list is not allowed.
    const QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
    if (!tabs.isEmpty() && tabs.first().isSmallSales())
        return tabs.first().small;
    return std::make_shared<SmallSalesModel>();
}

// Gives the focus service the compact tab's rows: each item name with a function that finds its
// cell. It reads the session, not a screen, so it holds no pointer to a view that may be gone. No
// value means there is no compact tab; an empty list means the tab has no rows.
std::optional<QList<GridRow>> readCompactRows(QWidget *)
{
    const QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
    if (tabs.isEmpty() || !tabs.first().isSmallSales())
        return std::nullopt;
    QList<GridRow> rows;
    for (const std::shared_ptr<SalesGridData> &row : std::as_const(tabs.first().small->itemsList)) {
        // Weak, so a list kept by the caller does not hold deleted rows alive; the function
        // returns null for such a row.
        const std::weak_ptr<SalesGridData> weak = row;
        rows.append(GridRow{row->itemName, [weak]() -> QWidget * {
                                const std::shared_ptr<SalesGridData> live = weak.lock();
                                return live ? live->itemSearchTextFocus.widget() : nullptr;
                            }});
    }
    return rows;
}

QJsonObject deleteAllBody()
{
    return QJsonObject{{QStringLiteral("deleteAll"), true}};
}

// A separate coroutine, so that onRefresh can start the deletion and clear the tab without waiting
// for it.
QCoro::Task<void> deleteAllAutoDrafts(QWidget *context)
{
    co_await SalesServices::deleteSmallSalesAutoDraftService(deleteAllBody(), context);
}

} // namespace

// Runs during static initialisation and registers a factory under the screen's name. The factory
// ignores its arguments and returns a view without a parent.
static const ScreenRegistration smallSalesRegistration(QStringLiteral("SmallSalesView"),
                                                       [](const QVariantList &) { return new SmallSalesView; });

// The order of the steps matters. m_tab is set before the grid and side view take it, and the
// widgets exist before the opening steps at the end, since buildView and rebuildErrorBox use them
// without null checks.
SmallSalesView::SmallSalesView(QWidget *parent) : QWidget(parent), m_tab(compactTab())
{
    setObjectName(QStringLiteral("SmallSalesView"));
    setFocusPolicy(Qt::NoFocus);
    m_itemSearchPause = new ItemSearchPause(kItemSearchPauseMs, this);
    // Read once: the grid, the tab row and the spacing below keep the window size from the moment
    // of construction.
    const QSizeF size = screenSize();
    const double height = size.height();
    const double width = size.width();

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("smallSalesBody"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 10, 0);
    column->setSpacing(0);

    auto *toolRow = new QHBoxLayout;
    toolRow->setContentsMargins(0, 0, 0, 0);
    m_refresh = new QToolButton(m_body);
    m_refresh->setObjectName(QStringLiteral("smallSalesRefresh"));
    m_refresh->setIcon(AppIcons::icon(AppIcons::Kind::Refresh, Qt::black));
    m_refresh->setAutoRaise(true);
    // Without a focus policy a click on the button leaves the keyboard focus in the cell being
    // edited.
    m_refresh->setFocusPolicy(Qt::NoFocus);
    connect(m_refresh, &QToolButton::clicked, this, [this] { fireAndForget(onRefresh(), QStringLiteral("compact refresh")); });
    toolRow->addWidget(m_refresh);
    m_title = new QLabel(QStringLiteral("Manage Sales"), m_body);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::Bold);
    // QFont accepts only pixel sizes above zero, so a size that rounds to 0 becomes 1.
    titleFont.setPixelSize(qMax(1, qRound(FontSizes::md())));
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: #503D33;"));
    toolRow->addWidget(m_title);
    toolRow->addStretch(1);
    m_keyboard = new QToolButton(m_body);
    m_keyboard->setObjectName(QStringLiteral("smallSalesShortcuts"));
    m_keyboard->setText(QString(QChar(0x2328)));
    m_keyboard->setAutoRaise(true);
    m_keyboard->setFocusPolicy(Qt::NoFocus);
    m_keyboard->setStyleSheet(QStringLiteral("color: #503D33;"));
    connect(m_keyboard, &QToolButton::clicked, this, &SmallSalesView::showShortcutsHelpDialog);
    toolRow->addWidget(m_keyboard);
    column->addLayout(toolRow);

    // The grid gets 70 percent of the window width, 700 for a window of 1000, and reports typing
    // and choices through the two callbacks. The row number n counts from 1.
    m_grid = new SmallSalesGridSection(
        m_tab, height, width * 0.7,
        [this](const QString &text, int n) { onSearchTextChanged(text, n); },
        [this](SalesItemSearchModel item, int n) { return onSelectItem(std::move(item), n); }, m_body);
    column->addWidget(m_grid, 1);

    // An empty layout that holds the place between grid and tab row; rebuildErrorBox puts the box
    // in here when there are errors.
    m_errorHost = new QVBoxLayout;
    m_errorHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_errorHost);
    column->addSpacing(qRound(height * 0.01));

    m_tabs = new TabsSection(height, width, m_body);
    connect(m_tabs, &TabsSection::newTabPressed, this, [this] {
        // Opening a tab may replace and delete this screen, so it is checked before the rebuild.
        // The tab-pressed handler does the same.
        const QPointer<SmallSalesView> self(this);
        CommonSalesController::newTab(this);
        if (self)
            buildView();
    });
    connect(m_tabs, &TabsSection::closeTabPressed, this, [this](int index) {
        const QSizeF s = screenSize();
        // The coroutine gets its values as parameters, which are copied into its frame. Captures
        // would be destroyed with the temporary lambda while the closing is still waiting.
        fireAndForget(
            [](QPointer<SmallSalesView> self, int i, double w, double h) -> QCoro::Task<void> {
                co_await CommonSalesController::closeTab(i, self, w, h);
                if (self)
                    self->buildView();
            }(this, index, s.width(), s.height()),
            QStringLiteral("compact tab close"));
    });
    connect(m_tabs, &TabsSection::tabPressed, this, [this](int index) {
        const QPointer<SmallSalesView> self(this);
        CommonSalesController::changeTab(index, this);
        if (self)
            buildView();
    });
    column->addWidget(m_tabs);

    // Not added to a layout, because it floats over the body; placeSpinner positions it.
    m_spinner = new BusySpinner(30, Qt::black, 3, m_body);
    m_spinner->hide();

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("smallSalesSidePanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the panel, so the white background is not inherited by the widgets inside
    // it.
    panel->setStyleSheet(QStringLiteral("#smallSalesSidePanel { background: white; }"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_sideView = new SalesSideView(SalesSideView::rowForSideView(*m_tab), m_tab, [this] { buildView(); }, panel);
    panelLayout->addWidget(m_sideView);

    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    options.showSideWidget = true;
    options.sideWidget = panel;
    m_scaffold = new CommonStructureView(m_body, [](QJsonObject) {}, [] {}, QStringLiteral("Sell"), false, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    // A change of the tab updates only the spinner here; the full buildView is called where it is
    // needed. With this as the context, Qt drops the connection when the screen is deleted,
    // although the tab may live on.
    connect(m_tab.get(), &ChangeNotifier::changed, this, [this] {
        m_spinner->setVisible(m_tab->isLoading);
        placeSpinner();
    });
    connect(m_tab->errorProvider.get(), &ChangeNotifier::changed, this, &SmallSalesView::rebuildErrorBox);
    if (SharedStates::store())
        connect(SharedStates::get<SmallSalesControllers>(), &ChangeNotifier::changed, this, &SmallSalesView::buildView);

    // Opening steps.
    const QPointer<SmallSalesView> self(this);
    ScreenTrackingService::setCurrentScreen(kTrackingName, this);
    GlobalGridFocusService::registerRowReader(kTrackingName, &readCompactRows);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &SmallSalesView::applicationStateChanged);
    functionsToCallAtInit();

    // The tab may already carry errors from before this screen was made, and no signal will come
    // for those.
    rebuildErrorBox();
    buildView();
}

// Cuts the outside triggers before the members go: the application object outlives the screen, and
// a pending search must not start on a half-destroyed one.
SmallSalesView::~SmallSalesView()
{
    disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    m_itemSearchPause->stop();
}

// Prefers the navigator's window, because the screen itself is not yet placed in a window while
// the constructor runs.
QSizeF SmallSalesView::screenSize() const
{
    QWidget *context = GlobalKeyService::navigator();
    return Responsive::windowSize(context ? context : this);
}

// Loads in two steps, one after the other: the auto-drafts, then the historical sales. If the
// screen was replaced during the first step, the second is not started. After the second a check
// of self is enough, since buildView tests for itself whether the screen is still mounted.
void SmallSalesView::functionsToCallAtInit()
{
    fireAndForget(
        [](QPointer<SmallSalesView> self) -> QCoro::Task<void> {
            co_await SmallSalesControllers::fetchAllAutoDrafts(self);
            if (!self || !GlobalKeyService::isMounted(QPointer<QWidget>(self.data())))
                co_return;
            co_await CommonSalesController::load_historical_sales(self);
            if (self)
                self->buildView();
        }(this),
        QStringLiteral("compact sales start-up"));
}

// Brings the tooltip, spinner, tab row and side view up to date with the tab. The grid and the
// error box are not touched here; the error box follows the error provider's signal.
void SmallSalesView::buildView()
{
    // A screen replaced at a tab switch lives on, hidden, until its successor is
    // drawn; it shows nothing more.
    if (!GlobalKeyService::isMounted(QPointer<QWidget>(this)))
        return;
    const int rows = int(m_tab->itemsList.size());
    // Rows may have been removed, so the index is pulled back into range: 5 with three rows
    // becomes 2. The qMax keeps the upper bound at 0 for an empty list, because std::clamp needs a
    // bound that is not below the lower one. Index 0 is thus possible without a row.
    m_currentRowIndex = std::clamp(m_currentRowIndex, 0, qMax(0, rows - 1));
    m_keyboard->setToolTip(buildShortcutsTooltipMessage());
    m_spinner->setVisible(m_tab->isLoading);
    placeSpinner();
    m_tabs->buildView();
    m_sideView->setRow(SalesSideView::rowForSideView(*m_tab));
    m_sideView->buildView();
}

// Replaces the whole box rather than updating it. The old one is hidden at once but deleted later,
// which is needed if this call comes from one of its own events.
void SmallSalesView::rebuildErrorBox()
{
    if (m_errorBox) {
        m_errorBox->hide();
        m_errorBox->deleteLater();
        m_errorBox = nullptr;
    }
    const QStringList errors = m_tab->errorProvider->getErrors();
    if (errors.isEmpty())
        return;
    const QSizeF size = screenSize();
    m_errorBox = new BottomErrorBox(errors, size.height(), size.width(), m_body);
    m_errorHost->addWidget(m_errorBox);
}

void SmallSalesView::placeSpinner()
{
    // isVisible is also false while a parent is hidden, so nothing is placed before the screen is
    // shown.
    if (!m_spinner->isVisible())
        return;
    const QSize hint = m_spinner->sizeHint();
    // Centres the spinner in the body: a body of 1000 by 600 and a hint of 30 by 30 give the
    // position 485, 285. It is then raised, or an error box created later would cover it.
    m_spinner->setGeometry(QRect(QPoint((m_body->width() - hint.width()) / 2, (m_body->height() - hint.height()) / 2), hint));
    m_spinner->raise();
}

void SmallSalesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget reappears. The steps below belong to the first
    // one; repeating them would pull the focus away from the user's cell.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // After the first frame: the grid has bound its editors by then.
    const QPointer<SmallSalesView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !GlobalKeyService::isMounted(QPointer<QWidget>(self.data())))
            return;
        if (SharedStates::store())
            SharedStates::get<CollapseProvider>()->setCollapse(StoreSettings::defaultSidebarUserPreference, true);
        SmallSalesControllers::focusOnFirstEmptyRow(*self->m_tab);
    });
}

void SmallSalesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the spinner, so it is centred again by hand.
    placeSpinner();
}

// --- Tool row ---

bool SmallSalesView::hasUnsavedRows() const
{
    // Counts rows, not their content. One row beyond the submitted ones is the normal entry row: 5
    // rows with 4 submitted give 1 and no question, while 5 with 3 submitted give 2 and count as
    // unsaved.
    return m_tab->itemsList.size() - m_tab->submittedRowCount >= 2;
}

QCoro::Task<bool> SmallSalesView::askDataLoss(QWidget *context)
{
    co_return co_await WarningDialog::show(
        context, QStringLiteral("Data Loss!"),
        QStringLiteral("You have some unsaved rows once cleared unsaved data can not be retrived."));
}

// The focus comes last and through a timer, even with a delay of 0, so the request runs only after
// control has returned to the event loop and the cleared grid can settle.
void SmallSalesView::clearTabAndFocus()
{
    m_tab->clearData();
    buildView();
    focusItemCell(0, 0);
}

void SmallSalesView::focusItemCell(int index, int delayMs)
{
    // The grid binds the new row's editor on its rebuild; look the cell up then.
    QTimer::singleShot(delayMs, this, [this, index] {
        // Checked when the timer fires, not when it was started, because the rows may have changed
        // in between.
        if (index >= 0 && index < m_tab->itemsList.size())
            m_tab->itemsList.at(index)->itemSearchTextFocus.requestFocus();
    });
}

// Clears the compact tab, asking first if rows would be lost. Only in that case are the stored
// auto-drafts deleted too, and the clearing does not wait for that deletion.
QCoro::Task<void> SmallSalesView::onRefresh()
{
    const QPointer<SmallSalesView> self(this);
    if (hasUnsavedRows()) {
        const bool proceed = co_await askDataLoss(this);
        if (!self || !proceed)
            co_return;
        fireAndForget(deleteAllAutoDrafts(this), QStringLiteral("compact auto-drafts deletion"));
    }
    clearTabAndFocus();
}

// Calls the helper without an argument, as showShortcutsHelpDialog does, so tooltip and dialog
// agree; the bill screen passes true to both.
QString SmallSalesView::buildShortcutsTooltipMessage()
{
    return SalesShortcutsHelper::tooltipMessage();
}

void SmallSalesView::showShortcutsHelpDialog()
{
    KeyboardShortcutsDialog::show(this, SalesShortcutsHelper::getSalesShortcuts());
}

// --- Item search and choice ---

void SmallSalesView::onSearchTextChanged(const QString &text, int n)
{
    // An emptied field clears its row at once, without the pause. The row number counts from 1, so
    // n = 1 is index 0; a number outside the list clears nothing.
    if (text.isEmpty()) {
        if (n >= 1 && n <= m_tab->itemsList.size())
            m_tab->itemsList.at(n - 1)->clearDataExceptAlternativeMedicines(true);
        buildView();
        return;
    }
    // Two characters start no search and leave the row as it is; the third sets off the pause.
    if (text.size() < 3)
        return;
    // Text and row number are copied into the callback, because the reference parameter is no
    // longer valid when the pause ends.
    m_itemSearchPause->restart([this, text, n] { fireAndForget(runSearch(text, n), QStringLiteral("compact item search")); });
}

// Searches for the typed text on behalf of row n. The text is taken by value so that it lives in
// the coroutine's frame, and the tab and row are held by shared pointers so that they survive the
// wait even if the screen does not.
QCoro::Task<void> SmallSalesView::runSearch(QString text, int n)
{
    const QPointer<SmallSalesView> self(this);
    const std::shared_ptr<SmallSalesModel> tab = m_tab;
    // Tested again here, since rows may have been removed during the pause.
    if (n < 1 || n > tab->itemsList.size())
        co_return;
    const std::shared_ptr<SalesGridData> row = tab->itemsList.at(n - 1);
    BusyFlag busy(tab, &SalesTabBase::isLoading);
    tab->itemsSearchList.clear();
    m_spinner->setVisible(true);
    placeSpinner();
    const qint64 requestID = SearchRequestCounter::next();
    co_await CommonSalesController::onSearchItem(row, text, requestID, tab, this);
    // Released before notifyListeners, because the change handler reads isLoading to decide
    // whether the spinner stays.
    busy.release();
    tab->notifyListeners();
    if (self)
        self->buildView();
}

// Hands the chosen item to the controller and takes the row it returns as the current one.
// buildView then limits that index to the existing rows.
QCoro::Task<void> SmallSalesView::onSelectItem(SalesItemSearchModel item, int n)
{
    const QPointer<SmallSalesView> self(this);
    const int index = co_await SmallSalesControllers::onSelectSkuFromSearch(this, m_tab, std::move(item), n);
    if (!self)
        co_return;
    m_currentRowIndex = index;
    buildView();
}

// Returns the index, from 0, of the row whose cell or a child of it has the focus, or -1. The list
// includes the payment choices and the save button, which in this grid belong to the row; a new
// focusable cell has to be added to it.
int SmallSalesView::findFocusedRowIndex() const
{
    for (int i = 0; i < m_tab->itemsList.size(); ++i) {
        const SalesGridData &row = *m_tab->itemsList.at(i);
        const FocusHandle *handles[] = {&row.itemSearchTextFocus, &row.batchSearchTextFocus, &row.quantityBulkFocus,
                                        &row.quantityLooseFocus,  &row.expiryDateFocus,      &row.mrpFocus,
                                        &row.discountFocus,       &row.sellRateFocus,        &row.gstFocus,
                                        &row.cashRadioFocus,      &row.upiRadioFocus,        &row.cardRadioFocus,
                                        &row.saveButtonFocus,     &row.alternateButtonFocus, &row.deleteButtonFocus};
        QWidget *focused = QApplication::focusWidget();
        for (const FocusHandle *handle : handles) {
            QWidget *widget = handle->widget();
            if (widget && focused && (widget == focused || widget->isAncestorOf(focused)))
                return i;
        }
    }
    return -1;
}

// --- Focus across pause and resume ---

void SmallSalesView::applicationStateChanged(Qt::ApplicationState state)
{
    // A replaced screen stays connected to the application until it is deleted, and must not take
    // the focus from its successor.
    if (!GlobalKeyService::isMounted(QPointer<QWidget>(this)))
        return;
    // Comes before the test for the active state, because leaving the application is the moment to
    // remember the focus. A true result means there is nothing more to do for this change.
    if (FocusHelper::rememberFocusOnLeave(this, state, m_lastFocused))
        return;
    if (state != Qt::ApplicationActive)
        return;
    // The remembered widget may have been deleted or disabled since, for example by a grid
    // rebuild. The item cell of the first row takes the focus then, after the same delay.
    if (m_lastFocused && FocusHelper::canTakeFocus(m_lastFocused)) {
        FocusHelper::requestFocusSafely(m_lastFocused, kResumeFocusDelayMs);
        return;
    }
    focusItemCell(0, kResumeFocusDelayMs);
}
