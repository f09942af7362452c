/*
 * Shows the screen on which a purchase or expiry return is edited. The shared controller owns the
 * return: the controls write into its model or call it, it signals a change, and rebuild() copies
 * the model back into the controls. The first show starts the controller and loads any data passed
 * in, and a later show either gives the keys back or starts afresh if another return screen took
 * over. An event filter on the application passes keys to the shortcut handler. Work that waits
 * checks that the form still exists before it goes on.
 */
#include "purchase/returns/views/purchase_return_form.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/helpers/purchase_navigation_helper.h"
#include "purchase/returns/views/purchase_return_grid.h"
#include "purchase/returns/views/return_history.h"
#include "purchase/returns/views/systematic_return_input_popup.h"
#include "shortcuts/helpers/purchase_return_shortcuts_helper.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/busy_spinner.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/dropdowns/screen_switching_dropdown.h"
#include "widgets/focus_helper.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"
#include "widgets/search/common_search.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

const QString kTag = QStringLiteral("PURCHASE   | ");
const QString kScaffoldTitle = QStringLiteral("Purchase");
constexpr int kGstinFocusDelayMs = 100;

void log(const QString &text)
{
    Logger::writeLog(kTag + text);
}

// The exception has to be thrown again to find its type. A null pointer or something not derived
// from std::exception gives "unknown error".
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

// The rows of the open form, for the grid-focus key: the item name trimmed,
// the item cell resolved only for the chosen row.
std::optional<QList<GridRow>> readReturnRows(QWidget *)
{
    // The reader is registered as a plain function, so it finds its form through the shared state.
    // Without a form or controller it gives no list at all, which differs from an empty grid.
    PurchaseReturnForm *form = PurchaseReturnForm::currentInstance();
    if (!form || !form->controller())
        return std::nullopt;
    // The cell lookup may run later than this function, so it keeps a guarded form and the row's
    // index. It gives null when the form or its grid is gone by then.
    const QPointer<PurchaseReturnForm> guard(form);
    QList<GridRow> rows;
    const auto &gridRows = form->controller()->model().rows;
    rows.reserve(gridRows.size());
    for (int i = 0; i < int(gridRows.size()); ++i)
        rows.append(GridRow{gridRows.at(i).skuNameInput.trimmed(), [guard, i]() -> QWidget * {
                                return guard && guard->grid() ? guard->grid()->itemFocus(i) : nullptr;
                            }});
    return rows;
}

// Read-only instead of disabled, so the text can still be clicked, selected and copied.
QLineEdit *displayField(const QString &name, const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setPlaceholderText(hint);
    // Shown, not typed into: Tab passes them by.
    field->setFocusPolicy(Qt::ClickFocus);
    field->setMinimumHeight(32);
    return field;
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Starts hidden; validateForm() sets the text and shows it.
QLabel *errorLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: #c62828;"));
    label->hide();
    return label;
}

// Constructing this static object registers the screen, so nothing has to refer to it by name. The
// first argument picks the expiry kind, and without arguments it is a purchase return. A second
// argument that is invalid or null leaves data unset, and start() then skips loading.
const ScreenRegistration purchaseReturnRegistration(QStringLiteral("PurchaseReturnViewWrapper"),
                                                    [](const QVariantList &args) {
                                                        std::optional<QVariantMap> data;
                                                        if (args.size() > 1 && args.at(1).isValid()
                                                            && !args.at(1).isNull())
                                                            data = args.at(1).toMap();
                                                        return new PurchaseReturnViewWrapper(
                                                            !args.isEmpty() && args.first().toBool(), std::move(data));
                                                    });

} // namespace

// ---- wrapper ----

PurchaseReturnViewWrapper::PurchaseReturnViewWrapper(bool isExpiryReturn, std::optional<QVariantMap> data,
                                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PurchaseReturnViewWrapper"));
    m_form = new PurchaseReturnForm(isExpiryReturn, std::move(data), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);
}

// ---- form ----

PurchaseReturnForm *PurchaseReturnForm::currentInstance()
{
    // Asked first, so a lookup before the state exists gives null and does not go on to get().
    if (!SharedStates::exists<PurchaseReturnFormState>())
        return nullptr;
    return SharedStates::get<PurchaseReturnFormState>()->current.data();
}

// An auxiliary return needs no GSTIN, so even a malformed text passes then. Otherwise the whole
// text must match: "27ABCDE1234F1Z5" fits, while the same text in lower case or with a space at
// the end does not.
QString PurchaseReturnForm::gstinError(const QString &text, bool isAux)
{
    if (isAux)
        return {};
    if (text.isEmpty())
        return kGstRequired;
    // Static, so the pattern is compiled once and not on each validation.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z]{1}[1-9A-Z]{1}Z[0-9A-Z]{1}$"));
    return pattern.match(text).hasMatch() ? QString() : kGstInvalid;
}

QString PurchaseReturnForm::returnValueText(double value)
{
    return NumberText::shortestWithFraction(value);
}

// The order matters. The controller is fetched first because the builders and the grid use it, the
// controls are built next, and only then are the event filter and the change signal connected,
// since both handlers use those controls. Loading does not start here but on the first show.
PurchaseReturnForm::PurchaseReturnForm(bool isExpiryReturn, std::optional<QVariantMap> data, QWidget *parent)
    : QWidget(parent), m_isExpiryReturn(isExpiryReturn), m_data(std::move(data))
{
    setObjectName(QStringLiteral("PurchaseReturnForm"));
    m_controller = SharedStates::get<PurchaseReturnController>();
    ScreenTrackingService::setCurrentScreen(kTrackingName, this);
    becomeCurrent();
    log(QStringLiteral(" intializing purchase return..."));
    GlobalGridFocusService::registerRowReader(kTrackingName, &readReturnRows);
    // The controller opens the popup through this callback and so needs no view code of its own.
    // It captures the controller guarded and not the form.
    if (PurchaseReturnController *controller = m_controller)
        controller->setSystematicPopup([controller = QPointer<PurchaseReturnController>(controller)](
                                           int rowIndex, QJsonArray history, QWidget *context) -> QCoro::Task<bool> {
            if (!controller)
                co_return false;
            // The captured controller is read only before the wait, so the rest of the coroutine
            // does not depend on it.
            QCoro::Task<bool> popup = showSystematicReturnPopup(*controller, rowIndex, std::move(history), context);
            co_return co_await std::move(popup);
        });

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("purchaseReturnContent"));
    auto *outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    // rebuild() chooses the page by index, so the spinner page must be added first (0) and the
    // return page second (1).
    m_body = new QStackedWidget(m_content);
    outer->addWidget(m_body);

    auto *loadingPage = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    m_loadingSpinner = new BusySpinner(32, Qt::black, 3, loadingPage);
    m_loadingSpinner->setObjectName(QStringLiteral("loadingSpinner"));
    loadingLayout->addWidget(m_loadingSpinner, 0, Qt::AlignCenter);
    m_body->addWidget(loadingPage);

    auto *page = new QWidget(m_body);
    page->setObjectName(QStringLiteral("returnPage"));
    auto *column = new QVBoxLayout(page);
    // The top margin follows the window: a height of 1000 gives 15 pixels.
    const double h = Responsive::windowSize(this).height();
    column->setContentsMargins(8, int(h * 0.015), 8, 4);
    column->setSpacing(6);
    column->addWidget(buildHeading());
    column->addWidget(buildHeader());
    m_grid = new PurchaseReturnGrid(*m_controller, page);
    m_grid->setObjectName(QStringLiteral("purchaseReturnGrid"));
    column->addWidget(m_grid, 1);
    column->addWidget(buildPanels());
    column->addWidget(buildButtons());
    m_body->addWidget(page);

    // A direct child of the form outside any layout, so it can float over the content. rebuild()
    // and resizeEvent() place it by hand.
    m_processingSpinner = new BusySpinner(30, Qt::black, 3, this);
    m_processingSpinner->setObjectName(QStringLiteral("processingSpinner"));
    m_processingSpinner->hide();

    // Made without a parent; it goes to the scaffold as its side widget.
    m_history = new ReturnHistory(*m_controller, m_isExpiryReturn);
    m_history->setObjectName(QStringLiteral("returnHistory"));
    CommonStructureView::setShowOptionWidget(false);
    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    options.showSideWidget = true;
    options.sideWidget = m_history;
    m_scaffold = new CommonStructureView(m_content, [](QJsonObject) {}, [] {}, kScaffoldTitle, false, options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Needs the controls to be together in one window by now, because QWidget::setTabOrder refuses
    // widgets of different windows.
    chainTabOrder();
    // Every key of the screen passes the shortcut handler first, whichever control has it.
    qApp->installEventFilter(this);
    connect(m_controller, &ChangeNotifier::changed, this, &PurchaseReturnForm::rebuild);
    // The controller may have changed before the connection was made, so the first fill is done by
    // hand.
    rebuild();
}

// The form must stop listening before anything is torn down. The notification at the end would
// otherwise call rebuild() on controls that were deleted with the scaffold.
PurchaseReturnForm::~PurchaseReturnForm()
{
    qApp->removeEventFilter(this);
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    // The views go first: they observe the return that is dropped below.
    delete m_scaffold;
    m_scaffold = nullptr;
    m_grid = nullptr;
    m_history = nullptr;
    if (SharedStates::exists<PurchaseReturnFormState>()) {
        auto *state = SharedStates::get<PurchaseReturnFormState>();
        // A newer return form may have made itself current in the meantime; its entry must stay.
        if (state->current == this)
            state->current = nullptr;
    }
    // The return being edited goes with the screen; drafts keep one.
    if (m_controller) {
        // Includes the history. Other listeners of the shared controller are told, but this form
        // no longer is.
        m_controller->model().reset(true);
        m_controller->notifyListeners();
    }
}

// The row reader and showEvent() both rely on this entry to tell which form owns the shared
// return.
void PurchaseReturnForm::becomeCurrent()
{
    SharedStates::get<PurchaseReturnFormState>()->current = this;
}

// Null until buildHeader() has made the search box.
QLineEdit *PurchaseReturnForm::gstinField() const
{
    return m_gstin ? m_gstin->field() : nullptr;
}

// Builds the title, refresh, drafts and navigation row. The callbacks hold a guarded pointer to
// the form, because a click or a finished task may arrive after it is gone.
QWidget *PurchaseReturnForm::buildHeading()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("headingRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    const QSizeF window = Responsive::windowSize(this);
    const QPointer<PurchaseReturnForm> self(this);

    m_heading = new QLabel(m_isExpiryReturn ? QStringLiteral("Manage Purchases: Create Expiry Return")
                                            : QStringLiteral("Manage Purchases: Create Purchase Return"),
                           row);
    m_heading->setObjectName(QStringLiteral("screenTitle"));
    QFont heading = m_heading->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.2);
    m_heading->setFont(heading);

    m_refresh = new QToolButton(row);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setIcon(AppIcons::icon(AppIcons::Kind::Refresh));
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setFocusPolicy(Qt::StrongFocus);
    connect(m_refresh, &QToolButton::clicked, this, [self] {
        if (self && self->m_controller)
            fireAndForget(self->m_controller->cleanAllData(), QStringLiteral("clearing the return"));
    });

    // The list gets the address of m_shownDrafts, not a copy. refreshDrafts() therefore changes
    // that member in place and then asks for a refresh, and an index reported here counts in that
    // filtered list, not in the model's draftsList.
    m_drafts = new DraftsDropDownWidget(
        m_isExpiryReturn ? QStringLiteral("Expiry Return Drafts") : QStringLiteral("Purchase Return Drafts"),
        &m_shownDrafts,
        [self](int index) {
            if (self)
                fireAndForget(self->loadDraftAt(index), QStringLiteral("opening a return draft"));
        },
        window.height(), window.width(), AppIcons::Kind::Drafts,
        DraftsDropDownWidget::DeleteFn<PurchaseReturnDraftModel>(
            [controller = m_controller](PurchaseReturnDraftModel draft, QWidget *context) -> QCoro::Task<bool> {
                // Works through the captured controller, so a deletion does not need the form.
                log(QStringLiteral(" Deleting draft: ") + draft.draftID);
                if (!controller)
                    co_return false;
                QCoro::Task<bool> deleting = controller->deletePurchaseReturnDraft(context, draft.draftID);
                co_return co_await std::move(deleting);
            }),
        [self] {
            if (!self || !self->m_controller)
                return;
            log(QStringLiteral(" Refreshing drafts manually"));
            fireAndForget(self->m_controller->fetchAllDrafts(self), QStringLiteral("refreshing the return drafts"));
        },
        row);
    m_drafts->setObjectName(QStringLiteral("returnDrafts"));
    // Its title is longer than the invoice's, and the refresh icon sits beside it.
    m_drafts->setFixedWidth(qRound(0.165 * window.width()));

    m_goTo = new ScreenSwitchingDropdown(
        QStringLiteral("Go To"),
        PurchaseNavigationHelper::getNavigationOptions(m_isExpiryReturn ? QStringLiteral("expiry_return")
                                                                        : QStringLiteral("purchase_return")),
        36, 170,
        [self](const QString &value) {
            if (self)
                PurchaseNavigationHelper::navigateToPage(self, value);
        },
        row);
    m_goTo->setObjectName(QStringLiteral("goToDropdown"));

    line->addWidget(m_heading);
    line->addWidget(m_refresh);
    line->addStretch();
    line->addWidget(m_drafts);
    line->addWidget(m_goTo);
    return row;
}

// Builds the supplier and date fields in a grid of label and field pairs. Rows 1 and 3 hold only
// the error labels, each below its own field, so a message appears without moving fields to
// another cell.
QWidget *PurchaseReturnForm::buildHeader()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("returnHeader"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    const double w = Responsive::windowSize(this).width();
    const QPointer<PurchaseReturnForm> self(this);

    // Typing asks the controller for matching GSTINs, the suggestion is shown as it is, and
    // choosing one starts the supplier lookup in chooseGstin().
    auto *gstin = new CommonSearch<QString>(
        [self](QString text) -> QCoro::Task<QList<QString>> {
            if (!self || !self->m_controller)
                co_return QList<QString>();
            co_return self->m_controller->onSupplierSearchFetchSuggestions(text);
        },
        [](const QString &value) { return value; },
        [self](const QString &value) {
            if (self)
                fireAndForget(self->chooseGstin(value), QStringLiteral("choosing a supplier GSTIN"));
        },
        QString(), {}, {}, box);
    gstin->setObjectName(QStringLiteral("gstinSearch"));
    gstin->field()->setObjectName(QStringLiteral("gstinField"));
    gstin->field()->setPlaceholderText(QStringLiteral("Enter Supplier's GST"));
    gstin->field()->setMinimumHeight(32);
    gstin->setMinimumWidth(int(w * 0.14));
    // textEdited comes only from the user's typing, not from setText(). With textChanged, the text
    // written by rebuild() would come back here and notify again.
    connect(gstin->field(), &QLineEdit::textEdited, this, [self](const QString &text) {
        if (!self || !self->m_controller)
            return;
        self->m_controller->model().gstinInput = text;
        self->m_controller->notifyListeners();
    });
    m_gstin = gstin;

    m_supplier = displayField(QStringLiteral("supplierField"), QString(), box);
    m_supplier->setMinimumWidth(int(w * 0.16));
    m_returnNo = displayField(QStringLiteral("returnNoField"), QString(), box);
    m_aux = new QCheckBox(QStringLiteral("Aux"), box);
    m_aux->setObjectName(QStringLiteral("auxCheckbox"));
    // toggled is also sent when code changes the box, which is why rebuild() blocks its signals
    // while it sets the state.
    connect(m_aux, &QCheckBox::toggled, this, [self](bool value) {
        if (!self || !self->m_controller)
            return;
        self->m_controller->handleAuxCheckboxChange(value);
    });
    m_address = displayField(QStringLiteral("addressField"), QStringLiteral("Enter Supplier's address"), box);
    m_returnDate = new QLineEdit(box);
    m_returnDate->setObjectName(QStringLiteral("returnDateField"));
    // Typing is off, so a date enters only through the picker or the model, in the one format used
    // for it. The picker opens by click, Enter or Space, which eventFilter() handles.
    m_returnDate->setReadOnly(true);
    m_returnDate->setMinimumHeight(32);
    m_calendar = new QToolButton(box);
    m_calendar->setObjectName(QStringLiteral("calendarButton"));
    m_calendar->setIcon(AppIcons::icon(AppIcons::Kind::Calendar));
    m_calendar->setAutoRaise(true);
    // The date field is the stop for the keyboard; the icon is for the mouse only.
    m_calendar->setFocusPolicy(Qt::NoFocus);
    connect(m_calendar, &QToolButton::clicked, this, [self] {
        if (self)
            fireAndForget(self->pickReturnDate(), QStringLiteral("choosing the return date"));
    });
    m_gstinError = errorLabel(QStringLiteral("gstinError"), box);
    m_dateError = errorLabel(QStringLiteral("dateError"), box);

    grid->addWidget(fieldLabel(QStringLiteral("GST*"), box), 0, 0);
    grid->addWidget(gstin, 0, 1);
    grid->addWidget(fieldLabel(QStringLiteral("Supplier*"), box), 0, 2);
    grid->addWidget(m_supplier, 0, 3);
    grid->addWidget(fieldLabel(QStringLiteral("Return No."), box), 0, 4);
    grid->addWidget(m_returnNo, 0, 5);
    grid->addWidget(m_aux, 0, 6);
    grid->addWidget(m_gstinError, 1, 1);
    grid->addWidget(fieldLabel(QStringLiteral("Address*"), box), 2, 0);
    // Spans three columns, up to the end of the supplier field above it.
    grid->addWidget(m_address, 2, 1, 1, 3);
    grid->addWidget(fieldLabel(QStringLiteral("Return Date.*"), box), 2, 4);
    auto *dateBox = new QHBoxLayout;
    dateBox->setSpacing(2);
    dateBox->addWidget(m_returnDate, 1);
    dateBox->addWidget(m_calendar);
    grid->addLayout(dateBox, 2, 5);
    grid->addWidget(m_dateError, 3, 5);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 3);
    grid->setColumnStretch(5, 2);
    return box;
}

// Builds the message area, the totals and the return value. The labels stay empty here and get
// their texts from rebuild().
QWidget *PurchaseReturnForm::buildPanels()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("returnPanels"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);

    m_messages = new QLabel(row);
    m_messages->setObjectName(QStringLiteral("returnMessages"));
    m_messages->setWordWrap(true);
    m_messages->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_messages->setStyleSheet(QStringLiteral("color: #e65100;"));
    line->addWidget(m_messages, 3);

    auto *totals = new QWidget(row);
    auto *grid = new QGridLayout(totals);
    grid->setContentsMargins(0, 0, 0, 0);
    // Adds one line of title, colon and right-aligned value, and returns the value label so that
    // it can be kept as a member. It captures by reference and must not outlive this function.
    const auto addTotal = [&](int at, const QString &name, const QString &title) {
        grid->addWidget(fieldLabel(title, totals), at, 0);
        grid->addWidget(new QLabel(QStringLiteral(":"), totals), at, 1);
        auto *value = new QLabel(totals);
        value->setObjectName(name);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, at, 2);
        return value;
    };
    m_valueOfGoods = addTotal(0, QStringLiteral("valueOfGoods"), QStringLiteral("VALUE OF GOODS"));
    m_discount = addTotal(1, QStringLiteral("totalDiscount"), QStringLiteral("DISCOUNT"));
    m_sgst = addTotal(2, QStringLiteral("sgst"), QStringLiteral("SGST"));
    m_cgst = addTotal(3, QStringLiteral("cgst"), QStringLiteral("CGST"));
    line->addWidget(totals, 2);

    auto *valueBox = new QWidget(row);
    auto *valueLine = new QHBoxLayout(valueBox);
    valueLine->addWidget(fieldLabel(QStringLiteral("Return Value:"), valueBox));
    m_returnValue = new QLabel(valueBox);
    m_returnValue->setObjectName(QStringLiteral("returnValue"));
    QFont big = m_returnValue->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_returnValue->setFont(big);
    valueLine->addWidget(m_returnValue);
    valueLine->addStretch();
    line->addWidget(valueBox, 2);
    return row;
}

// The three actions are coroutines that wait for the controller, and the form can be closed during
// that wait. Each use of self after a wait therefore needs a new check.
QWidget *PurchaseReturnForm::buildButtons()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("returnButtons"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    const QPointer<PurchaseReturnForm> self(this);
    // Handed to the controller as the form's validation. It answers false once the form is gone.
    const auto check = [self] { return self && self->validateForm(); };

    // In view mode the same button reads "Print"; the action behind it does not change.
    m_preview = new CallToActionButton(
        QStringLiteral("Preview"), false, true, 150, 40,
        [self, check]() -> QCoro::Task<void> {
            // A second press while a preview is being made is ignored.
            if (!self || !self->m_controller || self->m_controller->model().isPreviewing)
                co_return;
            QCoro::Task<void> previewing = self->m_controller->onPressPreview(self, check);
            co_await std::move(previewing);
        },
        QStringLiteral("previewButton"), QColor(AppColors::teal), false, row);
    m_submitPreview = new CallToActionButton(
        QStringLiteral("Submit & Preview"), false, true, 190, 40,
        [self, check]() -> QCoro::Task<void> {
            if (!self || !self->m_controller)
                co_return;
            // The reference is used only before the wait, because the controller could be gone
            // afterwards.
            const PurchaseReturnModel &model = self->m_controller->model();
            // One submission at a time, whichever button started it.
            if (model.isSubmitting || model.isSubmittingWithPreview)
                co_return;
            QCoro::Task<void> submitting = self->m_controller->onPressSubmitPreview(self, check);
            co_await std::move(submitting);
            // Back from the preview, an emptied form starts with its supplier.
            if (self && self->m_controller && self->m_controller->model().rows.isEmpty() && self->gstinField())
                FocusHelper::requestFocusSafely(self->gstinField());
        },
        QStringLiteral("submitPreviewButton"), QColor(AppColors::teal), false, row);
    m_submit = new CallToActionButton(
        QStringLiteral("Submit"), false, true, 150, 40,
        [self, check]() -> QCoro::Task<void> {
            if (!self || !self->m_controller)
                co_return;
            // The same check as for Submit & Preview, so neither button can start while the other
            // is at work.
            const PurchaseReturnModel &model = self->m_controller->model();
            if (model.isSubmitting || model.isSubmittingWithPreview)
                co_return;
            QCoro::Task<bool> submitting = self->m_controller->onPressSubmit(self, check);
            // Here the controller reports success, so the focus moves only after a real
            // submission. The button above gets no result and looks for an empty grid instead.
            const bool submitted = co_await std::move(submitting);
            // The next return starts with its supplier.
            if (submitted && self && self->gstinField())
                FocusHelper::requestFocusSafely(self->gstinField());
        },
        QStringLiteral("submitButton"), QColor(AppColors::green), false, row);
    line->addWidget(m_preview);
    line->addStretch();
    line->addWidget(m_submitPreview);
    line->addWidget(m_submit);
    return row;
}

// The calendar icon and the display fields are left out, so Tab goes only through controls that
// can be used by keyboard.
void PurchaseReturnForm::chainTabOrder()
{
    // Visual order: heading, header, grid, buttons.
    QList<QWidget *> order{m_refresh, m_drafts, m_goTo, gstinField(), m_aux, m_returnDate};
    // Only the two ends of the grid are linked here; the order between its cells is not set by
    // this form.
    if (m_grid) {
        if (QWidget *first = m_grid->firstTabStop())
            order.append(first);
        if (QWidget *last = m_grid->lastTabStop())
            order.append(last);
    }
    order.append({m_preview, m_submitPreview, m_submit});
    QWidget *previous = nullptr;
    // Links neighbours in pairs, so A, B, C gives A to B and B to C. A missing control is skipped
    // and its neighbours are joined directly.
    for (QWidget *widget : order) {
        if (!widget)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// Copies the model into the controls after each change signal. It must not cause another signal,
// or it would call itself again, so texts are compared first and the checkbox is blocked.
void PurchaseReturnForm::rebuild()
{
    PurchaseReturnController *controller = m_controller;
    if (!controller)
        return;
    const PurchaseReturnModel &model = controller->model();
    const bool view = model.isViewMode;
    const bool editable = controller->isGridEditable();

    m_body->setCurrentIndex(controller->isLoading() ? 0 : 1);

    QLineEdit *gstin = gstinField();
    // Typing stores the text and notifies, which leads straight back here. As the texts are equal
    // then, the field is left alone and the cursor stays where the user put it; setText() would
    // move it to the end.
    if (gstin->text() != model.gstinInput)
        gstin->setText(model.gstinInput);
    // The GSTIN can be typed only outside view mode, in an editable grid and when the return is
    // not auxiliary. Otherwise the field also drops out of the Tab order but can still be clicked.
    const bool gstinOpen = !view && editable && !model.isAux;
    gstin->setReadOnly(!gstinOpen);
    gstin->setFocusPolicy(gstinOpen ? Qt::StrongFocus : Qt::ClickFocus);
    // The cursor goes back to the start so that a long name or address shows its beginning and not
    // its end.
    const auto show = [](QLineEdit *field, const QString &text) {
        if (field->text() != text) {
            field->setText(text);
            field->setCursorPosition(0);
        }
    };
    show(m_supplier, model.supplierNameInput);
    show(m_returnNo, model.returnNoInput);
    show(m_address, model.addressInput);
    show(m_returnDate, model.returnDateInput);
    {
        // Without the blocker, setting the box from the model would run handleAuxCheckboxChange()
        // as if the user had clicked it.
        const QSignalBlocker blocker(m_aux);
        m_aux->setChecked(model.isAux);
    }
    // Stays usable when the grid is not editable, unlike the calendar below.
    m_aux->setEnabled(!view);
    m_calendar->setEnabled(!view && editable);

    QStringList lines;
    const QFontMetrics metrics(m_messages->font());
    // The label can still be very narrow before its first layout, so at least 120 pixels are
    // assumed.
    const int width = std::max(120, m_messages->width());
    for (const QString &message : model.errorList) {
        // Each message keeps to two lines.
        lines.append(metrics.elidedText(message, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 4));
    }
    m_messages->setText(lines.join(QLatin1Char('\n')));

    m_valueOfGoods->setText(model.valueOfGoods.toText(2));
    m_discount->setText(model.totalDiscount.toText(2));
    // Halves that add up to the GST, the larger one CGST as on the printed bill.
    const Money cgst = model.totalGst.largerHalf();
    m_sgst->setText((model.totalGst - cgst).toText(2));
    m_cgst->setText(cgst.toText(2));
    m_returnValue->setText(returnValueText(model.totalReturnValue.toDouble()));

    m_preview->setText(view ? QStringLiteral("Print") : QStringLiteral("Preview"));
    m_preview->setLoading(model.isPreviewing);
    // A return that is only viewed cannot be submitted, so both submit buttons disappear.
    m_submitPreview->setVisible(!view);
    m_submitPreview->setLoading(model.isSubmittingWithPreview);
    m_submit->setVisible(!view);
    m_submit->setLoading(model.isSubmitting);

    refreshDrafts();

    // While the loading page is up it shows its own spinner, so the two are not seen together.
    m_processingSpinner->setVisible(controller->isProcessing() && !controller->isLoading());
    // Also false while the form itself is hidden, in which case there is nothing to place yet.
    if (m_processingSpinner->isVisible()) {
        // A form of 1000 by 600 puts the corner of the spinner at 400, 240. raise() keeps it above
        // the scaffold.
        m_processingSpinner->move(int(this->width() * 0.4), int(height() * 0.4));
        m_processingSpinner->raise();
    }
}

// The model holds the drafts of both kinds, and this keeps the ones that match this form, in the
// model's order.
void PurchaseReturnForm::refreshDrafts()
{
    const QString type = m_isExpiryReturn ? QStringLiteral("expiryReturn") : QStringLiteral("purchaseReturn");
    QList<PurchaseReturnDraftModel> shown;
    for (const PurchaseReturnDraftModel &draft : m_controller->model().draftsList)
        if (draft.draftType == type)
            shown.append(draft);
    // This runs on every rebuild, even for a typed character, so an unchanged list must not
    // refresh the drop-down.
    if (shown == m_shownDrafts)
        return;
    // The drop-down reads this member by address, so it has to be replaced before refreshList() is
    // called.
    m_shownDrafts = std::move(shown);
    m_drafts->refreshList();
}

// Both fields are checked before the result is formed, so two mistakes show at once. A field that
// is right again has its old message hidden.
bool PurchaseReturnForm::validateForm()
{
    if (!m_controller)
        return false;
    const PurchaseReturnModel &model = m_controller->model();
    const QString gst = gstinError(model.gstinInput, model.isAux);
    m_gstinError->setText(gst);
    m_gstinError->setVisible(!gst.isEmpty());
    const QString date = model.returnDateInput.isEmpty() ? kDateRequired : QString();
    m_dateError->setText(date);
    m_dateError->setVisible(!date.isEmpty());
    return gst.isEmpty() && date.isEmpty();
}

// Starts the lookup and returns without waiting for it. With rows already in the grid, the focus
// goes to the item cell of the first row a moment later.
QCoro::Task<void> PurchaseReturnForm::chooseGstin(QString gstin)
{
    const QPointer<PurchaseReturnForm> self(this);
    if (!m_controller)
        co_return;
    m_gstinError->hide();
    // Has to be read before the lookup starts, since the lookup can add the first row.
    const bool hadRows = !m_controller->model().rows.isEmpty();
    fireAndForget(m_controller->onSupplierSearchSelect(gstin, this), QStringLiteral("looking up the supplier"));
    // An empty grid gets its first row from the lookup, which takes the keys itself.
    if (!hadRows)
        co_return;
    // The rows may be gone when the timer fires, so they are checked again.
    QTimer::singleShot(kGstinFocusDelayMs, this, [self] {
        if (!self || !self->m_controller || self->m_controller->model().rows.isEmpty() || !self->m_grid)
            return;
        if (QWidget *cell = self->m_grid->itemFocus(0))
            FocusHelper::requestFocusSafely(cell);
    });
}

// Reached from the calendar icon and, through eventFilter(), from a click or key on the date
// field. Closing the picker without a date changes nothing.
QCoro::Task<void> PurchaseReturnForm::pickReturnDate()
{
    const QPointer<PurchaseReturnForm> self(this);
    // Disabling the calendar icon does not stop the date field, so the same condition is tested
    // here.
    if (!m_controller || m_controller->model().isViewMode || !m_controller->isGridEditable())
        co_return;
    QCoro::Task<std::optional<QString>> picking =
        getSelectedDate(this, QDate(2100, 1, 1), QDate(1950, 1, 1), m_returnDate);
    const std::optional<QString> picked = co_await std::move(picking);
    // The form or the controller may have gone while the picker was open.
    if (!self || !picked || !m_controller)
        co_return;
    // The picker's text has no leading zeros: "5-3-2024" becomes "05-Mar-24" in the field.
    const QDate date = QDate::fromString(*picked, QStringLiteral("d-M-yyyy"));
    if (!date.isValid())
        co_return;
    m_controller->model().returnDateInput =
        UniversalDateFormatter::write(date, QStringLiteral("dd-MMM-yy")).value_or(QString());
    m_dateError->hide();
    // The field is not set here; the notification makes rebuild() show the new date.
    m_controller->notifyListeners();
}

// The index counts in m_shownDrafts. One that no longer fits, because the list became shorter, is
// ignored.
QCoro::Task<void> PurchaseReturnForm::loadDraftAt(int index)
{
    if (!m_controller || index < 0 || index >= m_shownDrafts.size())
        co_return;
    // Copied out because a refresh during the wait can replace the list.
    const QString draftID = m_shownDrafts.at(index).draftID;
    log(QStringLiteral(" Loading draft: ") + draftID);
    QCoro::Task<void> loading = m_controller->loadPurchaseReturnDraftMongo(this, draftID);
    co_await std::move(loading);
}

// Moves the keys to the first row without an item name and writes each outcome to the log. Both
// the shortcut and takeTheKeysBack() end here.
void PurchaseReturnForm::moveToFirstRow()
{
    const auto note = [](const QString &text) { Logger::writeLog(text, true); };
    note(QStringLiteral("PURCHASE_RETURN: Move to first row shortcut triggered"));
    try {
        const QList<PurchaseReturnGridRowModel> &rows = m_controller->model().rows;
        if (rows.isEmpty()) {
            note(QStringLiteral("PURCHASE_RETURN: No items in grid to focus on"));
        } else {
            // Row 0 is the fallback when every row has a name. Names "A", "" and "C" give 1; "A"
            // and "B" give 0. A name of spaces counts as empty.
            int index = 0;
            for (int i = 0; i < rows.size(); ++i) {
                if (rows.at(i).skuNameInput.trimmed().isEmpty()) {
                    index = i;
                    break;
                }
            }
            QWidget *cell = m_grid ? m_grid->itemFocus(index) : nullptr;
            // A disabled cell or one without a focus policy is only logged, and the focus stays
            // where it was.
            if (cell && cell->isEnabled() && cell->focusPolicy() != Qt::NoFocus) {
                cell->setFocus(Qt::ShortcutFocusReason);
                note(QStringLiteral("PURCHASE_RETURN: Focus moved to first empty row (index: ") + QString::number(index)
                     + QStringLiteral(")"));
            } else {
                note(QStringLiteral("PURCHASE_RETURN: Cannot request focus on row ") + QString::number(index));
            }
        }
        note(QStringLiteral("PURCHASE_RETURN: Move to first row completed successfully"));
    } catch (...) {
        // The error ends in the log, because an exception must not pass through Qt's event
        // handling, from which this is called.
        note(QStringLiteral("PURCHASE_RETURN: Error moving to first row: ") + errorText(std::current_exception()));
    }
}

// Runs the controller's init first, then loads the passed data on top of it, and sets the focus
// last, when the rows are known. It takes data by value, so the copy lives as long as the
// coroutine.
QCoro::Task<void> PurchaseReturnForm::start(std::optional<QVariantMap> data)
{
    const QPointer<PurchaseReturnForm> self(this);
    const QPointer<PurchaseReturnController> controller = m_controller;
    if (!controller)
        co_return;
    QCoro::Task<void> starting = controller->init(this, m_isExpiryReturn);
    co_await std::move(starting);
    // Both are checked after each wait, as either can go without the other.
    if (!self || !controller)
        co_return;
    if (data) {
        QCoro::Task<void> loading = controller->loadFromPurchaseData(*data);
        co_await std::move(loading);
        if (!self || !controller)
            co_return;
    }
    takeTheKeysBack();
}

// Sets the focus only if it is not already inside the content, so a field the user has chosen
// meanwhile is not taken away.
void PurchaseReturnForm::takeTheKeysBack()
{
    // A return without rows starts with its supplier, one with rows at its first open row.
    QWidget *focused = QApplication::focusWidget();
    if (!isVisible() || !m_controller || (focused && m_content->isAncestorOf(focused)))
        return;
    QLineEdit *gstin = gstinField();
    // With no rows and a read-only GSTIN the focus is left as it is.
    if (m_controller->model().rows.isEmpty() && gstin && !gstin->isReadOnly())
        FocusHelper::requestFocusSafely(gstin);
    else if (!m_controller->model().rows.isEmpty())
        moveToFirstRow();
}

// Tells three cases apart: the very first show, a return to a form that is still current, and a
// return after another form became current.
void PurchaseReturnForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Sent by the window system, for example when a minimised window is restored. The screen did
    // not change, so nothing is started.
    if (event->spontaneous())
        return;
    const QPointer<PurchaseReturnForm> self(this);
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        // Put off to the next turn of the event loop, so that the show is finished before the
        // sidebar changes and the focus is set.
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            if (CollapseProvider *collapse = SharedStates::get<CollapseProvider>())
                collapse->setCollapse(StoreSettings::defaultSidebarUserPreference, true);
            fireAndForget(self->start(self->m_data), QStringLiteral("starting the purchase return"));
        });
        return;
    }
    // Back from a screen laid over this one.
    ScreenTrackingService::setCurrentScreen(kTrackingName, this);
    // Another screen may have registered itself in the meantime, so tracking and the row reader
    // are set again, as in the constructor.
    GlobalGridFocusService::registerRowReader(kTrackingName, &readReturnRows);
    if (currentInstance() == this) {
        // The focus waits until this show event is over.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->takeTheKeysBack();
        });
        return;
    }
    // Another return screen over this one reset the shared return, perhaps to the
    // other kind: start this one's own again, so it never submits as the other kind.
    becomeCurrent();
    log(QStringLiteral(" return screen shown again, starting it afresh"));
    // Passes no data, so the purchase the form was first opened with is not loaded a second time.
    fireAndForget(start(std::nullopt), QStringLiteral("restarting the purchase return"));
}

// Uses the same factors as rebuild(), so the spinner does not jump at the next change.
void PurchaseReturnForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_processingSpinner && m_processingSpinner->isVisible())
        m_processingSpinner->move(int(width() * 0.4), int(height() * 0.4));
}

// Installed on the application, so it sees the events of every object and has to narrow them down
// itself. Returning true ends an event here; false lets it go on to its target.
bool PurchaseReturnForm::eventFilter(QObject *watched, QEvent *event)
{
    // The click still reaches the field, as false is returned.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_returnDate) {
        fireAndForget(pickReturnDate(), QStringLiteral("choosing the return date"));
        return false;
    }
    // A key press also passes the window object, which is no widget. The type check skips that one
    // and makes the cast below valid. A hidden form leaves all keys alone.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *target = static_cast<QWidget *>(watched);
        // Tested before the shortcuts, so these keys open the picker and go no further.
        if (target == m_returnDate
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)
            && key->modifiers() == Qt::NoModifier) {
            fireAndForget(pickReturnDate(), QStringLiteral("choosing the return date"));
            return true;
        }
        // Keys pressed in the same window count even outside the form. A dialog has a window of
        // its own, so its keys are left to it.
        if (target == this || isAncestorOf(target) || target->window() == window()) {
            const QPointer<PurchaseReturnForm> self(this);
            // Qt offers an unaccepted key to the parent widgets in turn, so one press can come
            // through here more than once until it is handled.
            const KeyEventResult result = PurchaseReturnShortcutsHelper::handlePurchaseReturnShortcuts(key, [self] {
                if (self)
                    self->moveToFirstRow();
            });
            if (result == KeyEventResult::handled)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
