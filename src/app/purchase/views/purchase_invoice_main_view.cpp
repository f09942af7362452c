/*
 * Builds the purchase invoice screen and carries its commands between the widgets and the invoice
 * state. The constructor makes the provider bundle first, then the tool row, supplier section,
 * item grid and totals bar around it, and last the scaffold with the side panel. A change in the
 * invoice or item provider runs rebuild(), which copies the state into labels, visibility and
 * enabled flags. Clicks and shortcuts go the other way, mostly as coroutines started with
 * fireAndForget, which hold QPointers because the screen or the provider may be gone after an
 * await. submit(), update() and submitShortcut() share m_submitting, so one of them at a time
 * sends the invoice.
 */
#include "purchase/views/purchase_invoice_main_view.h"

#include "core/logging/logger.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/file_handle_api.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "printing/pdf/bill_pdf_generator.h"
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_item_controller.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/controllers/purchase_validation_controller.h"
#include "purchase/helpers/purchase_navigation_helper.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/services/purchase_services.h"
#include "purchase/views/additional_cost_chips.h"
#include "purchase/views/additional_cost_dialog.h"
#include "purchase/views/purchase_format_dialog.h"
#include "purchase/views/purchase_invoice_items_table.h"
#include "purchase/views/purchase_invoice_side_panel.h"
#include "purchase/views/purchase_invoice_supplier_section.h"
#include "shortcuts/helpers/purchase_shortcuts_helper.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/busy_spinner.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/dropdowns/screen_switching_dropdown.h"
#include "widgets/errors/error_indicator_icon.h"
#include "widgets/focus_helper.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

const QString kTag = QStringLiteral("PURCHASE   | ");
const QString kPrintTag = QStringLiteral("PRINT      | ");
// One name for both the screen tracking service and the scaffold.
const QString kScreen = QStringLiteral("Purchase");

// Constructing this object at program start registers the factory under the class name. The
// factory reads only the first argument, as the draft ID; with no arguments the screen gets an
// empty ID. The view is made without a parent, so whoever calls the factory has to give it one or
// delete it.
const ScreenRegistration purchaseInvoiceRegistration(QStringLiteral("PurchaseInvoiceMainView"),
                                                     [](const QVariantList &args) {
                                                         return new PurchaseInvoiceMainView(
                                                             args.isEmpty() ? QString() : args.first().toString());
                                                     });

// Tab focus without click focus: a mouse click on such a button leaves the keys with the field
// that had them, while the Tab key can still reach the button.
QToolButton *iconButton(const QString &name, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Rethrowing is the way to look inside an exception_ptr. Only types derived from std::exception
// give their own text; a null pointer or any other thrown type falls through to "unknown error",
// so the caller always has something to log.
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

} // namespace

PurchaseInvoiceMainView::PurchaseInvoiceMainView(QString draftID, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PurchaseInvoiceMainView"));
    // Made before the screen first shows: its initializer waits for that show.
    m_bundle = new PurchaseInvoiceMultiProvider(this, std::move(draftID));
    ScreenTrackingService::setCurrentScreen(kScreen, this);
    CommonStructureView::setShowOptionWidget(false);

    // The sizes are taken once, while the screen is built; a later resize does not recompute them.
    // For a window 900 high the top margin is 13 (13.5 cut to an int), the grid's reference height
    // 720 and the side panel's maximum height 745.
    const QSizeF window = Responsive::windowSize(this);
    const double h = window.height();
    const double w = window.width();

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("purchaseInvoiceContent"));
    m_content->setFocusPolicy(Qt::NoFocus);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(8, int(h * 0.015), 8, 4);
    column->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Manage Purchases: Create Purchase Invoice"), m_content);
    title->setObjectName(QStringLiteral("screenTitle"));
    QFont heading = title->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.2);
    title->setFont(heading);
    column->addWidget(title);
    // The tool row adds itself to the layout of m_content, so the layout must already be set, and
    // the call must stand here for the row to sit between the title and the supplier section.
    buildToolRow(m_content);

    m_supplier = new PurchaseInvoiceSupplierSection(m_bundle, int(h), int(w * 0.7), m_content);
    column->addWidget(m_supplier);
    m_grid = new PurchaseInvoiceItemsTable(m_bundle, h * 0.8, w * 0.7, m_content);
    column->addWidget(m_grid, 1);
    // Must run before the scroll bar connections and the first rebuild() below, since it makes the
    // chips area, the total and the submit button that they use.
    column->addWidget(buildTotalsBar());

    // The callbacks below are stored in child widgets and in the provider, so they carry a guarded
    // pointer instead of this and test it on each call.
    const QPointer<PurchaseInvoiceMainView> self(this);
    m_supplier->setFocusGrid([self] {
        if (self)
            self->moveToFirstRow();
    });
    // Lets the provider check the grid's cells without knowing the grid. It answers true when the
    // view or the grid is missing, so that nothing is blocked for want of cells to check;
    // otherwise the result is that of validateCells(), which also puts the messages under the
    // cells.
    if (PurchaseInvoiceProvider *state = invoice())
        state->setFormValidator([self] { return !self || !self->m_grid || self->m_grid->validateCells(); });
    m_supplier->setFileActions(
        [self](QWidget *context) -> QCoro::Task<void> {
            QPointer<PurchaseInvoiceProvider> state = self ? self->invoice() : nullptr;
            if (!state)
                co_return;
            // Named: g++ 12 destroys the temporaries of an awaited call twice.
            QCoro::Task<void> picking = state->pickFile(context);
            co_await std::move(picking);
        },
        [self](QWidget *context) -> QCoro::Task<void> {
            QPointer<PurchaseInvoiceProvider> state = self ? self->invoice() : nullptr;
            if (!state)
                co_return;
            QCoro::Task<void> processing = state->processFile(context);
            co_await std::move(processing);
        });
    m_supplier->setFormatDialog([self](QWidget *context, bool editable, QJsonObject shown,
                                       std::function<void(QJsonObject)> afterSaving) {
        if (!self)
            return;
        const QPointer<ExcelFormatProvider> formats = self->m_bundle->excelFormat();
        const QPointer<PurchaseInvoiceProvider> state = self->invoice();
        // The given format goes into the format provider before the dialog opens, because the
        // dialog is handed that same provider. An empty format is not assigned, so the provider
        // keeps the values it has.
        if (formats && !shown.isEmpty())
            formats->assignValuesFromFormat(shown);
        // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters
        // are kept in the coroutine frame, but captures would live in the lambda object, which is
        // destroyed at the end of this statement while the dialog is still open.
        fireAndForget(
            [](QPointer<QWidget> where, bool isEditable, std::function<void(QJsonObject)> after,
               QPointer<ExcelFormatProvider> holder, QPointer<PurchaseInvoiceProvider> invoice) -> QCoro::Task<void> {
                if (!where)
                    co_return;
                QCoro::Task<bool> dialog = PurchaseFormatDialog::show(
                    where, isEditable, [after](const QJsonObject &format) { after(format); }, holder, invoice);
                co_await std::move(dialog);
            }(context, editable, std::move(afterSaving), formats, state),
            QStringLiteral("the column-format dialog"));
    });
    // Up from the first row keeps the grid's own order: invoice date, number, supplier.

    // Every key of the screen passes the shortcut handler first, whichever of its
    // controls has it (the top bar's too); its dialogs are windows of their own.
    qApp->installEventFilter(this);

    // Sized by the window, as the other side panels; its box is 82.8 % of the window high.
    m_side = new PurchaseInvoiceSidePanel(h, w, invoice());
    m_side->setMaximumHeight(int(h * 0.828));
    m_side->setObjectName(QStringLiteral("purchaseHistorySidePanel"));
    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    options.showSideWidget = true;
    options.sideWidget = m_side;
    m_scaffold = new CommonStructureView(m_content, [](QJsonObject) {}, [] {}, kScreen, false, options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // The spinner is a child of the screen but not in its layout, so it can float over the
    // content. Its place is therefore set by hand, in rebuild() and in resizeEvent().
    m_busy = new BusySpinner(30, Qt::black, 3, this);
    m_busy->setObjectName(QStringLiteral("pageBusy"));
    m_busy->hide();

    // Connected only now because rebuild() uses the buttons, labels and spinner without testing
    // them for null; a change signalled earlier would reach widgets that do not exist yet.
    if (PurchaseInvoiceProvider *state = invoice())
        connect(state, &ChangeNotifier::changed, this, &PurchaseInvoiceMainView::rebuild);
    if (PurchaseItemProvider *items = m_bundle->item())
        connect(items, &ChangeNotifier::changed, this, &PurchaseInvoiceMainView::rebuild);
    // Two signals are needed: the value changes when the user scrolls, the range when chips are
    // added or removed or the area gets wider or narrower.
    connect(m_chipsArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &PurchaseInvoiceMainView::updateChipsScrollState);
    connect(m_chipsArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &PurchaseInvoiceMainView::updateChipsScrollState);
    // Brings the widgets in line with the state as it is now, since no change signal may come
    // before the screen shows.
    rebuild();
}

// The scaffold is deleted by hand because the base class destroys children in its own order, and
// the bundle was made before the scaffold. Deleting a child also takes it off its parent's list,
// so the base destructor does not delete it a second time.
PurchaseInvoiceMainView::~PurchaseInvoiceMainView()
{
    // The views go before the bundle: their cells are bound to the invoice's rows.
    delete m_scaffold;
    m_scaffold = nullptr;
}

// Gives null when the bundle is gone or has no invoice provider. Code that runs after an await or
// from a timer should ask again or hold a QPointer, not keep the raw result.
PurchaseInvoiceProvider *PurchaseInvoiceMainView::invoice() const
{
    return m_bundle ? m_bundle->invoice() : nullptr;
}

// Reads the shortcuts anew on each call, which is why showEvent() can use it to refresh the
// tooltip.
QString PurchaseInvoiceMainView::shortcutsTooltip()
{
    const QList<QVariantMap> shortcuts = PurchaseShortcutsHelper::getPurchaseShortcuts();
    if (shortcuts.isEmpty())
        return QStringLiteral("No keyboard shortcuts configured");
    return KeyboardShortcutsDialog::tooltipMessage(shortcuts);
}

// View mode wins over edit mode: with both flags set the label is "Edit", with only the second
// "Update", with neither "Save". The action of the mode button tests the flags in the same order,
// and the two must stay in step or the button would do something other than it says.
QString PurchaseInvoiceMainView::modeLabel(bool isViewMode, bool isPurchaseEdit)
{
    if (isViewMode)
        return QStringLiteral("Edit");
    return isPurchaseEdit ? QStringLiteral("Update") : QStringLiteral("Save");
}

// Expects the parent to have a QVBoxLayout already, because the row is added through an unchecked
// cast of that layout. It runs before the supplier section and the grid are made, so the code here
// may reach those only from callbacks that run later.
void PurchaseInvoiceMainView::buildToolRow(QWidget *parent)
{
    const QSizeF window = Responsive::windowSize(this);
    const double h = window.height();
    const double w = window.width();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("toolRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    const QPointer<PurchaseInvoiceMainView> self(this);

    m_refresh = iconButton(QStringLiteral("refreshButton"), QStringLiteral("Refresh"), row);
    m_refresh->setIcon(AppIcons::icon(AppIcons::Kind::Refresh));
    connect(m_refresh, &QToolButton::clicked, this, [self] {
        if (self && self->invoice())
            fireAndForget(self->invoice()->clearAllDataAndRefresh(self), QStringLiteral("refreshing the purchase"));
    });
    m_keyboard = iconButton(QStringLiteral("keyboardButton"), shortcutsTooltip(), row);
    m_keyboard->setText(QStringLiteral("\u2328"));
    // The list is fetched at the click and not captured, so the dialog shows the keys as
    // configured at that moment.
    connect(m_keyboard, &QToolButton::clicked, this, [self] {
        if (self)
            KeyboardShortcutsDialog::show(self, PurchaseShortcutsHelper::getPurchaseShortcuts());
    });

    const QColor brown(AppColors::brown);
    m_mode = topActionButton(QStringLiteral("Save"), brown, brown, AppIcons::icon(AppIcons::Kind::Save), {}, 34, 110,
                             0.12, true, row);
    m_mode->setObjectName(QStringLiteral("modeButton"));
    // One button with three jobs, chosen from the state at the click and not from the label. View
    // mode switches to editing, a purchase being edited is updated, and otherwise the invoice is
    // stored as a draft; sending a new invoice is left to the submit button in the totals bar.
    m_mode->setAction([self] {
        if (!self || !self->invoice())
            return;
        PurchaseInvoiceProvider *state = self->invoice();
        if (state->isViewMode())
            self->edit();
        else if (state->isPurchaseEdit())
            fireAndForget(self->update(), QStringLiteral("updating the purchase"));
        else
            fireAndForget(state->saveDraft(self), QStringLiteral("saving the purchase draft"));
    });

    // The first callback gives the address of the provider's own draft list, not a copy, or null
    // when the provider is gone. The index that comes back from a choice is a position in that
    // list, and loadDraftAt() checks it against the list's size again.
    m_drafts = new DraftsDropDownWidget(
        QStringLiteral("Invoice Drafts"), std::function<QList<PurchaseDraftModel> *()>([self]() -> QList<PurchaseDraftModel> * {
            return self && self->invoice() ? &self->invoice()->savedDrafts() : nullptr;
        }),
        [self](int index) {
            if (self)
                fireAndForget(self->loadDraftAt(index), QStringLiteral("opening a purchase draft"));
        },
        h, w, AppIcons::Kind::Drafts,
        DraftsDropDownWidget::DeleteFn<PurchaseDraftModel>([](PurchaseDraftModel draft, QWidget *context) {
            // Here too the draft and the context are parameters and not captures, so they last as
            // long as the coroutine does.
            return [](PurchaseDraftModel d, QWidget *ctx) -> QCoro::Task<bool> {
                Logger::writeLog(kTag + QStringLiteral(" deleting draft for draftID: ") + d.draftID);
                // Named: g++ 12 destroys the temporaries of an awaited call twice.
                QCoro::Task<std::optional<QJsonDocument>> call =
                    changePurchaseDraftStatus(d.draftID, d.invoiceNo, ctx, d.draftType);
                // Deleting a draft is a change of its status. Having a reply at all counts as
                // success and its content is not read; an empty optional gives false to the
                // dropdown.
                const std::optional<QJsonDocument> reply = co_await std::move(call);
                co_return reply.has_value();
            }(std::move(draft), context);
        }),
        {}, row);
    m_drafts->setObjectName(QStringLiteral("invoiceDrafts"));

    m_addCost = topActionButton(QStringLiteral("Add Additional Cost"), brown, brown,
                                AppIcons::icon(AppIcons::Kind::Add), {}, 34, 230, 0.07, true, row);
    m_addCost->setObjectName(QStringLiteral("additionalCostButton"));
    // Tests view mode again at the click, besides the disabling in rebuild(), so that the dialog
    // cannot open on an invoice that is only being viewed.
    m_addCost->setAction([self] {
        if (self && self->invoice() && !self->invoice()->isViewMode())
            fireAndForget(showAdditionalCostDialog(self, self->invoice()), QStringLiteral("adding an extra cost"));
    });
    m_print = topActionButton(QStringLiteral("Print"), brown, brown, AppIcons::icon(AppIcons::Kind::Print), {}, 34, 100,
                              0.12, true, row);
    m_print->setObjectName(QStringLiteral("printButton"));
    // The wrapper turns print()'s result into a plain Task<void>. The button has no use for the
    // result; the print shortcut reads it to choose its message.
    m_print->setAction([self] {
        if (self)
            fireAndForget(
                [](QPointer<PurchaseInvoiceMainView> view) -> QCoro::Task<void> {
                    if (view)
                        co_await view->print(false);
                }(self),
                QStringLiteral("printing the purchase bill"));
    });

    m_goTo = new ScreenSwitchingDropdown(QStringLiteral("Go To"),
                                         PurchaseNavigationHelper::getNavigationOptions(QStringLiteral("purchase_invoice")),
                                         36, 170,
                                         [self](const QString &value) {
                                             if (self)
                                                 PurchaseNavigationHelper::navigateToPage(self, value);
                                         },
                                         row);
    m_goTo->setObjectName(QStringLiteral("goToDropdown"));

    line->addWidget(m_refresh);
    line->addWidget(m_keyboard);
    line->addWidget(m_mode);
    line->addWidget(m_drafts);
    line->addWidget(m_addCost);
    line->addWidget(m_print);
    // Takes up the spare width, which keeps the Go To dropdown at the right edge.
    line->addStretch();
    line->addWidget(m_goTo);
    static_cast<QVBoxLayout *>(parent->layout())->addWidget(row);

    // The provider moves the focus through handles, so its edit handle is tied to the real button
    // as soon as that exists. The binding holds whichever of the three labels the button shows.
    if (PurchaseInvoiceProvider *state = invoice()) {
        state->editButtonFocus().bind(m_mode);
    }
}

// Unlike the tool row, the bar is returned and the constructor places it. The error icon and the
// chips are handed the invoice provider here; the total and the cost count stay empty until
// rebuild() fills them.
QWidget *PurchaseInvoiceMainView::buildTotalsBar()
{
    const double h = Responsive::windowSize(this).height();
    auto *bar = new QWidget(m_content);
    bar->setObjectName(QStringLiteral("totalsBar"));
    // Without this a plain child widget does not paint its palette's window colour, and the grey
    // set below would not show.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    bar->setPalette(palette);
    bar->setMinimumHeight(int(h * 0.06));
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(8, 4, 8, 4);
    const QPointer<PurchaseInvoiceMainView> self(this);

    m_errors = new ErrorIndicatorIcon(invoice(), bar);
    m_errors->setObjectName(QStringLiteral("errorIndicator"));
    m_errors->setFixedSize(22, 22);
    line->addWidget(m_errors);

    m_chipsLeft = iconButton(QStringLiteral("chipsLeft"), QStringLiteral("Scroll left"), bar);
    m_chipsLeft->setIcon(AppIcons::icon(AppIcons::Kind::ChevronLeft));
    m_chipsLeft->setIconSize(QSize(20, 20));
    connect(m_chipsLeft, &QToolButton::clicked, this, [self] {
        if (self)
            self->scrollChips(-kChipScrollStep);
    });
    m_chipsArea = new QScrollArea(bar);
    m_chipsArea->setObjectName(QStringLiteral("chipsArea"));
    m_chipsArea->setFrameShape(QFrame::NoFrame);
    // Hidden scroll bars still keep their range and value. scrollChips() moves the horizontal one
    // and updateChipsScrollState() reads it, so the arrow buttons stand in for the bar.
    m_chipsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsArea->setWidgetResizable(true);
    // At least 28 pixels, so the chips stay readable in a low window: a height of 900 gives 45, a
    // height of 500 would give 25 and is raised to 28.
    m_chipsArea->setFixedHeight(std::max(28, int(h * 0.05)));
    m_chips = new AdditionalCostChips(invoice());
    m_chips->setObjectName(QStringLiteral("additionalCostChips"));
    m_chipsArea->setWidget(m_chips);
    m_chipsRight = iconButton(QStringLiteral("chipsRight"), QStringLiteral("Scroll right"), bar);
    m_chipsRight->setIcon(AppIcons::icon(AppIcons::Kind::ChevronRight));
    m_chipsRight->setIconSize(QSize(20, 20));
    connect(m_chipsRight, &QToolButton::clicked, this, [self] {
        if (self)
            self->scrollChips(kChipScrollStep);
    });
    m_costCount = new QLabel(bar);
    m_costCount->setObjectName(QStringLiteral("costCount"));
    line->addWidget(m_chipsLeft);
    line->addWidget(m_chipsArea, 1);
    line->addWidget(m_chipsRight);
    line->addWidget(m_costCount);
    // While there are chips, their area takes the spare width through its stretch factor. With no
    // costs that area is hidden, and this spacer keeps the total and the submit button at the
    // right.
    line->addStretch();

    auto *totalWord = new QLabel(QStringLiteral("Total"), bar);
    QFont bold = totalWord->font();
    bold.setBold(true);
    totalWord->setFont(bold);
    m_total = new QLabel(bar);
    m_total->setObjectName(QStringLiteral("totalAmount"));
    m_total->setFont(bold);
    m_submit = new FocusableButton(110, 34, QColor(AppColors::green), [self] {
        if (self)
            fireAndForget(self->submit(), QStringLiteral("submitting the purchase"));
    }, QStringLiteral("Submit"), false, bar);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    line->addWidget(totalWord);
    line->addWidget(m_total);
    line->addWidget(m_submit);
    if (PurchaseInvoiceProvider *state = invoice())
        state->submitButtonFocus().bind(m_submit);
    return bar;
}

// Runs on each change of the invoice or item provider and after a submission or update has ended.
// It must only read the state: a notification sent from here would come straight back through the
// connected signal.
void PurchaseInvoiceMainView::rebuild()
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state)
        return;
    const bool view = state->isViewMode();
    const bool edit = state->isPurchaseEdit();
    m_mode->setLabel(modeLabel(view, edit));
    // Update follows the role's right to edit purchases, as the update itself does.
    m_mode->setVisible(view || !edit || UIComponentEntitlementController::getUIControlForRole(QStringLiteral("purchase_edit")));
    m_addCost->setEnabled(!view);
    // Submit is for new invoices only. In view mode and while editing a purchase it is hidden, and
    // the mode button offers Edit or Update instead.
    m_submit->setVisible(!view && !edit);
    // The provider's flag and the view's own m_submitting both lock the button. Changing
    // m_submitting signals nothing, so whoever clears it has to call rebuild() afterwards, or the
    // button stays disabled.
    m_submit->setEnabled(!state->isSubmitLoading() && !m_submitting);
    m_submit->setLoading(state->isSubmitLoading());
    m_total->setText(QString::number(state->displayTotal(), 'f', 2));
    const int costs = int(state->additionalCosts().size());
    m_chipsArea->setVisible(costs > 0);
    m_costCount->setVisible(costs > 0);
    m_costCount->setText(QString::number(costs) + QStringLiteral(" additional cost(s) added"));
    m_chips->buildView();
    // These use the scroll flags from the last measurement, which may be out of date now that the
    // chips have been rebuilt.
    m_chipsLeft->setVisible(costs > 0 && m_canScrollChipsLeft);
    m_chipsRight->setVisible(costs > 0 && m_canScrollChipsRight);
    // The scroll range is right only after the layout has taken in the new chips, so the arrows
    // are measured again on the next turn of the event loop.
    QTimer::singleShot(0, this, &PurchaseInvoiceMainView::updateChipsScrollState);

    m_busy->setVisible(state->isSearchLoading());
    // isVisible() is also false while the whole screen is hidden, so the spinner is placed only
    // when it can be seen. In a view of 1000 by 800 it goes to 300, 320, and raise() puts it above
    // the content.
    if (m_busy->isVisible()) {
        m_busy->move(int(width() * 0.3), int(height() * 0.4));
        m_busy->raise();
    }
}

// Works out which arrows are of use. With a range of 0 to 300, value 0 shows only the right arrow,
// 300 only the left and 120 both; an empty range shows neither. While the screen is hidden its
// sizes are not settled, so nothing is measured.
void PurchaseInvoiceMainView::updateChipsScrollState()
{
    if (!isVisible() || !m_chipsArea)
        return;
    const QScrollBar *bar = m_chipsArea->horizontalScrollBar();
    const bool left = bar->value() > bar->minimum();
    const bool right = bar->value() < bar->maximum();
    // Showing or hiding an arrow changes the width left for the chips and with it the scroll
    // range, which calls this method again. Stopping when nothing changed ends that round.
    if (left == m_canScrollChipsLeft && right == m_canScrollChipsRight)
        return;
    m_canScrollChipsLeft = left;
    m_canScrollChipsRight = right;
    // The flags describe the scroll bar only, so the costs are checked too: without any, both
    // arrows stay hidden, as in rebuild().
    const bool costs = invoice() && !invoice()->additionalCosts().isEmpty();
    m_chipsLeft->setVisible(costs && left);
    m_chipsRight->setVisible(costs && right);
}

// A negative step scrolls left. The target is held inside the range, so with a maximum of 300 a
// step of 200 from 250 ends at 300 and not at 450, and the animation does not run on against the
// end. The animation deletes itself when it stops.
void PurchaseInvoiceMainView::scrollChips(int step)
{
    QScrollBar *bar = m_chipsArea->horizontalScrollBar();
    const int target = std::clamp(bar->value() + step, bar->minimum(), bar->maximum());
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The tooltip is refreshed on every show, the rest is done on the first show only, so coming back
// to the screen does not move the focus away from where the user left it.
void PurchaseInvoiceMainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The store's keys may have changed while another screen was on top.
    if (m_keyboard)
        m_keyboard->setToolTip(shortcutsTooltip());
    if (m_firstShowDone)
        return;
    // Set before the timer is started, so a second show event arriving ahead of the timer does not
    // queue the work again.
    m_firstShowDone = true;
    const QPointer<PurchaseInvoiceMainView> self(this);
    // Waits one turn so that the first show is finished before the focus moves. If the screen has
    // been hidden or destroyed by then, nothing is done.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        if (CollapseProvider *collapse = SharedStates::get<CollapseProvider>())
            collapse->setCollapse(StoreSettings::defaultSidebarUserPreference, true);
        self->moveToFirstRow();
    });
}

void PurchaseInvoiceMainView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_busy && m_busy->isVisible())
        m_busy->move(int(width() * 0.3), int(height() * 0.4));
}

// Installed on the application, so it sees the events of every object and tests the cheap event
// type first. The widget test must come before the cast, because key events also pass through
// objects that are no widgets. A hidden screen leaves the keys alone, and so do windows of their
// own, such as dialogs. Returning true swallows the key, so the focused field does not also type
// it.
bool PurchaseInvoiceMainView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isVisible()) {
        auto *target = static_cast<QWidget *>(watched);
        // Also a key the window itself or its keyboard listener gets: a cell greyed by a
        // saved draft leaves the keys with nobody on the screen.
        if ((target == this || isAncestorOf(target) || target->window() == window())
            && handleShortcut(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the callbacks for each key press and lets the helper decide whether the key matches one
// of them. The result says whether the key was taken; false lets the event go on to the widget it
// was meant for.
bool PurchaseInvoiceMainView::handleShortcut(QKeyEvent *event)
{
    const QPointer<PurchaseInvoiceMainView> self(this);
    PurchaseShortcutCallbacks callbacks;
    callbacks.onSaveDraft = [self] {
        if (!self || !self->invoice())
            return;
        // QCoro tasks start running at once, and runShortcutAwaited() calls the action before it
        // first suspends. The provider tested just above is therefore still there when the action
        // uses it.
        fireAndForget(self->runShortcutAwaited(QStringLiteral(" Save draft shortcut triggered"),
                                               QStringLiteral(" Draft saved successfully via shortcut"),
                                               QStringLiteral(" Error saving draft: "),
                                               QStringLiteral("Failed to save draft. Please try again."),
                                               [state = QPointer<PurchaseInvoiceProvider>(self->invoice()), self] {
                                                   return state->saveDraft(self);
                                               }),
                      QStringLiteral("the save draft shortcut"));
    };
    // A held submit key submits once: its repeats start nothing.
    callbacks.onSubmitPurchase = [self, repeat = event->isAutoRepeat()] {
        if (self && !repeat)
            fireAndForget(self->submitShortcut(), QStringLiteral("the submit shortcut"));
    };
    callbacks.onRefreshData = [self] {
        if (!self || !self->invoice())
            return;
        fireAndForget(self->runShortcutAwaited(QStringLiteral(" Refresh data shortcut triggered"),
                                               QStringLiteral(" Purchase data refreshed successfully via shortcut"),
                                               QStringLiteral(" Error refreshing purchase data: "),
                                               QStringLiteral("Failed to refresh purchase data. Please try again."),
                                               [state = QPointer<PurchaseInvoiceProvider>(self->invoice()), self] {
                                                   return state->clearAllDataAndRefresh(self);
                                               }),
                      QStringLiteral("the refresh shortcut"));
    };
    callbacks.onToggleSupplier = [self] {
        if (!self)
            return;
        // The supplier, row and focus shortcuts finish within the call, so they use the plain
        // runShortcut(); those that wait for a task go through runShortcutAwaited() or a coroutine
        // of their own.
        self->runShortcut(QStringLiteral(" Toggle supplier shortcut triggered"),
                          QStringLiteral(" Supplier section toggled successfully via shortcut"),
                          QStringLiteral(" Error toggling supplier section: "),
                          QStringLiteral("Failed to toggle supplier section. Please try again."),
                          [self] { self->toggleSupplier(); });
    };
    callbacks.onDeleteRow = [self] {
        if (!self)
            return;
        self->runShortcut(QStringLiteral(" Delete row shortcut triggered"),
                          QStringLiteral(" Current row deleted successfully via shortcut using provider method"),
                          QStringLiteral(" Error deleting current row: "),
                          QStringLiteral("Failed to delete current row. Please try again."),
                          [self] { self->deleteCurrentRow(); });
    };
    callbacks.onPrintBill = [self] {
        if (!self)
            return;
        Logger::writeLog(kTag + QStringLiteral(" Print bill shortcut triggered"));
        fireAndForget(
            [](QPointer<PurchaseInvoiceMainView> view) -> QCoro::Task<void> {
                // Only this path turns the result into a message. Stopped matches neither branch
                // below and stays silent.
                const PrintResult printed = co_await view->print(true);
                if (!view)
                    co_return;
                // A check that stopped the print has shown its own warning.
                if (printed == PrintResult::Opened)
                    Logger::writeLog(kTag + QStringLiteral(" Print dialog opened successfully via shortcut"));
                else if (printed == PrintResult::Failed)
                    showWarningFlashBar(view, QStringLiteral("Failed to open print dialog. Please try again."));
            }(self),
            QStringLiteral("the print shortcut"));
    };
    callbacks.onMoveToFirstRow = [self] {
        if (!self)
            return;
        self->runShortcut(QStringLiteral(" Move to first row shortcut triggered"),
                          QStringLiteral(" Move to first row completed successfully"),
                          QStringLiteral(" Error moving to first row: "),
                          QStringLiteral("Failed to move to first row. Please try again."),
                          [self] { self->moveToFirstRow(); });
    };
    return PurchaseShortcutsHelper::handlePurchaseShortcuts(event, callbacks) == KeyEventResult::handled;
}

// Gives the shortcuts that do not wait one shared frame of logging and error handling. An
// exception from the action ends here as a log line and a warning bar and does not travel on into
// Qt's event delivery, which is not made to carry exceptions.
void PurchaseInvoiceMainView::runShortcut(const QString &started, const QString &done, const QString &errorText,
                                          const QString &warning, const std::function<void()> &action)
{
    Logger::writeLog(kTag + started);
    try {
        action();
        Logger::writeLog(kTag + done);
    } catch (...) {
        // The leading colons are needed: the parameter errorText hides the function of the same
        // name.
        Logger::writeLog(kTag + errorText + ::errorText(std::current_exception()));
        showWarningFlashBar(this, warning);
    }
}

// The awaited twin of runShortcut(). Its texts and the action are taken by value, since the
// caller's temporaries are gone once the coroutine has suspended. A failure is logged in any case,
// but the warning bar needs the screen and is shown only if that still exists.
QCoro::Task<void> PurchaseInvoiceMainView::runShortcutAwaited(QString started, QString done, QString errorText,
                                                              QString warning,
                                                              std::function<QCoro::Task<void>()> action)
{
    const QPointer<PurchaseInvoiceMainView> self(this);
    Logger::writeLog(kTag + started);
    QString error;
    try {
        QCoro::Task<void> running = action();
        co_await std::move(running);
        Logger::writeLog(kTag + done);
        co_return;
    } catch (...) {
        error = ::errorText(std::current_exception());
    }
    Logger::writeLog(kTag + errorText + error);
    if (self)
        showWarningFlashBar(self, warning);
}

// Sends a new invoice. View mode, edit mode, a submission the provider reports as running and one
// this view has started each end it at once, so a double click sends one invoice.
QCoro::Task<void> PurchaseInvoiceMainView::submit()
{
    const QPointer<PurchaseInvoiceMainView> self(this);
    PurchaseInvoiceProvider *state = invoice();
    if (!state || state->isViewMode() || state->isPurchaseEdit() || state->isSubmitLoading() || m_submitting)
        co_return;
    // Remembered before the checks run, because they may move the focus. When they fail, the field
    // the user was in gets the keys back after the delay.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // Set before the first await, so a second call made while this one is waiting stops at the
    // test above.
    m_submitting = true;
    try {
        const bool valid = PurchaseValidationController(state).validationBeforePurchaseFunction();
        // Sent whether the checks passed or not, so that listeners see what the checks left in the
        // state, above all the messages when they failed.
        state->safeNotify();
        if (valid) {
            const QPointer<PurchaseInvoiceProvider> held(state);
            const bool stored = co_await state->submitPurchase(this);
            // The next invoice begins with its supplier.
            if (stored && self && held)
                held->supplierTextFocus().requestFocus(kFocusDelayMs);
        } else {
            QTimer::singleShot(kFocusDelayMs, this, [focused] {
                if (focused && !focused->hasFocus())
                    FocusHelper::requestFocusSafely(focused);
            });
        }
    } catch (...) {
        // The exception stops here, so the lines after the try block still run and release
        // m_submitting; otherwise no further submission would start on this screen.
        Logger::writeLog(kTag + QStringLiteral(" error in submit purchase invoice: ")
                         + errorText(std::current_exception()));
    }
    // Members may be touched only after this test, since the screen can be closed while the
    // request is running.
    if (!self)
        co_return;
    m_submitting = false;
    rebuild();
}

// Stores the changes to an existing purchase. The checks run before m_submitting is set, so a
// failed check can return with nothing to undo. The search-loading flag is borrowed to show the
// page spinner during the request.
QCoro::Task<void> PurchaseInvoiceMainView::update()
{
    const QPointer<PurchaseInvoiceMainView> self(this);
    PurchaseInvoiceProvider *state = invoice();
    if (!state || m_submitting)
        co_return;
    const bool valid = PurchaseValidationController(state).validationBeforePurchaseFunction();
    state->safeNotify();
    if (!valid)
        co_return;
    m_submitting = true;
    const QPointer<PurchaseInvoiceProvider> held(state);
    state->setIsSearchLoading(true);
    co_await state->editPurchase(this);
    // The provider and the view are tested separately, because either can go away during the
    // await.
    if (held)
        held->setIsSearchLoading(false);
    if (self) {
        m_submitting = false;
        rebuild();
    }
}

// Leaves view mode. The notification makes rebuild() relabel the mode button and enable the extra
// cost button. The supplier field gets the keys only after the delay, when the widgets have had
// time to react to the change.
void PurchaseInvoiceMainView::edit()
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state)
        return;
    state->setIsViewMode(false);
    state->safeNotify();
    const QPointer<PurchaseInvoiceMainView> self(this);
    QTimer::singleShot(kFocusDelayMs, this, [self] {
        if (self && self->invoice())
            self->invoice()->supplierTextFocus().requestFocus();
    });
}

// One shortcut for two buttons: it submits a new invoice and updates one being edited. It shares
// m_submitting with submit() and update(), so key and button cannot send the same invoice side by
// side. Unlike submit(), it also shows a warning bar when an exception is thrown.
QCoro::Task<void> PurchaseInvoiceMainView::submitShortcut()
{
    const QPointer<PurchaseInvoiceMainView> self(this);
    PurchaseInvoiceProvider *state = invoice();
    Logger::writeLog(kTag + QStringLiteral(" Submit purchase shortcut triggered"));
    // One submission at a time; in view mode, or editing without the right, the
    // shortcut does what the hidden button would: nothing.
    if (!state || m_submitting || state->isSubmitLoading())
        co_return;
    // Read once, before anything is awaited, so the choice between update and submit below rests
    // on the same value as the check of the user's right.
    const bool editing = state->isPurchaseEdit();
    if (state->isViewMode() || (editing && !UIComponentEntitlementController::getUIControlForRole(QStringLiteral("purchase_edit"))))
        co_return;
    const QPointer<QWidget> focused = QApplication::focusWidget();
    m_submitting = true;
    try {
        const bool valid = PurchaseValidationController(state).validationBeforePurchaseFunction();
        state->safeNotify();
        if (valid) {
            Logger::writeLog(kTag + QStringLiteral(" Validation passed via shortcut, submitting"));
            const QPointer<PurchaseInvoiceProvider> held(state);
            bool stored = false;
            if (editing)
                stored = co_await state->editPurchase(this);
            else
                stored = co_await state->submitPurchase(this);
            Logger::writeLog(kTag + QStringLiteral(" Submit function triggered successfully via shortcut"));
            // The focus moves to the supplier only for a stored invoice; after a refused one the
            // user stays where they were.
            if (stored && self && held)
                held->supplierTextFocus().requestFocus(kFocusDelayMs);
        } else {
            Logger::writeLog(kTag + QStringLiteral(" Validation failed via shortcut, submission blocked"));
            QTimer::singleShot(kFocusDelayMs, this, [focused] {
                if (focused && !focused->hasFocus())
                    FocusHelper::requestFocusSafely(focused);
            });
        }
    } catch (...) {
        Logger::writeLog(kTag + QStringLiteral(" Error handling submit purchase shortcut: ")
                         + errorText(std::current_exception()));
        if (self)
            showWarningFlashBar(this, QStringLiteral("Failed to handle submit purchase. Please try again."));
    }
    if (!self)
        co_return;
    // Reached after success, failed checks and exceptions alike, so the lock is always released
    // while the screen exists, and rebuild() then enables the submit button again.
    m_submitting = false;
    rebuild();
}

// Ends in one of three ways: Stopped when a check has already shown its own warning, Failed when
// there is no provider, no file was made or the file did not open, and Opened otherwise.
// viaShortcut changes only the log texts.
QCoro::Task<PurchaseInvoiceMainView::PrintResult> PurchaseInvoiceMainView::print(bool viaShortcut)
{
    const QPointer<PurchaseInvoiceMainView> self(this);
    PurchaseInvoiceProvider *state = invoice();
    if (!state)
        co_return PrintResult::Failed;
    if (state->selectedSupplier().supplierID.isEmpty()) {
        showWarningFlashBar(this, QStringLiteral("Please add supplier to print invoice."));
        co_return PrintResult::Stopped;
    }
    if (!state->itemsList().isEmpty() && state->itemsList().first().skuID.isEmpty()) {
        showWarningFlashBar(this, QStringLiteral("Please add item to print invoice."));
        co_return PrintResult::Stopped;
    }
    const QPointer<PurchaseInvoiceProvider> held(state);
    state->setIsSearchLoading(true);
    // The order matters: the totals are calculated first, then copied into the shared bill data,
    // and the generator reads that bill data. Copying before calculating would print the figures
    // from before the last calculation.
    PurchaseInvoiceMainController(state).completeCalculationFunction();
    PurchaseDataController(state, m_bundle->item()).setDataToBillModel();
    Logger::writeLog(kPrintTag + (viaShortcut ? QStringLiteral(" generating pdf bill via shortcut...")
                                              : QStringLiteral(" generating pdf bill...")));
    const std::optional<QString> file = co_await BillPdfGenerator::generatePdf(PurchaseInvoiceData::purchaseBillData());
    // Cleared before the result is looked at, so the spinner also ends when no file was made.
    if (held)
        held->setIsSearchLoading(false);
    if (!file) {
        Logger::writeLog(kPrintTag + QStringLiteral(" no pdf bill file was made"));
        co_return PrintResult::Failed;
    }
    Logger::writeLog(kPrintTag
                     + (viaShortcut ? QStringLiteral(" pdf bill file generated via shortcut: ")
                                    : QStringLiteral(" pdf bill file:"))
                     + *file);
    QCoro::Task<bool> opening = FileHandleApi::openFile(*file);
    const bool opened = co_await std::move(opening);
    Q_UNUSED(self);
    co_return opened ? PrintResult::Opened : PrintResult::Failed;
}

void PurchaseInvoiceMainView::deleteCurrentRow()
{
    // The row of whichever of its cells has the keys.
    m_grid->deleteFocusedRow();
}

// Opening the section leaves the focus alone; closing it sends the keys to the grid. The state is
// compared before and after the toggle, so the focus moves only if the section really closed.
void PurchaseInvoiceMainView::toggleSupplier()
{
    PurchaseSupplierProvider *supplier = m_bundle->supplier();
    if (!supplier)
        return;
    const bool wasOpen = supplier->isSupplierSectionExpanded();
    supplier->toggleSupplierExpandedView();
    if (wasOpen && !supplier->isSupplierSectionExpanded()) {
        const QPointer<PurchaseInvoiceMainView> self(this);
        QTimer::singleShot(kFocusDelayMs, this, [self] {
            if (!self)
                return;
            self->moveToFirstRow();
            Logger::writeLog(kTag + QStringLiteral(" Focus moved to purchase grid after closing supplier section"));
        });
    }
}

// Shared by the first show, the shortcut, the supplier section's hand-over and the closing of that
// section. With rows present, the grid takes over and goes to the item name cell of the first
// empty row. Without rows there is no cell to aim at, and the item controller handles it.
void PurchaseInvoiceMainView::moveToFirstRow()
{
    PurchaseInvoiceProvider *state = invoice();
    if (!state)
        return;
    // Rows just loaded show their cells a turn later: the grid makes the target's
    // cell, scrolls to it and tries again until it can take the keys.
    if (m_grid && !state->itemsList().isEmpty()) {
        m_grid->focusCellLater(
            {int(PurchaseItemController::firstEmptyRowIndex(state->itemsList())), PurchaseGridCol::itemName}, 0);
        return;
    }
    PurchaseItemController(state).focusOnFirstEmptyRow();
}

QCoro::Task<void> PurchaseInvoiceMainView::loadDraftAt(int index)
{
    const QPointer<PurchaseInvoiceMainView> self(this);
    PurchaseInvoiceProvider *state = invoice();
    // The index comes from the dropdown and the list may have changed since it was drawn, so it is
    // checked here: with three drafts, 0 to 2 are accepted.
    if (!state || index < 0 || index >= state->savedDrafts().size())
        co_return;
    // A copy and not a reference: the provider's list may change during the await, and the draft's
    // ID and type are needed afterwards.
    const PurchaseDraftModel draft = state->savedDrafts().at(index);
    const QPointer<PurchaseInvoiceProvider> held(state);
    QCoro::Task<void> loading = state->loadDraft(draft.draftID, this);
    co_await std::move(loading);
    if (!self || !held)
        co_return;
    // The ID and type are set only after the load has finished; an exception from it skips both.
    // Each is followed by its own notification, so listeners run once with the new ID before the
    // new type is set.
    held->setDraftID(draft.draftID);
    held->safeNotify();
    held->setDraftType(draft.draftType);
    held->safeNotify();
}
