/*
 * Runs the billing screen for one sales tab: it lays out the tool row, customer section, grid,
 * error box, tab strip and side view, and redraws them from the tab's model. User actions change
 * the shared SalesTabModel or start a coroutine, and buildView() then brings the widgets back in
 * line with it. Coroutines hold the tab by shared_ptr and the screen by QPointer, because a tab
 * switch can destroy the screen while a reply is awaited. The constructor lays out first, connects
 * signals next, and draws and starts the opening steps last.
 */
#include "sales/view/sales_view.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_context.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/search_request_counter.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_tab_provider_wrapper.h"
#include "sales/model/busy_flag.h"
#include "sales/model/sales_error_provider.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"
#include "sales/view/bottom_error_box.h"
#include "sales/view/customer_details_popup.h"
#include "sales/view/customer_section.h"
#include "sales/view/item_search_pause.h"
#include "sales/view/payment_details_dialog.h"
#include "sales/view/return_medicine_dialog.h"
#include "sales/view/sales_bill_editing.h"
#include "sales/view/sales_side_view.h"
#include "sales/view/sales_tab_focus.h"
#include "sales/view/tabs_section.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/focus_helper.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/network_state.h"
#include "widgets/responsive.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// The braces fill DraftRowInfo by position, so the order here must follow its declaration. The
// function stands outside the unnamed namespace below and so keeps external linkage.
DraftRowInfo draftRowInfo(const SalesDraftModel &draft)
{
    return {draft.name, draft.itemCount, draft.totalAmount, draft.mobileNo};
}

namespace {
const QString kTag = QStringLiteral("SALES      | ");

// Picks the bill for a new screen: the session's current tab, else the first tab that has a model,
// else a new tab added to the session. The result is therefore not null, which the constructor
// relies on when it uses m_tab unchecked.
std::shared_ptr<SalesTabModel> tabShownNow()
{
    const QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
    // The index may be out of range or point at a tab without a model, so both are tested. With
    // two tabs and an index of 2, the loop below takes over and gives the first usable tab.
    const int index = SalesModel::session().currentSalesTabIndex;
    if (index >= 0 && index < tabs.size() && tabs.at(index).sales)
        return tabs.at(index).sales;
    for (const SalesTab &t : tabs)
        if (t.sales)
            return t.sales;
    auto tab = std::make_shared<SalesTabModel>();
    // The new tab goes into the session as well, so that the screen and the session share one
    // model instead of the screen editing a bill nobody else can find.
    SalesModel::session().tabs().append(SalesTab{tab, nullptr});
    return tab;
}

QCoro::Task<void> defaultPaymentDialog(std::shared_ptr<SalesTabModel> tab, bool isReturn, QWidget *context,
                                       double height, double width)
{
    co_await PaymentDetailsDialog::show(context, height, width, std::move(tab), isReturn);
}

// The billing screen on show now, if any.
// Set by the screen's constructor, cleared by its destructor.
SalesView *&liveScreen()
{
    static SalesView *screen = nullptr;
    return screen;
}

// The grid-focus key's view of the shown bill.
std::optional<QList<GridRow>> readSalesRows(QWidget *)
{
    // No screen or no bill gives nullopt, which the caller can tell apart from a bill whose row
    // list is empty.
    if (!liveScreen())
        return std::nullopt;
    const std::shared_ptr<SalesTabBase> tab = liveScreen()->tab();
    if (!tab)
        return std::nullopt;
    QList<GridRow> rows;
    for (const std::shared_ptr<SalesGridData> &row : tab->itemsList) {
        // The callback may be kept after the row is removed from the bill. A weak pointer lets the
        // row die, and the callback then returns null instead of a stale widget.
        std::weak_ptr<SalesGridData> weak = row;
        rows.append(GridRow{row->itemName, [weak]() -> QWidget * {
                                auto r = weak.lock();
                                return r ? r->itemSearchTextFocus.widget() : nullptr;
                            }});
    }
    return rows;
}
} // namespace

// The static object registers the factory during start-up, before any screen is asked for. The
// screen is made without a parent, so during its constructor windowHeight() and windowWidth()
// return their fallback sizes.
static const ScreenRegistration salesViewRegistration(QStringLiteral("SalesView"),
                                                      [](const QVariantList &) { return new SalesView; });

// The tab is chosen once, here. The steps below depend on each other: buildLayout() creates the
// widgets that buildView() uses without null checks, so no signal that leads to buildView() is
// connected before it.
SalesView::SalesView(QWidget *parent) : QWidget(parent), m_tab(tabShownNow())
{
    setFocusPolicy(Qt::StrongFocus);
    m_mainSalesCtrl = SharedStates::get<MainSalesControllers>();
    m_itemSearchPause = new ItemSearchPause(kSearchDebounceMs, this);

    const double h = windowHeight();
    const double w = windowWidth();
    // The seams are replaceable hooks for warnings, questions, dialogs and printing. These are the
    // defaults; h and w are copied into them, so a later resize does not change the sizes they
    // pass on.
    m_seams.warn = [](QWidget *context, const QString &text) { showWarningFlashBar(context, text); };
    m_seams.confirm = [](QWidget *context, QString title, QString message) -> QCoro::Task<bool> {
        co_return co_await WarningDialog::show(context, std::move(title), std::move(message));
    };
    m_seams.openPaymentDialog = [h, w](std::shared_ptr<SalesTabModel> tab, bool isReturn, QWidget *context) {
        return defaultPaymentDialog(std::move(tab), isReturn, context, h, w);
    };
    m_seams.openCustomerPopup = [h, w](std::shared_ptr<SalesTabModel> tab, std::function<void()> onNext,
                                       std::function<void()> onCustomerSelected, QWidget *context) {
        // The hook returns void, so the popup's coroutine is started here and not awaited. The
        // lambda captures nothing and takes its values as parameters: those are copied into the
        // coroutine frame, while captures would die with the temporary lambda at the first
        // suspension.
        fireAndForget(
            [](QWidget *ctx, std::shared_ptr<SalesTabModel> t, double hh, double ww, std::function<void()> next,
               std::function<void()> chosen) -> QCoro::Task<void> {
                co_await CustomerDetailsPopup::show(ctx, std::move(t), hh, ww, std::move(next), std::move(chosen));
            }(context, std::move(tab), h, w, std::move(onNext), std::move(onCustomerSelected)),
            QStringLiteral("customer popup"));
    };
    m_seams.print = [this](QWidget *) { fireAndForget(onPrint(), QStringLiteral("print")); };

    buildLayout();
    if (CollapseProvider *collapse = SharedStates::get<CollapseProvider>())
        connect(collapse, &ChangeNotifier::changed, this, &SalesView::buildView);
    if (m_mainSalesCtrl)
        connect(m_mainSalesCtrl, &ChangeNotifier::changed, this, &SalesView::buildView);
    // Errors can change without a full redraw, so this signal refreshes just the error box.
    connect(m_tab->errorProvider.get(), &ChangeNotifier::changed, this, &SalesView::rebuildErrorBox);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &SalesView::onApplicationStateChanged);
    // A new screen takes this place while the one before it may still exist, which is why the
    // destructor compares before it clears.
    liveScreen() = this;
    // The reader is a plain function with no screen of its own. It looks the screen up through
    // liveScreen() at each call, so it needs no new registration to follow a tab switch.
    GlobalGridFocusService::registerRowReader(QStringLiteral("Sell"), readSalesRows);
    buildView();
    openingSteps();
}

SalesView::~SalesView()
{
    // Clear the pointer only if it is still ours. When screen B was built before screen A is
    // destroyed, it already points at B, and clearing it would leave the grid-focus key without
    // rows.
    if (liveScreen() == this)
        liveScreen() = nullptr;
    // The waiting search holds a raw pointer to this screen, so it must not fire once destruction
    // has begun.
    m_itemSearchPause->stop();
    // QObject would drop this connection too, but only in its own destructor, after this class's
    // members are gone. Cutting it here keeps focus changes during teardown from reaching the
    // slot.
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
}

// A widget without a parent is its own window, and its size then says nothing about the real
// window. In that case, or with a height of 0, 800 is used; windowWidth() does the same with 1280.
double SalesView::windowHeight() const
{
    const QWidget *w = window();
    return w && w != this && w->height() > 0 ? w->height() : 800;
}

double SalesView::windowWidth() const
{
    const QWidget *w = window();
    return w && w != this && w->width() > 0 ? w->width() : 1280;
}

void SalesView::warn(const QString &text)
{
    if (m_seams.warn)
        m_seams.warn(this, text);
}

// Creates each lasting widget once; buildView() only refreshes them later. Tool buttons and the
// error box are left out, since they come and go with the bill's state.
void SalesView::buildLayout()
{
    const double h = windowHeight();
    const double w = windowWidth();
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    // The callbacks below are held by other objects and may be called late. Each one tests this
    // pointer first and does nothing once the screen is gone.
    QPointer<SalesView> self(this);

    // Made inside the screen, so that it reads the window's size from the
    // start like the rebuild after it does, and is not built twice.
    m_side = new SalesSideView(SalesSideView::rowForSideView(*m_tab), m_tab, [self] {
        if (self)
            self->buildView();
    }, this);
    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    options.showSideWidget = true;
    options.sideWidget = m_side;
    m_scaffold = new CommonStructureView(m_body, [](QJsonObject) {}, [] {}, QStringLiteral("Sell"), false, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
    // The body's parts are made in place from here: each goes into its
    // final parents once, rather than the finished body moving again.

    m_title = new QLabel(QStringLiteral("Manage Sales"));
    QFont heading = m_title->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    m_title->setFont(heading);

    m_toolRow = new QWidget;
    m_toolLayout = new QHBoxLayout(m_toolRow);
    m_toolLayout->setContentsMargins(0, 0, 0, 0);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    titleRow->addWidget(m_toolRow);
    column->addLayout(titleRow);

    m_customer = new CustomerSection(h, m_tab);
    connect(m_customer, &CustomerSection::customerChanged, this, &SalesView::buildView);
    column->addWidget(m_customer);

    SalesGridSection::Config config;
    config.height = h;
    config.width = w;
    config.onSearchTextChanged = [self](const QString &text, int rowNumber) {
        if (self)
            self->onSearchTextChanged(text, rowNumber);
    };
    config.onSelectItem = [self](SalesItemSearchModel suggestion, int rowNumber) -> QCoro::Task<void> {
        // Row numbers count from 1 and list positions from 0: with three rows, 1 to 3 are accepted
        // and 3 means itemsList.at(2). The row may have been removed since the suggestions were
        // shown, hence the check.
        if (!self || rowNumber < 1 || rowNumber > self->m_tab->itemsList.size())
            co_return;
        co_await self->onSelectItem(self->m_tab->itemsList.at(rowNumber - 1), std::move(suggestion), rowNumber);
        // onSelectItem() sets this index itself for ordinary rows but not for return rows, so it
        // is set here for both once the choice is finished.
        if (self)
            SalesModel::session().sideViewRowIndex = rowNumber - 1;
    };
    config.onRefresh = [self] {
        if (self)
            self->buildView();
    };
    config.showsErrors = false; // the screen's own box below the grid lists them
    m_gridWrapper = SalesTabProviderWrapper::mainGrid(m_tab, SharedStates::get<CommonSalesProvider>(),
                                                      m_mainSalesCtrl, config);
    // The cast gives null if the wrapper holds another kind of section, so later uses of m_grid
    // test it first.
    m_grid = qobject_cast<SalesGridSection *>(m_gridWrapper->gridSection());
    column->addWidget(m_gridWrapper, 1);

    m_bottomLayout = new QVBoxLayout;
    m_bottomLayout->setSpacing(4);
    column->addLayout(m_bottomLayout);
    m_tabs = new TabsSection(h, w);
    connect(m_tabs, &TabsSection::newTabPressed, this, [this] { CommonSalesController::newTab(this); });
    // The window size is read when the button is pressed, not when the layout is built, so the
    // close dialog gets the current size.
    connect(m_tabs, &TabsSection::closeTabPressed, this, [this](int index) {
        fireAndForget(
            [](QWidget *ctx, int i, double hh, double ww) -> QCoro::Task<void> {
                co_await CommonSalesController::closeTab(i, ctx, hh, ww);
            }(this, index, windowHeight(), windowWidth()),
            QStringLiteral("close tab"));
    });
    connect(m_tabs, &TabsSection::tabPressed, this, [this](int index) { CommonSalesController::changeTab(index, this); });
    m_bottomLayout->addWidget(m_tabs);

    // Over the body: the Aux box at the top right and the spinner.
    m_aux = new QCheckBox(QStringLiteral("Aux"), m_body);
    // A past sale keeps its Aux state, and a value equal to the model's needs no work. Otherwise
    // the totals are recalculated before the redraw, so that the widgets do not show amounts from
    // the old setting.
    connect(m_aux, &QCheckBox::toggled, this, [this](bool on) {
        if (m_tab->isPastSales || m_tab->isAuxSale == on)
            return;
        m_tab->isAuxSale = on;
        CommonSalesController::completeCalculationController(*m_tab);
        buildView();
    });
    m_spinner = new BusySpinner(32, Qt::black, 3, m_body);

    // Installed last because the filter moves m_aux and m_spinner, which must exist by the time
    // the body is first resized.
    m_body->installEventFilter(this);
}

void SalesView::buildToolRow()
{
    // Three states decide which button is offered: 0 is a past sale being edited (Update), 1 is
    // view mode (Edit), 2 is a new bill (Save). A past sale in view mode gives 1, so Edit comes
    // before Update.
    const int mode = m_tab->isPastSales && !m_tab->isViewMode ? 0 : (m_tab->isViewMode ? 1 : 2);
    // The buttons are made from fractions of the window size, so a new size calls for new buttons
    // as much as a new mode does: h * 0.03 is 24 at a height of 800 and 30 at 1000.
    const QSizeF window(windowWidth(), windowHeight());
    // Unchanged buttons stay: a button made anew loses the focus it has or is about to get.
    if (mode == m_toolMode && window == m_toolWindow) {
        if (m_keyboard)
            m_keyboard->setToolTip(buildShortcutsTooltipMessage());
        // The focus node belongs to the tab's state and not to the button, so it is tied to the
        // kept button again on each pass.
        if (m_edit)
            SalesTabFocus::of(m_tab)->editButtonFocus.bind(m_edit);
        return;
    }
    m_toolMode = mode;
    m_toolWindow = window;
    // takeAt() only removes the layout item, so the widget and the item are disposed of
    // separately. Widgets go through deleteLater() because this may be running inside the click
    // handler of one of them, as when Refresh ends view mode.
    while (QLayoutItem *item = m_toolLayout->takeAt(0)) {
        // The drafts list and Print stay: their state outlives a rebuild.
        QWidget *widget = item->widget();
        if (widget && widget != m_drafts && widget != m_print)
            widget->deleteLater();
        delete item;
    }
    // The old buttons are on their way out, so the pointers are cleared before the branches below
    // set the one that applies. The accessors would otherwise hand out a button about to be
    // deleted.
    m_save = m_edit = m_update = nullptr;
    const double h = windowHeight();
    const double w = windowWidth();
    const QColor text(0x1f, 0x3b, 0x2d);
    const QColor border(0x9c, 0xb8, 0xa8);

    auto *refresh = new QToolButton;
    refresh->setIcon(AppIcons::icon(AppIcons::Kind::Refresh));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &SalesView::onRefresh);
    m_refresh = refresh;
    m_toolLayout->addWidget(refresh);

    auto *keyboard = new QToolButton;
    keyboard->setText(QStringLiteral("\u2328"));
    keyboard->setToolTip(buildShortcutsTooltipMessage());
    connect(keyboard, &QToolButton::clicked, this, &SalesView::showShortcutsHelpDialog);
    m_keyboard = keyboard;
    m_toolLayout->addWidget(keyboard);

    QPointer<SalesView> self(this);
    if (m_tab->isPastSales && !m_tab->isViewMode) {
        m_update = topActionButton(QStringLiteral("Update"), text, border, AppIcons::icon(AppIcons::Kind::Save),
                                   [self] { if (self) fireAndForget(self->onUpdate(), QStringLiteral("update")); },
                                   h * 0.03, w * 0.06, 0.13);
        m_toolLayout->addWidget(m_update);
    } else if (m_tab->isViewMode) {
        m_edit = topActionButton(QStringLiteral("Edit"), text, border, AppIcons::icon(AppIcons::Kind::Edit),
                                 [self] { if (self) fireAndForget(self->onEdit(), QStringLiteral("edit")); },
                                 h * 0.03, w * 0.06, 0.13, true);
        SalesTabFocus::of(m_tab)->editButtonFocus.bind(m_edit);
        m_toolLayout->addWidget(m_edit);
    } else {
        m_save = topActionButton(QStringLiteral("Save"), text, border, AppIcons::icon(AppIcons::Kind::Save),
                                 [self] { if (self) fireAndForget(self->saveDraft(), QStringLiteral("save draft")); },
                                 h * 0.03, w * 0.05, 0.15);
        m_toolLayout->addWidget(m_save);
    }

    // Created on the first pass and only put back into the layout afterwards, so h and w here are
    // those of the first build.
    if (!m_drafts) {
        m_drafts = new DraftsDropDownWidget(
            // The session's list, read anew: a session that ends takes its list along.
            QStringLiteral("Sales Drafts"),
            std::function<QList<SalesDraftModel> *()>([] {
                // Without a store there is no session list to offer, so null is returned rather
                // than asking for the session.
                return SharedStates::store() ? &SalesModel::session().salesDrafts : nullptr;
            }),
            [self](int index) {
                if (self)
                    fireAndForget(self->onSelectDraft(index), QStringLiteral("open draft"));
            },
            h, w, AppIcons::Kind::Drafts,
            DraftsDropDownWidget::DeleteFn<SalesDraftModel>([](SalesDraftModel draft, QWidget *context) {
                // The draft and the context are parameters of the inner lambda rather than
                // captures, so the coroutine frame owns its own draft while the deletion is
                // awaited.
                return [](SalesDraftModel d, QWidget *ctx) -> QCoro::Task<bool> {
                    Logger::writeLog(kTag + QStringLiteral(" deleting main sales draft for draftID: ") + d.draftID);
                    MainSalesControllers *ctrl = SharedStates::get<MainSalesControllers>();
                    // Awaited in its own statement: g++ 12 miscompiles co_await inside ?:.
                    if (!ctrl)
                        co_return false;
                    const bool deleted = co_await ctrl->deleteMainSalesDraft(d, ctx);
                    co_return deleted;
                }(std::move(draft), context);
            }));
    }
    m_toolLayout->addWidget(m_drafts);

    // Like the drafts list, Print is made once and its focus node is bound at that moment. The
    // click goes through the print seam, which starts onPrint() by default.
    if (!m_print) {
        m_print = topActionButton(QStringLiteral("Print"), text, border, AppIcons::icon(AppIcons::Kind::Print),
                                  [self] { if (self && self->m_seams.print) self->m_seams.print(self); },
                                  h * 0.03, w * 0.05, 0.15, true);
        SalesTabFocus::of(m_tab)->printButtonFocus.bind(m_print);
    }
    m_toolLayout->addWidget(m_print);
}

// Null unless the tool row is in the state that shows this button. A later buildView() may replace
// it, so callers should ask again instead of keeping the pointer; the two accessors below work the
// same way.
TopActionButton *SalesView::saveButton() const
{
    return m_save;
}

TopActionButton *SalesView::editButton() const
{
    return m_edit;
}

TopActionButton *SalesView::updateButton() const
{
    return m_update;
}

void SalesView::buildView()
{
    // A screen replaced at a tab switch lives on, hidden, until its successor is
    // drawn; it shows nothing more.
    if (!GlobalKeyService::isMounted(QPointer<QWidget>(this)))
        return;
    // The lambda is called at once and its result stored. The factor is shared by the whole
    // program and is set before the parts below are refreshed: 1.3 with the side bar collapsed,
    // 1.0 otherwise or when there is no provider.
    Responsive::widthScaleFactor = [] {
        CollapseProvider *collapse = SharedStates::get<CollapseProvider>();
        return collapse && collapse->isCollapsed ? 1.3 : 1.0;
    }();
    QList<std::shared_ptr<SalesGridData>> &rows = m_tab->itemsList;
    // A bill always shows at least one row to type in. This also keeps the clamp below valid: with
    // no rows its upper bound would be -1, below the lower bound, which std::clamp does not allow.
    if (rows.isEmpty())
        rows.append(std::make_shared<SalesGridData>());
    // Rows may have been removed since the last draw: an index of 4 with three rows left becomes
    // 2.
    m_currentRowIndex = std::clamp(m_currentRowIndex, 0, int(rows.size()) - 1);

    buildToolRow();
    m_aux->setVisible(StoreSettings::isCrossSalesAllowed);
    {
        // Copying the model into the box is not a user's choice. Without the blocker, setChecked()
        // would emit toggled and run the handler that recalculates and redraws.
        const QSignalBlocker block(m_aux);
        m_aux->setChecked(m_tab->isAuxSale);
    }
    m_aux->setEnabled(!m_tab->isPastSales);
    m_aux->adjustSize();
    // The box is in no layout, so its place is worked out by hand, 8 pixels from the right edge: a
    // body 1000 wide and a box 60 wide give 932. The lower bound of 0 keeps it visible in a very
    // narrow body.
    m_aux->move(std::max(0, m_body->width() - m_aux->width() - 8), 8);
    m_aux->raise();
    // The spinner follows the tab's loading flag only when this runs, so code that clears the flag
    // must do so before it calls buildView().
    m_spinner->setVisible(m_tab->isLoading);
    m_spinner->move(int(m_body->width() * 0.3), int(m_body->height() * 0.4));
    m_spinner->raise();
    rebuildErrorBox();
    m_customer->buildView();
    if (m_grid)
        m_grid->refreshNow();
    m_side->setRow(SalesSideView::rowForSideView(*m_tab)); // builds the side view
    m_tabs->buildView();
}

void SalesView::rebuildErrorBox()
{
    // The box is replaced only when the list differs, so the many redraws do not make it anew.
    // With an empty list the old box is removed and none takes its place.
    const QStringList errors = m_tab->errorProvider->getErrors();
    if (m_errorBox && m_errorBox->errors() == errors)
        return;
    if (m_errorBox) {
        m_bottomLayout->removeWidget(m_errorBox);
        m_errorBox->deleteLater();
        m_errorBox = nullptr;
    }
    if (errors.isEmpty())
        return;
    m_errorBox = new BottomErrorBox(errors, windowHeight(), windowWidth());
    // Position 0 puts the box above the tab strip, which shares this layout.
    m_bottomLayout->insertWidget(0, m_errorBox);
}

bool SalesView::eventFilter(QObject *watched, QEvent *event)
{
    // A resize does not go through buildView(), so the two floating widgets are placed again here
    // by the same sums. The event is passed on, not consumed.
    if (watched == m_body && event->type() == QEvent::Resize) {
        m_aux->move(std::max(0, m_body->width() - m_aux->width() - 8), 8);
        m_spinner->move(int(m_body->width() * 0.3), int(m_body->height() * 0.4));
    }
    return QWidget::eventFilter(watched, event);
}

// --- Opening and closing ---

void SalesView::openingSteps()
{
    QPointer<SalesView> self(this);
    // The tab can outlive the screen and keeps this callback. When the screen or its grid is gone
    // there are no fields to check, and the form counts as valid.
    m_tab->formKey = [self]() { return self && self->m_grid ? self->m_grid->validateForm() : true; };
    // Deferred until control is back in the event loop, since the screen cannot be visible while
    // its constructor runs. With this as context, the timer is dropped if the screen is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        if (CollapseProvider *collapse = SharedStates::get<CollapseProvider>(); collapse && isVisible())
            collapse->setCollapse(StoreSettings::defaultSidebarUserPreference, true);
    });
    ScreenTrackingService::setCurrentScreen(QStringLiteral("Sell"), this);
    if (m_mainSalesCtrl)
        fireAndForget(m_mainSalesCtrl->functionsToCallAtSalesStartup(this), QStringLiteral("sales start-up"));
    if (StoreSettings::allowPaymentQrGeneration)
        fireAndForget(checkMobileVersionCompatibility(), QStringLiteral("mobile version check"));
    // The drafts list sets the new tab's draft just after the tab's screen is made.
    QTimer::singleShot(0, this, [this] {
        if (!m_tab->draftResponse.isEmpty())
            fireAndForget(loadDraftsController(), QStringLiteral("load draft"));
    });
    // The mode is read when the timer fires, not now, because the draft load queued above may have
    // changed the tab by then. In view mode the keys go to Edit, otherwise to the first empty row.
    QTimer::singleShot(kFocusDelayMs, this, [this] {
        if (m_tab->isViewMode) {
            if (QWidget *edit = SalesTabFocus::of(m_tab)->editButtonFocus.widget())
                FocusHelper::requestFocusSafely(edit);
        } else if (m_mainSalesCtrl) {
            m_mainSalesCtrl->focusOnFirstEmptyRow(*m_tab);
        }
    });
}

QCoro::Task<void> SalesView::loadDraftsController()
{
    QPointer<SalesView> self(this);
    // Held by the coroutine itself, because m_tab cannot be read once the screen is destroyed.
    std::shared_ptr<SalesTabModel> tab = m_tab;
    tab->isLoading = true;
    buildView();
    try {
        co_await MainSalesControllers::loadDraftsOnNewTab(tab, this);
    } catch (const std::exception &e) {
        Logger::writeLog(kTag + QStringLiteral(" error in loading draft: ") + QString::fromUtf8(e.what()));
    }
    // A screen left meanwhile keeps the draft pending: the next screen of the
    // tab loads it again, in place of what this load put in.
    if (!self)
        co_return;
    // Cleared after a failed load as well as a good one, since the exception was caught above. A
    // draft that throws is thus logged once and not loaded again by the next screen.
    tab->draftResponse = QJsonObject();
    tab->isLoading = false;
    self->buildView();
}

QCoro::Task<void> SalesView::checkMobileVersionCompatibility()
{
    // Offline, failed or abandoned checks return without touching the session flag, so it keeps
    // its last value; only an answered check changes it.
    QPointer<SalesView> self(this);
    if (!StoreSettings::allowPaymentQrGeneration)
        co_return;
    const bool online = co_await stateOfNetwork();
    if (!self)
        co_return;
    if (!online) {
        Logger::writeLog(QStringLiteral("No internet connection so not cakkubf checkBrivanaMobileVersion service"));
        co_return;
    }
    bool compatible = false;
    try {
        compatible = co_await SalesServices::checkMobileVersionCompatibility(this);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error checking mobile version compatibility: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (self)
        SessionContext::hasCompatibleMobileVersion = compatible;
}

void SalesView::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Leaving the application is dealt with first, and the widget that had the focus is kept in
    // m_lastFocused. On return the focus goes to Edit in view mode, else to that widget if it can
    // still take it, else to the first empty row.
    if (FocusHelper::rememberFocusOnLeave(this, state, m_lastFocused))
        return;
    if (state != Qt::ApplicationActive)
        return;
    if (m_tab->isViewMode) {
        if (QWidget *edit = SalesTabFocus::of(m_tab)->editButtonFocus.widget())
            FocusHelper::requestFocusSafely(edit);
        return;
    }
    if (m_lastFocused && FocusHelper::canTakeFocus(m_lastFocused)) {
        FocusHelper::requestFocusSafely(m_lastFocused, kResumeFocusDelayMs);
        return;
    }
    // The focus target is looked up after the delay, so rows changed in the meantime are taken
    // into account.
    QTimer::singleShot(kResumeFocusDelayMs, this, [this] {
        if (m_mainSalesCtrl)
            m_mainSalesCtrl->focusOnFirstEmptyRow(*m_tab);
    });
}

// --- Item search and choice ---

bool SalesView::isSearchPending() const
{
    return m_itemSearchPause->isPending();
}

void SalesView::onSearchTextChanged(const QString &text, int rowNumber)
{
    if (rowNumber < 1 || rowNumber > m_tab->itemsList.size())
        return;
    // An emptied cell clears its row. The waiting search is stopped first, or it would still run
    // for the text just deleted.
    if (text.isEmpty()) {
        m_itemSearchPause->stop();
        m_tab->itemsList.at(rowNumber - 1)->clearDataExceptAlternativeMedicines(true);
        buildView();
        return;
    }
    // One or two characters start no search; "par" is the shortest kind of text that does.
    if (text.size() < 3)
        return;
    // The raw this is acceptable here because the pause object is a child of the screen and the
    // destructor stops it.
    m_itemSearchPause->restart(
        [this, text, rowNumber] { fireAndForget(runSearch(text, rowNumber), QStringLiteral("item search")); });
}

QCoro::Task<void> SalesView::runSearch(QString text, int rowNumber)
{
    QPointer<SalesView> self(this);
    std::shared_ptr<SalesTabModel> tab = m_tab;
    // The row was checked when the text was typed, but rows may have been deleted during the
    // pause, so the number is tested again before it is used as a position.
    if (rowNumber < 1 || rowNumber > tab->itemsList.size())
        co_return;
    tab->isCustomerSectionExpanded = false;
    tab->itemsSearchList.clear();
    const qint64 requestID = SearchRequestCounter::next();
    std::shared_ptr<SalesGridData> row = tab->itemsList.at(rowNumber - 1);
    co_await CommonSalesController::onSearchItem(row, text, requestID, tab, this);
    // The screen is tested before its members are used again; the row and the tab stay alive
    // through the shared pointers held here.
    if (!self)
        co_return;
    tab->isLoading = false;
    self->buildView();
}

QCoro::Task<void> SalesView::onSelectItem(std::shared_ptr<SalesGridData> row, SalesItemSearchModel suggestion,
                                          int rowNumber)
{
    QPointer<SalesView> self(this);
    std::shared_ptr<SalesTabModel> tab = m_tab;
    // Cleared on every way out, also when this screen is replaced meanwhile.
    BusyFlag busy(tab, &SalesTabBase::isLoading);
    // Drawn with the flag set, so the spinner shows during the request. Each path that goes on to
    // redraw calls busy.release() first, or the spinner would be drawn again.
    buildView();
    const bool isSalt = suggestion.isSaltSearch;
    SalesItemSelection selection;
    bool failed = false;
    try {
        selection = co_await CommonSalesController::onSelectItemController(row, suggestion, this, false, false,
                                                                           tab->selectedCustomer.userID);
    } catch (const std::exception &e) {
        failed = true;
        Logger::writeLog(kTag + QStringLiteral(" error found on selecting product : ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // The failure is shown here and remembered, because the two kinds of row go on differently: a
    // return row stops, an ordinary row still goes through the steps below.
    if (failed) {
        busy.release();
        self->buildView();
        self->warn(QStringLiteral("Error found while selecting product. Please contact brivana support."));
    }
    // Keeps an empty row at the end for the next item. If the last row has a skuID, or a salt was
    // chosen, one is added; if it is still blank, nothing happens. Capturing by reference works
    // because the lambda lives in this coroutine's frame and is called only from it.
    const auto appendEmptyRowWhenNeeded = [&] {
        if (!tab->itemsList.isEmpty() && (!tab->itemsList.last()->skuID.isEmpty() || isSalt))
            tab->itemsList.append(std::make_shared<SalesGridData>());
    };
    // A return row needs an earlier sale to refer to. If the customer bought the item before, the
    // dialog lets the user deal with it; if not, or if the reply does not say, the row becomes a
    // manual return.
    if (row->isReturnRow) {
        if (failed)
            co_return;
        if (selection.boughtBefore.value_or(false)) {
            co_await ReturnMedicineDialog::show(self, self->windowHeight(), self->windowWidth(), row, tab);
            if (!self)
                co_return;
        } else {
            self->warn(QStringLiteral("No return item found in the system. Please proceed with manual return."));
            row->isManualReturn = true;
        }
        appendEmptyRowWhenNeeded();
        self->m_currentRowIndex = rowNumber - 1;
        busy.release();
        self->buildView();
        // The row may be deleted before the timer fires, so the timer must not keep it alive or
        // assume it exists.
        std::weak_ptr<SalesGridData> weak = row;
        QTimer::singleShot(kFocusDelayMs, self, [weak] {
            if (auto r = weak.lock(); r && r->batchSearchTextFocus.canRequestFocus())
                r->batchSearchTextFocus.requestFocus();
        });
        co_return;
    }
    // Done before the redraw, so that the grid shows the chosen item and the next empty row in one
    // pass.
    appendEmptyRowWhenNeeded();
    self->m_currentRowIndex = rowNumber - 1;
    busy.release();
    tab->showAlternateOnly = isSalt;
    tab->showCashMngmt = false;
    SalesModel::session().sideViewRowIndex = rowNumber - 1;
    self->buildView();
    // A salt's medicines stand in the side view: the keys go there to choose
    // one, or stay in the item cell when the salt has none.
    if (isSalt) {
        if (!self->m_side->focusAlternates())
            row->itemSearchTextFocus.requestFocus();
        co_return;
    }
    row->batchSearchTextFocus.requestFocus();
    // A reference into selection, which lives in the coroutine frame until the end, so it can
    // still be used by the last co_await below.
    const std::optional<QJsonArray> &reply = selection.inventoryReply;
    const QJsonObject first = reply && !reply->isEmpty() ? reply->first().toObject() : QJsonObject();
    // Warns when no reply came or when both amounts are 0. Whole stock of 0 with 5 loose is still
    // sellable and gives no warning. The warning does not stop the sale; its text depends on the
    // negative-inventory setting.
    if (!reply || (CommonSalesController::convertToDouble(first.value(QStringLiteral("sellableInventory"))) == 0
                   && CommonSalesController::convertToDouble(first.value(QStringLiteral("sellableInventoryLoose"))) == 0))
        self->warn(StoreSettings::allowNegativeInventory
                       ? QStringLiteral("No sellable inventory found, still you can proceed with negative inventory.")
                       : QStringLiteral("No Sellable Inventory"));
    // The picture belongs to the row that asked for it, whichever row is
    // current when it comes.
    fireAndForget(
        [](std::shared_ptr<SalesGridData> r, QPointer<SalesView> view) -> QCoro::Task<void> {
            const bool stored = co_await CommonSalesController::loadSkuImageOfRow(r, view);
            if (stored && view)
                view->buildView();
        }(row, self),
        QStringLiteral("item picture"));
    // The alternatives are fetched without waiting for the picture started above. Each of the two
    // redraws when it is done, in whichever order they finish.
    co_await CommonSalesController::getAlternateOnSelectItem(row, reply, self);
    if (self)
        self->buildView();
}

void SalesView::openPaymentDetailsDialog()
{
    // The payment is for the bill as typed, a quantity in its pause included.
    if (m_grid)
        m_grid->settlePendingEdits();
    // Read only after the pending edits are settled, since they can change the total. A net of
    // zero has nothing to pay or give back, so no dialog opens.
    const Money net = m_tab->totalAmountNet;
    if (net.isZero()) {
        Logger::writeLog(QStringLiteral("The amount is zero so there is no need to open payment popup"));
        return;
    }
    if (net > Money()) {
        Logger::writeLog(kTag + QStringLiteral(" opening positive payment dialog via dynamic shortcut"));
        // The advance covers at most the net in whole rupees, as charged.
        const qint64 advance = std::min(m_tab->selectedCustomer.advanceBalance, net.roundedRupees());
        m_tab->advancesAmountController = QString::number(advance);
    } else {
        Logger::writeLog(kTag + QStringLiteral(" opening negative payment dialog via dynamic shortcut"));
        m_tab->advancesAmountController = QStringLiteral("0");
    }
    // Must follow the lines above, which set the advance amount in the tab, so that the balance is
    // worked out with the new figure.
    MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*m_tab);
    fireAndForget(openPaymentDialogTask(net < Money()), QStringLiteral("payment dialog"));
}

QCoro::Task<void> SalesView::openPaymentDialogTask(bool isReturn)
{
    QPointer<SalesView> self(this);
    std::shared_ptr<SalesTabModel> tab = m_tab;
    // Queued before the wait, because code after the co_await runs only when the dialog's task has
    // ended. The timer fires in the meantime and moves the focus to the UPI amount field.
    QTimer::singleShot(kResumeFocusDelayMs, this, [tab] { SalesTabFocus::of(tab)->upiAmountFocus.requestFocus(); });
    if (m_seams.openPaymentDialog)
        co_await m_seams.openPaymentDialog(tab, isReturn, this);
    if (!self)
        co_return;
    self->buildView();
    if (self->m_grid)
        self->m_grid->focusSubmitWhenPaid();
}

// --- Tool row ---

QCoro::Task<void> SalesView::saveDraft()
{
    QPointer<SalesView> self(this);
    std::shared_ptr<SalesTabModel> tab = m_tab;
    // Tested before the busy flag and the clearing of errors, so a refused save leaves the bill
    // and its messages as they were.
    if (tab->selectedCustomer.userID.isEmpty()) {
        warn(QStringLiteral("Please select a customer to save draft."));
        co_return;
    }
    Logger::writeLog(kTag + QStringLiteral(" entered to saving or editing draft controller"));
    BusyFlag busy(tab, &SalesTabBase::isLoading);
    tab->errorProvider->clearErrors();
    buildView();
    const bool saved = co_await MainSalesControllers::saveEditSalesDraft(tab, this);
    if (saved)
        SalesTabFocus::of(tab)->editButtonFocus.requestFocus();
    // Released before the screen is tested: the tab outlives the screen and must not stay marked
    // as loading when its screen has been replaced.
    busy.release();
    if (!self)
        co_return;
    self->buildView();
}

QCoro::Task<void> SalesView::onEdit()
{
    // The callback given to the editing code may run after the screen is gone, so it tests the
    // QPointer before it redraws.
    QPointer<SalesView> self(this);
    // Named: g++ 12 destroys a lambda written inside a co_await twice.
    std::function<void()> rebuild = [self] {
        if (self)
            self->buildView();
    };
    co_await SalesBillEditing::onEdit(m_tab, this, std::move(rebuild));
}

QCoro::Task<void> SalesView::onUpdate()
{
    QPointer<SalesView> self(this);
    // Named: g++ 12 destroys a lambda written inside a co_await twice.
    std::function<void()> rebuild = [self] {
        if (self)
            self->buildView();
    };
    co_await SalesBillEditing::onUpdate(m_tab, this, std::move(rebuild));
}

QCoro::Task<void> SalesView::onPrint()
{
    co_await MainSalesControllers::onPressPrint(m_tab, this, m_tab->isPastSales, windowWidth(), windowHeight());
}

QCoro::Task<void> SalesView::onSelectDraft(int index)
{
    QPointer<SalesView> self(this);
    if (index < 0 || index >= SalesModel::session().salesDrafts.size())
        co_return;
    // Copied, not referenced: the session's list may change while the draft is being opened, and a
    // reference into it could then dangle.
    const SalesDraftModel draft = SalesModel::session().salesDrafts.at(index);
    std::shared_ptr<SalesTabModel> tab = m_tab;
    BusyFlag busy(tab, &SalesTabBase::isLoading);
    buildView();
    // On a reply a new tab opens (its screen replaces this one) and loads the draft.
    co_await MainSalesControllers::openDraftOnNewTab(draft, this);
    busy.release();
    if (self)
        self->buildView();
}

void SalesView::onRefresh()
{
    clearBill(kTag + QStringLiteral(" cleared all sales data clicked on refresh"));
}

// Empties the bill but keeps the first row's input widgets usable. Their links are noted, the data
// is cleared, the links are put back, and only then is the screen redrawn and the item cell
// focused.
void SalesView::clearBill(const QString &logLine)
{
    struct Kept {
        QWidget *item, *batch, *bulk, *loose;
    };
    // Stays empty when the bill has no rows, and the rebinding below is then skipped.
    std::optional<Kept> kept;
    if (!m_tab->itemsList.isEmpty()) {
        // This reference is used only inside the block, because clearing may replace the row it
        // refers to; the widget pointers are what is carried over.
        const SalesGridData &first = *m_tab->itemsList.first();
        kept = Kept{first.itemSearchTextFocus.widget(), first.batchSearchTextFocus.widget(),
                    first.quantityBulkFocus.widget(), first.quantityLooseFocus.widget()};
    }
    m_tab->clearAllDataExceptFirstRowFocus();
    // Set before buildView(), which chooses the tool row from it: Edit gives way to Save, or to
    // Update for a past sale.
    m_tab->isViewMode = false;
    if (kept && !m_tab->itemsList.isEmpty()) {
        SalesGridData &first = *m_tab->itemsList.first();
        // A cell that had no widget before is left alone, so a null is not bound over whatever
        // link the cleared row has.
        if (kept->item)
            first.itemSearchTextFocus.bind(kept->item);
        if (kept->batch)
            first.batchSearchTextFocus.bind(kept->batch);
        if (kept->bulk)
            first.quantityBulkFocus.bind(kept->bulk);
        if (kept->loose)
            first.quantityLooseFocus.bind(kept->loose);
    }
    buildView();
    Logger::writeLog(logLine);
    // Focus comes last, after the redraw, so that the rebuild cannot take it away again.
    if (!m_tab->itemsList.isEmpty())
        m_tab->itemsList.first()->itemSearchTextFocus.requestFocus();
}
