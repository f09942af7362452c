/*
 * Lets the user find or register the customer of one sales tab and set home delivery, invoice
 * name, invoice date and doctor. The tab is the shared state: edits are written straight into it,
 * and refreshFromTab copies it back into the fields after a choice, a register dialog or a date
 * pick. Typing goes through a debounce timer to runCustomerSearch, whose list is offered only for
 * the text it was fetched for. The popup can close while a coroutine waits, so the coroutines test
 * a QPointer to it before they go on.
 */
#include "sales/view/customer_details_popup.h"

#include "sales/view/doctor_search_field.h"

#include "core/logging/logger.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_input_dialog.h"
#include "sales/view/customer_search_box.h"
#include "sales/view/sales_tab_focus.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/enter_press.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/focus_helper.h"
#include "widgets/styles.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr double kMaxWidth = 600;
constexpr double kWidthFactor = 0.8;
const QDate kFirstInvoiceDate(2000, 1, 1);
const QDate kLastInvoiceDate(2100, 1, 1);

// The static lives inside the function, so it is built on first use and does not depend on the
// order in which files initialise their statics. It is returned by reference because
// setDoctorFieldFactory assigns through it.
CustomerDetailsPopup::DoctorFieldFactory &registeredDoctorFieldFactory()
{
    static CustomerDetailsPopup::DoctorFieldFactory factory;
    return factory;
}

CommonPopupDialog::Params paramsFor(double windowWidth)
{
    CommonPopupDialog::Params params;
    params.title = QStringLiteral("Customer Details");
    params.contentBuilder = [] { return new QWidget; };
    params.onClose = [](CommonPopupDialog &popup) { popup.reject(); };
    // Four fifths of the window, up to 600: a window 700 wide gives 560, one 1000 wide gives 600.
    params.maxWidth = qMin(kMaxWidth, kWidthFactor * windowWidth);
    params.widthFactor = 1.0;
    params.headerColor = QColor(AppColors::teal);
    return params;
}

// The label doubles as the object name, so the input can be looked up by it.
QLineEdit *outlinedInput(const QString &label, QWidget *parent)
{
    auto *input = new QLineEdit(parent);
    input->setObjectName(label);
    input->setPlaceholderText(label);
    input->setAccessibleName(label);
    input->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; background: white;"
                                        " color: black; padding: 6px; font-size: 15px; }"
                                        " QLineEdit:focus { border: 2px solid %2; }")
                             .arg(Styles::cssColor(QColor(AppColors::hintGrey)),
                                  Styles::cssColor(QColor(AppColors::teal))));
    return input;
}

// An outlined input under its caption.
QWidget *captioned(const QString &caption, QWidget *input, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *label = new QLabel(caption, box);
    label->setTextFormat(Qt::PlainText);
    TextStyle{QColor(AppColors::grey), 12, 400}.applyTo(label);
    column->addWidget(label);
    // The layout moves the input into the box, so the box becomes its parent in place of the
    // widget it was created with.
    column->addWidget(input);
    return box;
}

// Both tests are needed: a stored customer who happens to bear the entry's name still has an ID
// and is not taken for it.
bool isCreateEntry(const SalesCustomerSearchData &customer)
{
    return customer.userID.isEmpty() && customer.name == MainSalesControllers::kCreateNewCustomer;
}

} // namespace

// An empty factory brings back the default DoctorSearchField. The factory is looked up when the
// extra fields are first opened, so a popup already on screen can still pick up a change.
void CustomerDetailsPopup::setDoctorFieldFactory(DoctorFieldFactory factory)
{
    registeredDoctorFieldFactory() = std::move(factory);
}

CustomerDetailsPopup::DoctorFieldFactory CustomerDetailsPopup::doctorFieldFactory()
{
    return registeredDoctorFieldFactory();
}

CustomerDetailsPopup::CustomerDetailsPopup(std::shared_ptr<SalesTabModel> tab, double windowHeight,
                                           double windowWidth, std::function<void()> onNext,
                                           std::function<void()> onCustomerSelected, QWidget *context)
    : CommonPopupDialog(context, paramsFor(windowWidth)),
      m_tab(std::move(tab)),
      m_windowHeight(windowHeight),
      m_windowWidth(windowWidth),
      m_onNext(std::move(onNext)),
      m_onCustomerSelected(std::move(onCustomerSelected))
{
    setObjectName(QStringLiteral("customerDetailsPopup"));
    setVeilColor(QColor(0, 0, 0, 138));
    setDismissOnOutsideClick(false);
    // A null tab is replaced by a blank one, so the other methods use m_tab without testing it.
    if (!m_tab)
        m_tab = std::make_shared<SalesTabModel>();

    m_searchDebounce = new QTimer(this);
    // Single shot and restarted by further typing, so one search runs after a pause and not one
    // for each key.
    m_searchDebounce->setSingleShot(true);
    m_searchDebounce->setInterval(kSearchDebounceMs);
    connect(m_searchDebounce, &QTimer::timeout, this,
            [this] { fireAndForget(runCustomerSearch(), QStringLiteral("customer details search")); });

    QWidget *form = body();
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(10);

    // "Bill To" and the search box on light grey.
    auto *billTo = new QFrame(form);
    billTo->setObjectName(QStringLiteral("customerDetailsBillTo"));
    billTo->setStyleSheet(QStringLiteral("QFrame#customerDetailsBillTo { background: %1; border-radius: 4px; }")
                              .arg(Styles::cssColor(QColor(AppColors::addRowGrey))));
    billTo->setMinimumHeight(qMax(32, qRound(0.04 * m_windowHeight)));
    auto *billToRow = new QHBoxLayout(billTo);
    billToRow->setContentsMargins(10, 2, 10, 2);
    auto *billToLabel = new QLabel(QStringLiteral("Bill To"), billTo);
    TextStyle{QColor(AppColors::lightBrown), 15, 700}.applyTo(billToLabel);
    billToRow->addWidget(billToLabel);

    // The callbacks of the search box, one of them a coroutine, test this pointer first, so a call
    // that comes after the popup has gone does nothing.
    QPointer<CustomerDetailsPopup> self(this);
    m_search = new CustomerSearchBox(
        [self](QString text) -> QCoro::Task<QList<SalesCustomerSearchData>> {
            // Only the list fetched for this very text; a stale one is never shown.
            if (!self || text != self->m_listedFor)
                co_return {};
            co_return self->m_tab->customerSearchList;
        },
        [](const SalesCustomerSearchData &customer) { return customer.name; },
        [self](const SalesCustomerSearchData &customer) {
            if (self)
                self->customerChosen(customer);
        },
        CustomerSearchBox::noCreateEntry(), {}, {}, billTo);
    m_search->field()->setObjectName(QStringLiteral("customerDetailsSearch"));
    m_search->field()->setPlaceholderText(QStringLiteral("Search by Name or Contact Number"));
    m_search->field()->setFrame(false);
    m_search->field()->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; color: black; font-size: 15px; }"));
    m_search->field()->setText(m_tab->customerNameController);
    // Makes the field reachable through the tab's focus handle; the destructor takes the binding
    // back.
    SalesTabFocus::of(m_tab)->customerPopupNameFocus.bind(m_search->field());
    // textEdited fires for the user's typing but not for setText, so refreshFromTab can fill the
    // field without starting a search or clearing the customer.
    connect(m_search->field(), &QLineEdit::textEdited, this, &CustomerDetailsPopup::searchTextEdited);
    // Next gets the focus once the box reports the choice finished, and only if customerChosen set
    // the flag. The create entry leaves it unset, because createNewCustomer moves the focus itself
    // after its dialog.
    connect(m_search, &CommonSearchBase::choiceFinished, this, [this] {
        if (!m_focusNextAfterChoice)
            return;
        m_focusNextAfterChoice = false;
        FocusHelper::requestFocusSafely(m_next);
    });
    billToRow->addWidget(m_search, 1);
    column->addWidget(billTo);

    auto *line = new QFrame(form);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #BFBFBF;"));
    column->addWidget(line);

    auto *optionsRow = new QHBoxLayout;
    m_homeDelivery = new QCheckBox(QStringLiteral("Home Delivery"), form);
    m_homeDelivery->setObjectName(QStringLiteral("customerHomeDelivery"));
    m_homeDelivery->setStyleSheet(QStringLiteral("QCheckBox::indicator:checked { background: %1; }")
                                      .arg(Styles::cssColor(QColor(AppColors::teal))));
    m_homeDelivery->setChecked(m_tab->isHomeDelivery);
    // This also fires when refreshFromTab sets the box; it then writes back the value just read
    // from the tab.
    connect(m_homeDelivery, &QCheckBox::toggled, this, [this](bool checked) { m_tab->isHomeDelivery = checked; });
    optionsRow->addWidget(m_homeDelivery);
    optionsRow->addStretch(1);
    m_addMoreDetails = new QToolButton(form);
    m_addMoreDetails->setObjectName(QStringLiteral("customerDetailsMore"));
    m_addMoreDetails->setText(QStringLiteral("Add More Details"));
    m_addMoreDetails->setIcon(AppIcons::icon(AppIcons::Kind::ChevronDown, QColor(Qt::white)));
    m_addMoreDetails->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addMoreDetails->setFocusPolicy(Qt::StrongFocus);
    m_addMoreDetails->setCursor(Qt::PointingHandCursor);
    m_addMoreDetails->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: #F5F5F5; font-size: 14px; font-weight: 600;"
                       " border: none; border-radius: 4px; padding: 6px 10px; }"
                       " QToolButton:focus { background: %2; }")
            .arg(Styles::cssColor(QColor(AppColors::lightBrown)), Styles::cssColor(QColor(AppColors::focus))));
    connect(m_addMoreDetails, &QToolButton::clicked, this, &CustomerDetailsPopup::handleAddMoreDetails);
    // Lets eventFilter turn a plain Enter into a click.
    m_addMoreDetails->installEventFilter(this);
    optionsRow->addWidget(m_addMoreDetails);
    column->addLayout(optionsRow);

    // The extra fields; the doctor box joins them when they are first shown.
    m_moreDetails = new QWidget(form);
    m_moreDetails->setObjectName(QStringLiteral("customerDetailsExtra"));
    auto *extra = new QVBoxLayout(m_moreDetails);
    extra->setContentsMargins(0, 0, 0, 0);
    extra->setSpacing(8);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    m_nameInInvoice = outlinedInput(QStringLiteral("Name In Invoice"), m_moreDetails);
    m_nameInInvoice->setText(m_tab->nameInInvoiceController);
    connect(m_nameInInvoice, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_tab->nameInInvoiceController = text; });
    m_invoiceDate = outlinedInput(QStringLiteral("Invoice Date"), m_moreDetails);
    // The date cannot be typed: it comes from the picker, opened by the calendar icon or, through
    // eventFilter, by a left click, Enter or Space.
    m_invoiceDate->setReadOnly(true);
    m_invoiceDate->setText(m_tab->invoiceDateController);
    QAction *calendar = m_invoiceDate->addAction(AppIcons::icon(AppIcons::Kind::Calendar, QColor(AppColors::teal)),
                                                 QLineEdit::TrailingPosition);
    connect(calendar, &QAction::triggered, this,
            [this] { fireAndForget(pickInvoiceDate(), QStringLiteral("invoice date of the customer details")); });
    m_invoiceDate->installEventFilter(this);
    pair->addWidget(captioned(QStringLiteral("Name In Invoice"), m_nameInInvoice, m_moreDetails), 1);
    pair->addWidget(captioned(QStringLiteral("Invoice Date"), m_invoiceDate, m_moreDetails), 1);
    extra->addLayout(pair);
    m_moreDetails->hide();
    column->addWidget(m_moreDetails);

    m_next = new FocusableButton(m_windowWidth, m_windowHeight, QColor(AppColors::teal), [this] { pressNext(); },
                                 QStringLiteral("Next"), false, form);
    m_next->setObjectName(QStringLiteral("customerDetailsNext"));
    m_next->setMinimumWidth(160);
    // View mode disables the button; pressNext tests the mode again for calls that reach it
    // another way.
    m_next->setEnabled(!m_tab->isViewMode);
    column->addWidget(m_next, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Each pair starts where the one before ended, which makes a single chain from the search box
    // to Next. handleAddMoreDetails later puts the doctor field between the details button and the
    // invoice name.
    QWidget::setTabOrder(m_search->field(), m_homeDelivery);
    QWidget::setTabOrder(m_homeDelivery, m_addMoreDetails);
    QWidget::setTabOrder(m_addMoreDetails, m_nameInInvoice);
    QWidget::setTabOrder(m_nameInInvoice, m_invoiceDate);
    QWidget::setTabOrder(m_invoiceDate, m_next);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &CustomerDetailsPopup::applicationStateChanged);
    // Covers a popup that finishes normally; the destructor covers one deleted without finishing.
    connect(this, &QDialog::finished, this, &CustomerDetailsPopup::closing);
    setWindowTitle(title());
    layoutCard();
}

// The search field is still alive here, since child widgets are deleted by the base destructors
// after this body. made can return null, and then there is no binding to undo.
CustomerDetailsPopup::~CustomerDetailsPopup()
{
    closing();
    if (const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::made(m_tab))
        focus->customerPopupNameFocus.unbind(m_search->field());
}

// Gives true only for an accepted dialog; a rejected one, or one that ended without a result,
// gives false. The guard is needed because the popup may be destroyed during the wait, for example
// along with its parent.
QCoro::Task<bool> CustomerDetailsPopup::show(QWidget *context, std::shared_ptr<SalesTabModel> tab,
                                             double windowHeight, double windowWidth, std::function<void()> onNext,
                                             std::function<void()> onCustomerSelected)
{
    auto *popup = new CustomerDetailsPopup(std::move(tab), windowHeight, windowWidth, std::move(onNext),
                                           std::move(onCustomerSelected), context);
    QPointer<CustomerDetailsPopup> guard(popup);
    const std::optional<int> result = co_await awaitDialog(popup);
    if (guard)
        guard->deleteLater();
    co_return result && *result == QDialog::Accepted;
}

CommonSearchBase *CustomerDetailsPopup::searchBox() const
{
    return m_search;
}

QLineEdit *CustomerDetailsPopup::searchField() const
{
    return m_search->field();
}

// True only while the debounce runs. The timer has already stopped when runCustomerSearch starts,
// so a fetch under way does not count as pending.
bool CustomerDetailsPopup::isSearchPending() const
{
    return m_searchDebounce->isActive();
}

QList<QWidget *> CustomerDetailsPopup::watchedNodes() const
{
    QList<QWidget *> nodes;
    // A widget destroyed since it was watched leaves a null pointer in the list and is skipped.
    for (const QPointer<QWidget> &node : m_watched)
        if (node)
            nodes.append(node.data());
    return nodes;
}

void CustomerDetailsPopup::showEvent(QShowEvent *event)
{
    CommonPopupDialog::showEvent(event);
    // After the first frame: the search box, remembered as the field to restore;
    // the focus listeners a little later.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        FocusHelper::requestFocusSafely(m_search->field());
        // Set by hand, because the filter that records focus changes is not installed until
        // setupFocusListener runs.
        m_lastFocused = m_search->field();
        QTimer::singleShot(kListenerDelayMs, this, [this] {
            if (isVisible())
                setupFocusListener();
        });
    });
}

// The tab gets each edit at once, whatever its length. An emptied field also drops the customer
// and any waiting search, and from three characters on each edit restarts the debounce.
void CustomerDetailsPopup::searchTextEdited(const QString &text)
{
    m_tab->customerNameController = text;
    if (text.isEmpty()) {
        m_searchDebounce->stop();
        m_tab->clearCustomerData();
        // Forgets which text the list belongs to, so the old list is not offered again.
        m_listedFor.clear();
        refreshFromTab();
        return;
    }
    if (text.size() >= 3)
        m_searchDebounce->start();
}

QCoro::Task<void> CustomerDetailsPopup::runCustomerSearch()
{
    QPointer<CustomerDetailsPopup> self(this);
    // A share of its own keeps the tab alive through the wait, even if the popup is destroyed
    // meanwhile.
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    const QString searched = tab->customerNameController;
    tab->customerSearchList.clear();
    // Cleared before the wait, so the box is offered nothing from the previous search while this
    // one runs.
    m_listedFor.clear();
    co_await MainSalesControllers::searchCustomerByXParameter(tab, this);
    if (!self || !self->isVisible())
        co_return;
    // The text as it was when the search began, not as it is now. If "ram" was searched and the
    // user has typed on to "rame", the box asks for "rame", finds no match with this and shows
    // nothing.
    self->m_listedFor = searched;
    self->m_search->showOptionsAgain();
}

void CustomerDetailsPopup::customerChosen(const SalesCustomerSearchData &customer)
{
    // A search still waiting would otherwise run after the choice and bring the list up again.
    m_searchDebounce->stop();
    if (isCreateEntry(customer)) {
        fireAndForget(createNewCustomer(m_tab->customerNameController),
                      QStringLiteral("customer register from the customer details"));
        return;
    }
    // The balance comes later into the tab's customer; nothing waits for it.
    fireAndForget(MainSalesControllers::onSelectCustomerFromSearch(m_tab, customer, this),
                  QStringLiteral("customer chosen in the customer details"));
    CommonSalesController::changeDiscounts(*m_tab);
    m_focusNextAfterChoice = true;
    refreshFromTab();
    m_tab->customerSearchList.clear();
    m_listedFor.clear();
    // Called last and through a local copy, so the function object survives even if the call
    // destroys the popup.
    if (const std::function<void()> selected = m_onCustomerSelected)
        selected();
}

// The text is taken by value because the coroutine still needs it after the caller's string may
// have gone.
QCoro::Task<void> CustomerDetailsPopup::createNewCustomer(QString typed)
{
    Logger::writeLog(QStringLiteral("New Customer Selected: ") + typed);
    // The session object is shared, so values left from an earlier registration must go before the
    // typed text is filled in.
    CustomerInputModel::session().clearAllFields();
    bool isNumber = false;
    typed.toLongLong(&isNumber);
    // Ten characters that read as a whole number are taken as the mobile number, anything else as
    // the name; "12345" is too short and becomes the name.
    if (typed.size() == 10 && isNumber)
        CustomerInputModel::session().mobileNo = typed;
    else
        CustomerInputModel::session().patientName = typed;
    m_tab->clearCustomerData();
    // Set after the clearing, so the typed text stays in the field whatever the clearing empties.
    m_tab->customerNameController = typed;
    m_listedFor.clear();
    refreshFromTab();

    QPointer<CustomerDetailsPopup> self(this);
    co_await CustomerInputDialog::show(this, m_windowWidth, m_tab, false, typed);
    if (!self || !self->isVisible())
        co_return;
    // The register dialog was given the same tab, so what it changed there is read back here.
    self->refreshFromTab();
    // The register dialog was the active window; the popup takes over again.
    self->activateWindow();
    FocusHelper::requestFocusSafely(self->m_next);
}

// Opens the extra fields once and does not fold them again; a further press only moves the focus
// to the doctor field.
void CustomerDetailsPopup::handleAddMoreDetails()
{
    if (!m_showMoreDetails) {
        m_showMoreDetails = true;
        const DoctorFieldFactory factory = doctorFieldFactory();
        m_doctorField = factory ? factory(m_tab, m_moreDetails)
                                : new DoctorSearchField(m_tab, std::nullopt, std::nullopt, QString(), true, m_moreDetails);
        // A registered factory may return null, and the popup then goes without a doctor field.
        if (m_doctorField) {
            // Index 0 puts it above the name and date row. The cast holds because the constructor
            // gave this widget a QVBoxLayout.
            static_cast<QVBoxLayout *>(m_moreDetails->layout())->insertWidget(0, m_doctorField);
            QWidget::setTabOrder(m_addMoreDetails, m_doctorField);
            QWidget::setTabOrder(m_doctorField, m_nameInInvoice);
        }
        m_moreDetails->show();
        // The card has to be laid out again now that its content is taller.
        layoutCard();
    }
    // After the next frame: the box has bound the tab's doctor handle by then.
    QPointer<CustomerDetailsPopup> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            SalesTabFocus::of(self->m_tab)->doctorFieldFocus.requestFocus();
    });
}

// The popup is accepted before onNext runs, so whatever onNext opens does not find it still open.
// The function is copied first, because nothing may read a member once accept has let the popup
// go.
void CustomerDetailsPopup::pressNext()
{
    if (m_tab->isViewMode)
        return;
    const std::function<void()> next = m_onNext;
    accept();
    if (next)
        next();
}

QCoro::Task<void> CustomerDetailsPopup::pickInvoiceDate()
{
    // One picker at a time: a second click or key press while it is open is ignored.
    if (m_pickingDate)
        co_return;
    m_pickingDate = true;
    QPointer<CustomerDetailsPopup> self(this);
    const std::optional<QString> picked =
        co_await getSelectedDate(this, kLastInvoiceDate, kFirstInvoiceDate, m_invoiceDate);
    // Must come before the flag is reset, which would otherwise write into a destroyed popup.
    if (!self)
        co_return;
    self->m_pickingDate = false;
    // The picker was the active window, so the popup takes over again, even when no date was
    // picked.
    if (self->isVisible())
        self->activateWindow();
    if (!picked)
        co_return;
    // Turns the picker's day-first text into year-first text with two-digit parts: day 5 of month
    // 3 arrives as "5-3-" and the year, and ends as "-03-05" after the year. Text that does not
    // parse leaves the tab's date as it was.
    const QDate date = QDate::fromString(*picked, QStringLiteral("d-M-yyyy"));
    if (!date.isValid())
        co_return;
    self->m_tab->invoiceDateController = date.toString(QStringLiteral("yyyy-MM-dd"));
    self->refreshFromTab();
}

// Does three jobs: it records the focus of watched widgets, makes Enter press the details button
// and opens the date picker. The recording lets the event pass on; the other two consume it by
// returning true.
bool CustomerDetailsPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // The details button and the date field carry this filter as well, but a focus change
        // counts only for widgets in m_watched.
        for (const QPointer<QWidget> &node : std::as_const(m_watched))
            if (node && node.data() == watched)
                m_lastFocused = node;
    }
    if (watched == m_addMoreDetails && event->type() == QEvent::KeyPress
        && clickOnPlainEnter(m_addMoreDetails, static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == m_invoiceDate) {
        const bool click = event->type() == QEvent::MouseButtonPress
                           && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        bool key = false;
        if (event->type() == QEvent::KeyPress) {
            const auto *press = static_cast<QKeyEvent *>(event);
            // Repeats from a held key are left out, so holding Enter does not ask for the picker
            // again and again.
            key = !press->isAutoRepeat()
                  && (press->key() == Qt::Key_Return || press->key() == Qt::Key_Enter
                      || press->key() == Qt::Key_Space);
        }
        if (click || key) {
            fireAndForget(pickInvoiceDate(), QStringLiteral("invoice date of the customer details"));
            return true;
        }
    }
    return CommonPopupDialog::eventFilter(watched, event);
}

// Runs a short while after the popup is shown. The doctor field is added only if it can take the
// focus at that moment; applicationStateChanged records any focused widget of the popup, watched
// or not.
void CustomerDetailsPopup::setupFocusListener()
{
    const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::of(m_tab);
    watch(focus->customerPopupNameFocus.widget());
    watch(m_next);
    if (focus->doctorFieldFocus.canRequestFocus())
        watch(focus->doctorFieldFocus.widget());
}

void CustomerDetailsPopup::watch(QWidget *node)
{
    if (!node)
        return;
    // Setting up again after another show must not list a widget twice.
    for (const QPointer<QWidget> &watched : std::as_const(m_watched))
        if (watched == node)
            return;
    node->installEventFilter(this);
    m_watched.append(node);
}

// Removes the filters of watched widgets only; those the constructor put on the details button and
// the date field stay.
void CustomerDetailsPopup::stopWatching()
{
    for (const QPointer<QWidget> &node : std::as_const(m_watched))
        if (node)
            node->removeEventFilter(this);
    m_watched.clear();
}

void CustomerDetailsPopup::applicationStateChanged(Qt::ApplicationState state)
{
    if (!isVisible())
        return;
    if (state == Qt::ApplicationInactive || state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) {
        // focusWidget still names the popup's focused child after the window has lost activation,
        // so it can be read at this point.
        QWidget *focused = focusWidget();
        if (focused && isAncestorOf(focused))
            m_lastFocused = focused;
        return;
    }
    if (state == Qt::ApplicationActive) {
        // The pointer is null if the remembered widget has been destroyed; the search field then
        // stands in for it.
        QWidget *target =
            m_lastFocused ? m_lastFocused.data() : SalesTabFocus::of(m_tab)->customerPopupNameFocus.widget();
        FocusHelper::requestFocusSafely(target, kResumeFocusDelayMs);
    }
}

// Copies the tab into the fields, touching only those that differ, because setText moves the
// cursor to the end and clears the undo history even when the text is the same.
void CustomerDetailsPopup::refreshFromTab()
{
    if (m_search->field()->text() != m_tab->customerNameController)
        m_search->field()->setText(m_tab->customerNameController);
    if (m_homeDelivery->isChecked() != m_tab->isHomeDelivery)
        m_homeDelivery->setChecked(m_tab->isHomeDelivery);
    if (m_nameInInvoice->text() != m_tab->nameInInvoiceController)
        m_nameInInvoice->setText(m_tab->nameInInvoiceController);
    if (m_invoiceDate->text() != m_tab->invoiceDateController)
        m_invoiceDate->setText(m_tab->invoiceDateController);
    m_next->setEnabled(!m_tab->isViewMode);
}

// Can run twice, on finishing and again in the destructor, so each step must do no harm when
// repeated. Without the disconnect, a finished popup still waiting for deletion would go on
// receiving application state changes.
void CustomerDetailsPopup::closing()
{
    m_searchDebounce->stop();
    stopWatching();
    disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
               &CustomerDetailsPopup::applicationStateChanged);
}
