/*
 * Shows the customer, doctor and invoice-date part of a sales bill, either as a slim header bar or
 * as an expanded box. The tab model holds the truth: what the user types goes straight into it,
 * and buildView copies it back into the controls, so code that changes the tab calls buildView
 * afterwards. The type-ahead fetches customers through the shared sales controllers, and a chosen
 * one fills the tab and raises customerChanged. Dialogs for customers, doctors and dates run as
 * coroutines, so after each wait the code checks that the section still exists. A section can also
 * be handed another tab, which is why such work holds on to the tab it started with.
 */
#include "sales/view/customer_section.h"

#include "core/calculations/calculation_clock.h"
#include "core/logging/logger.h"
#include "core/state/shared_states.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/sales_read_only_helper.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/sales_customer_search_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_input_dialog.h"
#include "sales/view/sales_tab_focus.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/dialogs/manage_doctor.h"
#include "widgets/focus_helper.h"
#include "widgets/font_sizes.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("SALES      | ");
constexpr QRgb kSectionGreen = AppColors::green;
const QDate kFirstInvoiceDate(2000, 1, 1);
const QDate kLastInvoiceDate(2100, 1, 1);

// A row of a list that chooses on press, so the field keeps the focus.
class PressableRow : public QFrame {
public:
    // The callback runs inside the press event, before any release or click. The highlighted flag
    // is also kept as a dynamic property, so it can be read from outside the row.
    PressableRow(bool highlighted, std::function<void()> onPress) : m_onPress(std::move(onPress))
    {
        setCursor(Qt::PointingHandCursor);
        setProperty("highlighted", highlighted);
        if (highlighted) {
            // A plain child widget does not paint its palette's Window colour by itself; without
            // this the highlight tint would stay invisible.
            setAutoFillBackground(true);
            QPalette p = palette();
            p.setColor(QPalette::Window, p.color(QPalette::Highlight).lighter(160));
            setPalette(p);
        }
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        QFrame::mousePressEvent(event);
        if (event->button() == Qt::LeftButton && m_onPress)
            m_onPress();
    }

private:
    std::function<void()> m_onPress;
};

// Plain text is forced because QLabel otherwise guesses the format: a name or address such as
// "<b>A</b>" would be drawn as bold markup instead of the characters that were stored.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The red line hangs on the dynamic property "invalid". Qt does not match such selectors again
// when the property changes, so whoever sets the property must apply this sheet again for the
// colour to follow.
QString plainInputCss()
{
    return QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid #bfbfbf; background: transparent; }"
                          "QLineEdit[invalid=\"true\"] { border-bottom: 1px solid %1; }")
        .arg(Styles::cssColor(QColor(AppColors::darkRed)));
}

QLineEdit *plainInput(const QString &name, QWidget *parent)
{
    auto *input = new QLineEdit(parent);
    input->setObjectName(name);
    input->setStyleSheet(plainInputCss());
    return input;
}

QToolButton *iconButton(const QString &name, AppIcons::Kind kind, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(AppIcons::icon(kind, QColor(AppColors::brown)));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // Clicked only: the section's keyboard order does not hold the icons.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// This text is more than a caption: m_doctorFieldLabel holds either it or the registration-number
// label, and isDoctorNameVisible decides by comparing. The static local keeps the returned
// reference valid for the whole run.
const QString &CustomerSection::doctorLabel()
{
    static const QString label = QStringLiteral("Doctor:");
    return label;
}

const QString &CustomerSection::invoiceDateMessage()
{
    static const QString message = QStringLiteral("Please select valid invoice date.");
    return message;
}

// The tab must not be null, since buildView reads it at once. Both build steps come before the
// widgets are added to the column, because they create them; the collapse tab is made in
// buildExpandedBox.
CustomerSection::CustomerSection(double windowHeight, std::shared_ptr<SalesTabModel> tab, QWidget *parent)
    : QWidget(parent), m_windowHeight(windowHeight), m_tab(std::move(tab)), m_doctorFieldLabel(doctorLabel())
{
    setObjectName(QStringLiteral("customerSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeaderBar();
    buildExpandedBox();
    column->addWidget(m_header);
    column->addWidget(m_expanded);
    column->addWidget(m_collapseTab, 0, Qt::AlignHCenter);

    // Without a store there are no shared controllers to listen to, and the section then refreshes
    // only through its own calls. With one, each change they announce redraws the whole section
    // from the tab.
    if (SharedStates::store())
        connect(SharedStates::get<MainSalesControllers>(), &ChangeNotifier::changed, this, &CustomerSection::buildView);
    // Goes before buildView, which takes both the doctor caption and the visibility of the doctor
    // name box from the label set here.
    updateDoctorSearchFieldName();
    buildView();
}

CustomerSection::~CustomerSection()
{
    // The child controls still exist here, as QWidget deletes them only after this body has run,
    // so they can still be named when the handles are released.
    unbindFocusHandles();
}

void CustomerSection::unbindFocusHandles()
{
    // Only where this section's controls are bound: a newer section keeps its own.
    const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::made(m_tab);
    // Nothing to release if the tab has no focus handles; buildView is where the section asks for
    // them and binds its controls.
    if (!focus)
        return;
    focus->customerSearchFocus.unbind(m_billTo->field());
    focus->addGstinButtonFocus.unbind(m_addGstin);
    focus->gstinFieldFocus.unbind(m_gstin);
    focus->nameInInvoiceFocus.unbind(m_nameInInvoice);
    focus->invoiceDateFocus.unbind(m_invoiceDate);
}

// Reuses the section for a new window height or another bill. A null tab or the present one leaves
// the bindings and the doctor box alone and only refreshes the view; another tab swaps both.
void CustomerSection::reconfigure(double windowHeight, std::shared_ptr<SalesTabModel> tab)
{
    m_windowHeight = windowHeight;
    if (tab && tab != m_tab) {
        // Must run while m_tab is still the old tab, because the handles are looked up through it.
        // After the switch the old tab's handles would keep pointing at controls that now serve
        // another bill.
        unbindFocusHandles();
        m_tab = std::move(tab);
        // The doctor box edits one tab: a new tab gets a new box.
        auto *fresh = new DoctorSearchField(m_tab, std::nullopt, m_windowHeight * 0.05,
                                            QStringLiteral("Search doctor..."), false);
        m_doctorField->parentWidget()->layout()->replaceWidget(m_doctorField, fresh);
        // Deletion waits for the event loop, so a call that began in one of the old box's own
        // signals can still return through it.
        m_doctorField->deleteLater();
        m_doctorField = fresh;
        // The key filter and the label connection belonged to the old box, so both are set up
        // again for the new one.
        watchKeys(m_doctorField->input());
        connect(m_doctorField, &DoctorSearchField::labelChanged, this, [this](const QString &text) {
            m_doctorFieldLabel = text;
            buildView();
        });
    }
    updateDoctorSearchFieldName();
    buildView();
}

void CustomerSection::updateDoctorSearchFieldName()
{
    // The tab decides: with no registration number the caption is "Doctor:", and with one it is
    // the registration-number label, which also brings up the doctor name box.
    m_doctorFieldLabel = m_tab->doctorRegNoController.isEmpty() ? doctorLabel() : DoctorSearchField::regNoLabel();
}

bool CustomerSection::isDoctorNameVisible() const
{
    // The caption text doubles as the state, so there is no separate flag that could disagree with
    // what is on screen.
    return m_doctorFieldLabel == DoctorSearchField::regNoLabel();
}

CommonSearchBase *CustomerSection::billToBox() const
{
    return m_billTo;
}

QLineEdit *CustomerSection::billToInput() const
{
    return m_billTo->field();
}

bool CustomerSection::isSearchPending() const
{
    return m_billTo->isSearchPending();
}

QLabel *CustomerSection::label(const QString &text)
{
    QLabel *caption = plainLabel(text, this);
    Styles::getBodyStyleResponsive(FontSizes::sm(), QColor(AppColors::lightBrown), true).applyTo(caption);
    return caption;
}

void CustomerSection::watchKeys(QWidget *control)
{
    // The section's eventFilter sees the control's events before the control does. A control
    // created later, such as a replaced doctor box, has to be registered too.
    control->installEventFilter(this);
}

// ---- Layout ----

void CustomerSection::buildHeaderBar()
{
    m_header = new QFrame(this);
    m_header->setObjectName(QStringLiteral("customerHeaderBar"));
    // Three percent of the window height, but never under 18 pixels: a height of 1000 gives 30,
    // while 500 would give 15 and is raised to 18.
    m_header->setFixedHeight(qMax(18, qRound(m_windowHeight * 0.03)));
    auto *column = new QVBoxLayout(m_header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QFrame(m_header);
    bar->setObjectName(QStringLiteral("customerHeaderPill"));
    bar->setCursor(Qt::PointingHandCursor);
    // The selector names the object, so the background and round corners stay on the pill and are
    // not passed down to the labels inside it.
    bar->setStyleSheet(QStringLiteral("QFrame#customerHeaderPill { background: %1; border-top-left-radius: 8px;"
                                      " border-top-right-radius: 8px; }")
                           .arg(Styles::cssColor(QColor(kSectionGreen))));
    auto *inside = new QHBoxLayout(bar);
    inside->setContentsMargins(12, 0, 12, 0);
    // Drawn for the screen's pixel ratio to stay sharp on scaled displays. The same pixmap serves
    // both arrows.
    const QPixmap arrow = AppIcons::pixmap(AppIcons::Kind::ArrowDropDown, 16, Qt::white, devicePixelRatioF());
    auto *left = new QLabel(bar);
    left->setPixmap(arrow);
    m_headerTitle = new ElidedLabel(QString(), bar);
    m_headerTitle->setObjectName(QStringLiteral("customerHeaderTitle"));
    m_headerTitle->setMaximumWidth(320);
    TextStyle{Qt::white, 0, 700}.applyTo(m_headerTitle);
    auto *right = new QLabel(bar);
    right->setPixmap(arrow);
    inside->addWidget(left);
    inside->addWidget(m_headerTitle);
    inside->addWidget(right);
    // The pill is a plain frame without a clicked signal, so its mouse events are caught by the
    // section's event filter.
    bar->installEventFilter(this);
    barRow->addStretch(1);
    barRow->addWidget(bar);
    barRow->addStretch(1);
    column->addLayout(barRow, 1);
    auto *line = new QFrame(m_header);
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Styles::cssColor(QColor(kSectionGreen))));
    column->addWidget(line);
}

void CustomerSection::buildExpandedBox()
{
    m_expanded = new QFrame(this);
    m_expanded->setObjectName(QStringLiteral("customerSectionBox"));
    m_expanded->setStyleSheet(QStringLiteral("QFrame#customerSectionBox { border: 1.5px solid %1; border-radius: 4px; }")
                                  .arg(Styles::cssColor(QColor(kSectionGreen))));
    m_expanded->setMinimumHeight(qRound(m_windowHeight * 0.2));
    m_expanded->setFocusPolicy(Qt::NoFocus);
    auto *rows = new QVBoxLayout(m_expanded);
    rows->setContentsMargins(8, 4, 8, 4);
    rows->setSpacing(4);
    rows->addWidget(buildRowCustomerInput());
    auto *separator = new QFrame(m_expanded);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: #d9d9d9; border: none;"));
    rows->addWidget(separator);
    rows->addWidget(buildRowCustomerAddress());
    rows->addWidget(buildRowDoctorAndInvoiceInfo());

    // A child of the section and not of the box, because it hangs below the box in the outer
    // column. buildView therefore has to show and hide it separately.
    auto *tabButton = new QToolButton(this);
    tabButton->setObjectName(QStringLiteral("customerCollapseTab"));
    tabButton->setIcon(AppIcons::icon(AppIcons::Kind::ArrowDropUp, Qt::white));
    tabButton->setFocusPolicy(Qt::NoFocus);
    tabButton->setCursor(Qt::PointingHandCursor);
    tabButton->setFixedSize(40, 16);
    tabButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-bottom-left-radius: 6px;"
                                            " border-bottom-right-radius: 6px; }")
                                 .arg(Styles::cssColor(QColor(kSectionGreen))));
    connect(tabButton, &QToolButton::clicked, this, &CustomerSection::collapse);
    m_collapseTab = tabButton;
}

// Called back by the type-ahead with the input it owns, to wrap it in a frame next to the contact
// text. It also creates m_contact, which buildView writes to, so it has to have run before the
// first buildView.
QWidget *CustomerSection::buildBillToField(QLineEdit *field)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("billToBox"));
    box->setStyleSheet(QStringLiteral("QFrame#billToBox { border: 1px solid #bfbfbf; border-radius: 4px; background: white; }"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(6, 0, 6, 0);
    field->setObjectName(QStringLiteral("billToInput"));
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    row->addWidget(field, 1);
    m_contact = plainLabel(QString(), box);
    m_contact->setObjectName(QStringLiteral("billToContact"));
    // Selectable for copying; never in the keyboard order.
    m_contact->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_contact->setFocusPolicy(Qt::NoFocus);
    m_contact->setStyleSheet(QStringLiteral("border: none;"));
    row->addWidget(m_contact);
    return box;
}

QWidget *CustomerSection::buildOptionsList(CommonSearchBase *box, CommonSearch<CustomerOption>::ChooseFn choose,
                                           QList<CustomerOption> options)
{
    return CommonSearch<CustomerOption>::buildAdaptiveOptionsView(
        box->field(), box->highlightedIndex(),
        [](int, const CustomerOption &customer, bool highlighted,
           CommonSearch<CustomerOption>::ChooseFn pick) -> QWidget * {
            // Each row's callback holds its own copy of the shared record, so the record stays
            // alive as long as the row does, even if the option list has been replaced by then.
            auto *row = new PressableRow(highlighted, [pick, customer] { pick(customer); });
            row->setObjectName(QStringLiteral("customerOption"));
            auto *cells = new QHBoxLayout(row);
            cells->setContentsMargins(12, 6, 12, 6);
            QLabel *name = plainLabel(customer->name, row);
            name->setObjectName(QStringLiteral("customerOptionName"));
            cells->addWidget(name, 1);
            // The create-new entry is recognised by its name and gets no details cell, as there is
            // no customer behind it yet. Other rows show both parts, for example "555 | Park Road"
            // for phone 555 and address Park Road.
            if (customer->name != MainSalesControllers::kCreateNewCustomer) {
                QLabel *details = plainLabel(customer->phoneNo + QStringLiteral(" | ") + customer->address, row);
                details->setObjectName(QStringLiteral("customerOptionDetails"));
                cells->addWidget(details, 1);
            }
            return row;
        },
        std::move(choose), std::move(options), 0, box, kMaxListHeight, m_listScroll);
}

QWidget *CustomerSection::buildRowCustomerInput()
{
    auto *row = new QWidget(m_expanded);
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->addWidget(label(QStringLiteral("Bill To")));

    // The type-ahead's callbacks hold this guarded pointer instead of a bare this. If one is
    // called after the section is gone, it returns an empty list, the bare field or nothing.
    QPointer<CustomerSection> self(this);
    m_billTo = new SalesTypeAhead<CustomerOption>(
        kMinSearchLength, kSearchDebounceMs,
        [self](QString) -> QCoro::Task<QList<CustomerOption>> {
            if (!self)
                co_return QList<CustomerOption>();
            co_return co_await self->fetchCustomers();
        },
        [](const CustomerOption &customer) { return customer->name; },
        [self](const CustomerOption &customer) {
            if (self)
                self->onCustomerChosen(customer);
        },
        [self](QWidget *, QLineEdit *field, CommonSearchBase::SubmitAction) -> QWidget * {
            return self ? self->buildBillToField(field) : field;
        },
        [self](QWidget *context, CommonSearch<CustomerOption>::ChooseFn choose,
               QList<CustomerOption> options) -> QWidget * {
            return self ? self->buildOptionsList(static_cast<CommonSearchBase *>(context), std::move(choose),
                                                 std::move(options))
                        : nullptr;
        },
        row);
    // textEdited fires for the user's typing but not for setText. That keeps buildView's own
    // writes from coming back as edits; the other inputs connected below rely on the same rule.
    connect(m_billTo->field(), &QLineEdit::textEdited, this, &CustomerSection::billToEdited);
    watchKeys(m_billTo->field());
    cells->addWidget(m_billTo, 4);

    m_addGstin = new FocusableButton(800, 600, QColor(AppColors::lightBrown), [this] { addGstin(); },
                                     QStringLiteral("Add GSTIN"), false, row);
    m_addGstin->setObjectName(QStringLiteral("addGstinButton"));
    watchKeys(m_addGstin);
    cells->addWidget(m_addGstin);

    // The caption and input share one box so that buildView can swap them as a unit with the Add
    // GSTIN button, depending on showGstinField.
    m_gstinBox = new QWidget(row);
    auto *gstinCells = new QHBoxLayout(m_gstinBox);
    gstinCells->setContentsMargins(0, 0, 0, 0);
    gstinCells->addWidget(label(QStringLiteral("GSTIN:")));
    m_gstin = plainInput(QStringLiteral("gstinInput"), m_gstinBox);
    connect(m_gstin, &QLineEdit::textEdited, this, [this](const QString &text) { m_tab->gstinController = text; });
    watchKeys(m_gstin);
    gstinCells->addWidget(m_gstin);
    cells->addWidget(m_gstinBox, 2);

    m_premium = new QLabel(row);
    m_premium->setObjectName(QStringLiteral("premiumMark"));
    m_premium->setFixedWidth(24);
    cells->addWidget(m_premium);

    m_editCustomer = iconButton(QStringLiteral("editCustomerButton"), AppIcons::Kind::Edit, row);
    // A clicked slot cannot wait for a coroutine, so the task is started and left to run, with a
    // description to go with it.
    connect(m_editCustomer, &QToolButton::clicked, this,
            [this] { fireAndForget(editCustomer(), QStringLiteral("customer update from the bill")); });
    cells->addWidget(m_editCustomer);
    return row;
}

QWidget *CustomerSection::buildRowCustomerAddress()
{
    auto *row = new QWidget(m_expanded);
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    // The stretches 7, 50 and 43 add up to 100, so the address begins about 7% in and takes about
    // half the row, wrapping within that width.
    cells->addStretch(7);
    m_address = plainLabel(QString(), row);
    m_address->setObjectName(QStringLiteral("customerAddress"));
    m_address->setWordWrap(true);
    Styles::getBodyStyleResponsive(FontSizes::sm(), Qt::black).applyTo(m_address);
    cells->addWidget(m_address, 50);
    cells->addStretch(43);
    return row;
}

QWidget *CustomerSection::buildRowDoctorAndInvoiceInfo()
{
    auto *row = new QWidget(m_expanded);
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    m_doctorLabel = label(m_doctorFieldLabel);
    m_doctorLabel->setObjectName(QStringLiteral("doctorFieldLabel"));
    cells->addWidget(m_doctorLabel, 0, Qt::AlignBottom);

    m_doctorField = new DoctorSearchField(m_tab, std::nullopt, m_windowHeight * 0.05,
                                          QStringLiteral("Search doctor..."), false, row);
    watchKeys(m_doctorField->input());
    // The doctor box reports which caption now fits. Storing it before the redraw lets buildView
    // show or hide the name box in the same pass.
    connect(m_doctorField, &DoctorSearchField::labelChanged, this, [this](const QString &text) {
        m_doctorFieldLabel = text;
        buildView();
    });
    cells->addWidget(m_doctorField, 18, Qt::AlignBottom);

    m_doctorNameBox = new QWidget(row);
    auto *nameCells = new QHBoxLayout(m_doctorNameBox);
    nameCells->setContentsMargins(0, 0, 0, 0);
    nameCells->addWidget(label(QStringLiteral("Dr. Name:")));
    m_doctorName = plainInput(QStringLiteral("doctorNameInput"), m_doctorNameBox);
    connect(m_doctorName, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_tab->doctorNameController = text; });
    watchKeys(m_doctorName);
    nameCells->addWidget(m_doctorName);
    m_editDoctor = iconButton(QStringLiteral("editDoctorButton"), AppIcons::Kind::Edit, m_doctorNameBox);
    connect(m_editDoctor, &QToolButton::clicked, this,
            [this] { fireAndForget(editDoctor(), QStringLiteral("doctor edit from the bill")); });
    nameCells->addWidget(m_editDoctor);
    cells->addWidget(m_doctorNameBox, 18, Qt::AlignBottom);

    cells->addWidget(label(QStringLiteral("Name In Invoice:")), 0, Qt::AlignBottom);
    m_nameInInvoice = plainInput(QStringLiteral("nameInInvoiceInput"), row);
    connect(m_nameInInvoice, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_tab->nameInInvoiceController = text; });
    watchKeys(m_nameInInvoice);
    cells->addWidget(m_nameInInvoice, 16, Qt::AlignBottom);

    cells->addWidget(label(QStringLiteral("Invoice Date:")), 0, Qt::AlignBottom);
    m_invoiceDate = plainInput(QStringLiteral("invoiceDateInput"), row);
    m_invoiceDate->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    connect(m_invoiceDate, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_tab->invoiceDateController = text;
        // Typing takes the red mark away at once, without waiting for the next validation. The
        // sheet is set again because the property change alone would not repaint the line.
        m_invoiceDate->setProperty("invalid", false);
        m_invoiceDate->setStyleSheet(plainInputCss());
    });
    watchKeys(m_invoiceDate);
    cells->addWidget(m_invoiceDate, 12, Qt::AlignBottom);
    return row;
}

// ---- State to controls ----

void CustomerSection::buildView()
{
    // One-way copy from the tab to the controls. It runs after the section's own actions and on
    // each change from the shared controllers, possibly while the user is typing, so it must not
    // disturb the input in use.
    const SalesTabModel &tab = *m_tab;
    const bool expanded = tab.isCustomerSectionExpanded;
    m_header->setVisible(!expanded);
    m_expanded->setVisible(expanded);
    m_collapseTab->setVisible(expanded);
    // A collapsed bill without a customer name is titled "New Sell"; otherwise the bar shows the
    // name, shortened if it does not fit.
    m_headerTitle->setFullText(tab.customerNameController.isEmpty() ? QStringLiteral("New Sell")
                                                                   : tab.customerNameController);

    m_billTo->setTextQuietly(tab.customerNameController);
    m_billTo->field()->setReadOnly(SalesReadOnlyHelper::isCustomerSearchReadOnly(tab));
    m_contact->setText(QStringLiteral("Contact No: ") + tab.mobileNumberController + QStringLiteral(" | ABHA No: ")
                       + tab.abhaNumberController);

    m_addGstin->setVisible(!tab.showGstinField);
    m_addGstin->setEnabled(!tab.isViewMode);
    m_gstinBox->setVisible(tab.showGstinField);
    // setText moves the cursor to the end and drops the selection, so it is called only on a real
    // difference. While the user types, the tab already holds the same text and the cursor stays
    // where it is. The inputs below are guarded in the same way.
    if (m_gstin->text() != tab.gstinController)
        m_gstin->setText(tab.gstinController);
    m_gstin->setReadOnly(tab.isViewMode);

    if (tab.selectedCustomer.isPremium)
        m_premium->setPixmap(AppIcons::pixmap(AppIcons::Kind::Crown, 18, QColor(AppColors::grey), devicePixelRatioF()));
    else
        m_premium->clear();
    m_premium->setProperty("premium", tab.selectedCustomer.isPremium);
    // Editing needs a chosen customer with an ID, and is not offered in view mode or for past
    // sales. The doctor's edit icon follows the same pattern with the registration number.
    m_editCustomer->setVisible(!tab.isViewMode && !tab.selectedCustomer.userID.isEmpty() && !tab.isPastSales);
    m_address->setText(tab.selectedCustomer.address);

    m_doctorLabel->setText(m_doctorFieldLabel);
    m_doctorField->buildView();
    m_doctorNameBox->setVisible(isDoctorNameVisible());
    if (m_doctorName->text() != tab.doctorNameController)
        m_doctorName->setText(tab.doctorNameController);
    m_doctorName->setReadOnly(SalesReadOnlyHelper::isDoctorFieldReadOnly(tab));
    m_editDoctor->setVisible(!tab.isViewMode && !tab.doctorRegNoController.isEmpty() && !tab.isPastSales);

    if (m_nameInInvoice->text() != tab.nameInInvoiceController)
        m_nameInInvoice->setText(tab.nameInInvoiceController);
    m_nameInInvoice->setReadOnly(tab.isViewMode);
    if (m_invoiceDate->text() != tab.invoiceDateController)
        m_invoiceDate->setText(tab.invoiceDateController);
    m_invoiceDate->setReadOnly(tab.isViewMode);

    // Bound on each redraw, so after reconfigure the new tab's handles lead to this section's
    // controls without a separate step.
    const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::of(m_tab);
    focus->customerSearchFocus.bind(m_billTo->field());
    focus->addGstinButtonFocus.bind(m_addGstin);
    focus->gstinFieldFocus.bind(m_gstin);
    focus->nameInInvoiceFocus.bind(m_nameInInvoice);
    focus->invoiceDateFocus.bind(m_invoiceDate);
}

bool CustomerSection::validateInvoiceDate()
{
    const bool valid = !m_tab->invoiceDateController.isEmpty();
    if (!valid)
        m_tab->errorProvider->addError(invoiceDateMessage());
    // The field only turns red: the message is in the tab's list.
    m_invoiceDate->setProperty("invalid", !valid);
    m_invoiceDate->setStyleSheet(plainInputCss());
    return valid;
}

void CustomerSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is taken on the first show only; when the section is hidden and shown again, the focus
    // stays with whatever has it.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // While collapsed, the bill-to input is hidden and there is nothing here to focus.
    if (m_tab->isCustomerSectionExpanded)
        FocusHelper::requestFocusSafely(m_billTo->field());
}

// ---- Actions ----

void CustomerSection::expand()
{
    m_tab->isCustomerSectionExpanded = true;
    // Drops results of an earlier search, so the reopened section does not start with old
    // customers.
    m_tab->customerSearchList.clear();
    buildView();
    // The focus request waits for kFocusDelayMs after the box is made visible. With this as the
    // timer's context, the call is dropped if the section is destroyed first.
    QTimer::singleShot(kFocusDelayMs, this, [this] {
        // The bill-to input comes first. If it cannot take the focus, the doctor field is tried,
        // and if that cannot either, the focus stays where it is.
        if (FocusHelper::canTakeFocus(m_billTo->field()))
            FocusHelper::requestFocusSafely(m_billTo->field());
        else if (SalesTabFocus::of(m_tab)->doctorFieldFocus.canRequestFocus())
            SalesTabFocus::of(m_tab)->doctorFieldFocus.requestFocus();
    });
}

void CustomerSection::collapse()
{
    m_tab->isCustomerSectionExpanded = false;
    buildView();
    // The timer holds the tab that was collapsed, so a reconfigure during the delay cannot send
    // the focus to another bill's rows, and the reference passed on stays valid.
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    QTimer::singleShot(kFocusDelayMs, this, [tab] {
        if (SharedStates::store())
            SharedStates::get<MainSalesControllers>()->focusOnFirstEmptyRow(*tab);
    });
}

void CustomerSection::addGstin()
{
    m_tab->showGstinField = true;
    // Redrawn before the focus request, because the GSTIN input is hidden until buildView has seen
    // the flag.
    buildView();
    FocusHelper::requestFocusSafely(m_gstin);
}

void CustomerSection::billToEdited(const QString &text)
{
    // Stored on each keystroke, which is what the search and the next buildView work from. Only
    // emptying the input goes on to clear the customer data and announce the change.
    m_tab->customerNameController = text;
    if (!text.isEmpty())
        return;
    m_tab->clearCustomerData();
    // A receiver of customerChanged may delete this section, so the pointer is checked before
    // members are touched again.
    QPointer<CustomerSection> self(this);
    Q_EMIT customerChanged();
    if (self)
        buildView();
}

QCoro::Task<QList<CustomerOption>> CustomerSection::fetchCustomers()
{
    QPointer<CustomerSection> self(this);
    // The shared pointer keeps the tab alive during the search and also records which bill the
    // search was for.
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    tab->customerSearchList.clear();
    // The search gives its results by filling the tab's customerSearchList, not as a return value,
    // which is why the list is emptied before and read after.
    co_await MainSalesControllers::searchCustomerByXParameter(tab, this);
    // Reset through the local tab pointer, so the loading flag is cleared even if the section was
    // destroyed or moved to another tab in the meantime.
    tab->isLoading = false;
    QList<CustomerOption> options;
    // Results that arrive for a tab no longer shown are not offered, since picking one would put
    // the customer on the wrong bill.
    if (!self || self->m_tab != tab)
        co_return options;
    self->buildView();
    for (const SalesCustomerSearchData &customer : std::as_const(tab->customerSearchList))
        options.append(std::make_shared<const SalesCustomerSearchData>(customer));
    co_return options;
}

void CustomerSection::onCustomerChosen(const CustomerOption &customer)
{
    // The create-new entry travels through the list like a customer, so it is caught here before
    // its record could be put on the bill.
    if (customer->name == MainSalesControllers::kCreateNewCustomer) {
        fireAndForget(createNewCustomer(), QStringLiteral("customer register from the bill"));
        return;
    }
    // The customer's fields go in at once; the balance follows later.
    fireAndForget(MainSalesControllers::onSelectCustomerFromSearch(m_tab, *customer, this),
                  QStringLiteral("customer of the bill"));
    // Follows the start of the selection on purpose: the task runs up to its first wait straight
    // away, so the new customer's fields are in the tab by now.
    CommonSalesController::changeDiscounts(*m_tab);
    buildView();
    QPointer<CustomerSection> self(this);
    Q_EMIT customerChanged();
    if (!self)
        return;
    m_tab->customerSearchList.clear();
    FocusHelper::requestFocusSafely(m_addGstin);
}

QCoro::Task<void> CustomerSection::createNewCustomer()
{
    // Copied first because the tab's customer data is cleared below; the text is then put back, so
    // the input still shows what was typed behind the dialog.
    const QString typed = m_tab->customerNameController;
    Logger::writeLog(QStringLiteral("New Customer Selected: ") + typed);
    // The form model is shared by the session, so values left from an earlier customer would
    // otherwise appear in the new form.
    CustomerInputModel::session().clearAllFields();
    bool isNumber = false;
    typed.toLongLong(&isNumber);
    // The typed text prefills one field: "9000000000" has ten characters and reads as a number, so
    // it becomes the mobile number, while "90000" or "Asha" becomes the patient name.
    if (typed.size() == 10 && isNumber)
        CustomerInputModel::session().mobileNo = typed;
    else
        CustomerInputModel::session().patientName = typed;
    m_tab->clearCustomerData();
    m_tab->customerNameController = typed;
    buildView();

    QPointer<CustomerSection> self(this);
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    // The dialog may stay open while the section is given another tab, so it works on the tab held
    // here and not on m_tab.
    co_await CustomerInputDialog::show(this, width(), tab, false, typed);
    if (!self)
        co_return;
    self->buildView();
    // An ID in the tab now means the bill has a customer, and the focus moves on to the next
    // control. Without one, for example after a cancelled dialog, the focus is not moved.
    if (!tab->selectedCustomer.userID.isEmpty() && SalesTabFocus::of(tab)->doctorFieldFocus.isBound())
        FocusHelper::requestFocusSafely(self->m_addGstin);
}

QCoro::Task<void> CustomerSection::editCustomer()
{
    // Must come before the dialog opens, because the dialog takes its copy of the form from the
    // session model.
    CustomerInputModel::session().assignFromSelectedCustomer(m_tab->selectedCustomer);
    buildView();
    QPointer<CustomerSection> self(this);
    co_await CustomerInputDialog::show(this, width(), m_tab, true);
    if (self)
        self->buildView();
}

QCoro::Task<void> CustomerSection::editDoctor()
{
    buildView();
    const SalesDoctorSearchData &chosen = m_tab->selectedDoctor;
    // The record is copied into a Doctor before the wait, so the dialog does not depend on the
    // tab's record while it is open.
    const Doctor doctor(chosen.registrationNumber, chosen.firstName, chosen.lastName, chosen.doctorPhoneNumber,
                        chosen.doctorEmail, chosen.address, QString(), QString(), chosen.specialty,
                        chosen.qualification, chosen.commission);
    QPointer<CustomerSection> self(this);
    // Held weakly so that an open dialog does not keep a closed bill alive; if the tab is gone
    // when the dialog ends, the edit is not written anywhere.
    const std::weak_ptr<SalesTabModel> weakTab = m_tab;
    // Stays empty unless the dialog calls back with a doctor, which is how a cancel is told from a
    // save. It is shared because the dialog's callback may outlive this coroutine's own variables.
    auto saved = std::make_shared<std::optional<Doctor>>();
    // The dialog is a child of the section and is destroyed with it, so it is tracked by a guarded
    // pointer and deleted below only if it still exists.
    QPointer<ManageDoctor> dialog = new ManageDoctor(doctor, QString(), QString(),
                                                     [saved](Doctor edited) { *saved = std::move(edited); }, this);
    co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    const std::shared_ptr<SalesTabModel> tab = weakTab.lock();
    // The edit goes to the tab the dialog was opened for, whether or not the section still shows
    // it or even exists.
    if (tab && *saved) {
        const Doctor &edited = **saved;
        tab->doctorRegNoController = edited.registrationNumber;
        // trimmed removes the joining blank when one part is empty: "Asha" with no last name gives
        // "Asha", not "Asha " with a trailing space.
        tab->doctorNameController = (edited.firstName + QLatin1Char(' ') + edited.lastName).trimmed();
        // E-mail and address stay as they were in the record.
        SalesDoctorSearchData &record = tab->selectedDoctor;
        record.registrationNumber = edited.registrationNumber;
        record.firstName = edited.firstName;
        record.lastName = edited.lastName;
        record.doctorPhoneNumber = edited.doctorPhoneNumber;
        record.specialty = edited.specialty;
        record.qualification = edited.qualification;
        record.commission = edited.commission;
        Logger::writeLog(kTag + QStringLiteral(" doctor of the bill edited: ") + edited.registrationNumber);
    }
    if (self)
        self->buildView();
}

QCoro::Task<void> CustomerSection::pickInvoiceDate()
{
    // The date can be picked only on an editable bill that already has a customer; otherwise the
    // call ends without opening anything.
    if (m_tab->isViewMode || m_tab->selectedCustomer.userID.isEmpty())
        co_return;
    QDate initial = QDate::fromString(m_tab->invoiceDateController, Qt::ISODate);
    // An empty or unreadable date, such as "2024-13-05" with its month 13, makes the picker open
    // on the calculation clock's today.
    if (!initial.isValid())
        initial = CalculationClock::today();
    QPointer<CustomerSection> self(this);
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    QPointer<DatePickerDialog> dialog = new DatePickerDialog(this, kFirstInvoiceDate, kLastInvoiceDate);
    dialog->setObjectName(QStringLiteral("invoiceDatePicker"));
    dialog->dateEdit()->setDate(initial);
    const std::optional<int> code = co_await awaitDialog(dialog);
    // The date is taken only from an accepted dialog that still exists; otherwise the tab keeps
    // its old one. The format written is the ISO form parsed above, so the next opening starts on
    // the chosen day.
    if (dialog && code && *code == QDialog::Accepted)
        tab->invoiceDateController = dialog->selectedDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return;
    // The new date reached the tab only, so the redraw is what puts it into the input before the
    // focus returns there.
    self->buildView();
    FocusHelper::requestFocusSafely(self->m_invoiceDate);
}
