/*
 * Shows the supplier form and saves it, either registering a new supplier or updating a stored
 * one. The values live in the session's purchase view model rather than in the widgets: typing or
 * choosing writes a field, and buildView copies the fields and the controller's model back into
 * the inputs each time the controller signals a change. The constructor attaches the form to a
 * shared controller, creates the inputs, and queues the first load or the default terms. A save
 * validates the inputs, builds a JSON record from the fields and awaits the service. On success it
 * puts a new supplier into the current invoice, clears the form and tells the host.
 */
#include "supplier/views/register_supplier_body.h"

#include "core/logging/logger.h"
#include "core/session/session_context.h"
#include "core/state/shared_states.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/models/supplier_search_model.h"
#include "purchase/services/purchase_services.h"
#include "supplier/controllers/supplier_edit_controller.h"
#include "supplier/models/supplier_edit_model.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/dropdowns/common_multi_select_checkbox_dropdown.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/fields/register_supplier_text_field.h"

#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");
constexpr double kLabelWidth = 110;
constexpr double kFieldWidth = 190;

// Returned by reference, so an assignment through it, such as `view().supplierController() =
// text`, changes the session's own state and not a copy.
PurchaseViewModel &view()
{
    return PurchaseViewModel::session();
}

SupplierFormFields &fields()
{
    return view().supplierForm();
}

// The row gets its own horizontal layout without margins. Callers add inputs through
// `row->layout()`, so the layout has to be set before the row is handed back.
QWidget *rowWidget(QWidget *parent, QVBoxLayout *into)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    into->addWidget(row);
    return row;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

// The compact form has no line breaks, so a record takes up a single log line.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// What the log may show of a record: the IDs and the name, never the bank or tax numbers.
QString loggedIDs(const QJsonObject &record)
{
    QJsonObject ids;
    // Works as an allow-list: a key has to be named here to reach the log, and a key the record
    // lacks is left out. A record holding only supplierID and a bank number is logged with
    // supplierID alone.
    for (const char *key : {"supplierID", "entityID", "entityName", "isUpdate"})
        if (record.contains(QLatin1String(key)))
            ids.insert(QLatin1String(key), record.value(QLatin1String(key)));
    return compact(ids);
}

MultiSelectOptions categoryOptions()
{
    MultiSelectOptions options;
    options.title = QStringLiteral("Category");
    return options;
}

} // namespace

// An empty onRegistered is allowed, since it is tested before the call. The mode is fixed here for
// the life of the form, because it decides which widgets are created and which are read-only.
RegisterSupplierBody::RegisterSupplierBody(QWidget *popupContext, bool isUpdate, QString supplierID,
                                           std::function<void()> onRegistered, QWidget *parent)
    : QWidget(parent),
      m_popup(popupContext),
      m_isUpdate(isUpdate),
      m_supplierID(std::move(supplierID)),
      m_onRegistered(std::move(onRegistered)),
      m_ctrl(SharedStates::get<SupplierEditController>())
{
    // Paired with detachForm in the destructor. The controller is shared, so it is told which
    // form, mode and popup it now serves.
    m_ctrl->attachForm(m_isUpdate, m_supplierID, popupContext);

    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *upper = new QWidget(scroll);
    auto *upperLayout = new QVBoxLayout(upper);
    scroll->setWidget(upper);
    outer->addWidget(scroll, 1);

    // Row 1: GSTIN and name.
    QWidget *row1 = rowWidget(upper, upperLayout);
    // Passed as not entity-level, so the GSTIN keeps its rule in update mode too. The read-only
    // state of an update is therefore set separately just below.
    RegisterSupplierTextField *gst = addText(row1, QStringLiteral("gst"), QStringLiteral("GST*"),
                                             QStringLiteral("enter GST number"), &SupplierFormFields::gstNumberController,
                                             false, [](const QString &v) { return SupplierForm::validateGst(v); });
    if (m_isUpdate)
        gst->lineEdit()->setReadOnly(true);
    m_gstBusy = new QLabel(QStringLiteral("…"), row1);
    m_gstBusy->setVisible(false);
    row1->layout()->addWidget(m_gstBusy);
    // Enter looks the GSTIN up only for a new supplier. In an update the number is fixed, and its
    // check runs after the stored data has loaded.
    connect(gst->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!m_isUpdate && m_ctrl)
            fireAndForget(m_ctrl->checkGST(this), QStringLiteral("GSTIN look-up"));
    });
    // Built by hand rather than through addText because the name is held by the view model itself,
    // not by a member of SupplierFormFields that a TextField pointer could address.
    auto *name = new RegisterSupplierTextField(
        QStringLiteral("Supplier Name*"), m_isUpdate ? QString() : QStringLiteral("enter supplier name"),
        [](const QString &v) -> std::optional<QString> {
            const QString m = SupplierForm::validateName(v);
            return m.isEmpty() ? std::nullopt : std::optional<QString>(m);
        },
        kLabelWidth, kFieldWidth, !m_isUpdate, false, 1, m_isUpdate, row1);
    row1->layout()->addWidget(name);
    m_fields.insert(QStringLiteral("name"), name);
    // Does what addText's handler does for the other inputs: it ignores changes made by buildView
    // and values already stored, so the controller hears only of real edits.
    connect(name, &RegisterSupplierTextField::textChanged, this, [this](const QString &text) {
        if (m_building || view().supplierController() == text)
            return;
        view().supplierController() = text;
        m_ctrl->onAddressChanged();
    });
    m_registeredTo = new QLabel(upper);
    m_registeredTo->setStyleSheet(QStringLiteral("color: red;"));
    upperLayout->addWidget(m_registeredTo);

    QWidget *row2 = rowWidget(upper, upperLayout);
    // Rows that buildView hides as a whole in update mode are kept in m_rows under a key. The
    // other rows need no entry.
    m_rows.insert(QStringLiteral("row2"), row2);
    addText(row2, "unitNo", "Unit No.", "enter unit no.", &SupplierFormFields::unitNoController, true, {});
    addText(row2, "street", "Street", "enter street", &SupplierFormFields::streetController, true, {});
    addText(row2, "locality", "Locality", "enter locality", &SupplierFormFields::localityController, true, {});

    QWidget *row3 = rowWidget(upper, upperLayout);
    m_rows.insert(QStringLiteral("row3"), row3);
    // The rule reads the locality when it runs, not when the form is built, so it compares the
    // area with what the locality field holds at that moment. The city rule does the same with the
    // pin.
    addText(row3, "area", "Area*", "enter area", &SupplierFormFields::areaController, true,
            [](const QString &area) { return SupplierForm::validateArea(area, fields().localityController); });
    addText(row3, "city", "City", "enter city", &SupplierFormFields::cityController, true,
            [](const QString &city) { return SupplierForm::validateCity(city, fields().pincodeController); });
    addText(row3, "pin", "Pin", "enter pin", &SupplierFormFields::pincodeController, true, {});

    QWidget *row4 = rowWidget(upper, upperLayout);
    addChoice(row4, "state", "State*", SupplierForm::states(), &SupplierFormFields::selectedState, true);
    addText(row4, "contact", "Contact No.*", "enter contact number", &SupplierFormFields::contactNumberController,
            true, [](const QString &v) { return SupplierForm::validateContact(v); });
    addText(row4, "email", "Email", "enter email", &SupplierFormFields::emailController, true,
            [](const QString &v) { return SupplierForm::validateEmail(v); });

    m_advanced = new QPushButton(QStringLiteral("Add Company & Bank Details"), upper);
    m_advanced->setFlat(true);
    m_advanced->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    upperLayout->addWidget(m_advanced);
    // Notifying runs buildView, which shows the section and hides this button. That has to come
    // before setFocus, so that the dropdown is already visible when it takes the focus.
    connect(m_advanced, &QPushButton::clicked, this, [this] {
        m_ctrl->model().showAdvancedDetails = true;
        m_ctrl->notifyListeners();
        if (auto *type = m_choices.value(QStringLiteral("supplierType")))
            type->setFocus();
    });

    m_advancedSection = new QWidget(upper);
    auto *advancedLayout = new QVBoxLayout(m_advancedSection);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(m_advancedSection);
    QWidget *rowA = rowWidget(m_advancedSection, advancedLayout);
    m_rows.insert(QStringLiteral("rowA"), rowA);
    // An update only displays the categories, as joined text. It passes a null field pointer
    // because the value is a list, which buildView fills in itself. A new supplier gets a checkbox
    // dropdown that writes the list directly.
    if (m_isUpdate) {
        addText(rowA, "category", "Category", QString(), nullptr, true, {});
    } else {
        auto *category = new CommonMultiSelectCheckboxDropdown<QString>(
            QStringLiteral("Choose Category"), [](const QString &label) { return label; },
            SupplierForm::categories(),
            [](const QList<QString> &chosen) { fields().category = chosen; }, fields().category, 36, kFieldWidth,
            categoryOptions(), rowA);
        rowA->layout()->addWidget(category);
        // Stored as a plain QWidget and cast back to this exact dropdown type in buildView, so the
        // two places have to change together.
        m_categoryChoice = category;
    }
    addChoice(rowA, "supplierType", "Type", SupplierForm::supplierTypes(), &SupplierFormFields::selectedSupplierType,
              true);
    addChoice(rowA, "entityType", "Entity Type", SupplierForm::entityTypes(), &SupplierFormFields::selectedEntityType,
              true);
    QWidget *rowB = rowWidget(m_advancedSection, advancedLayout);
    addText(rowB, "cin", "CIN", "enter CIN number", &SupplierFormFields::cinController, true, {});
    addText(rowB, "pan", "PAN", "enter PAN", &SupplierFormFields::panController, true, {});
    QWidget *rowC = rowWidget(m_advancedSection, advancedLayout);
    addText(rowC, "dl20", "DL No(Form 20)", "enter DL No", &SupplierFormFields::dLNumber20Controller, true, {});
    addText(rowC, "dl21", "DL No(Form 21)", "enter DL No", &SupplierFormFields::dLNumber21Controller, true, {});
    m_bankHeading = heading(QStringLiteral("Bank Details"), m_advancedSection);
    advancedLayout->addWidget(m_bankHeading);
    QWidget *rowD = rowWidget(m_advancedSection, advancedLayout);
    addText(rowD, "bankAccName", "Bank A/C Name", "enter bank A/C name", &SupplierFormFields::bankAccountNameController,
            true, {});
    addText(rowD, "bankAccNumber", "Bank A/C Number", "enter bank A/C number",
            &SupplierFormFields::bankNumberController, true, {});
    addChoice(rowD, "bankAccType", "Bank A/C Type", SupplierForm::bankAccountTypes(),
              &SupplierFormFields::selectedBankAccType, true);
    QWidget *rowE = rowWidget(m_advancedSection, advancedLayout);
    addText(rowE, "bankName", "Bank Name", "enter bank name", &SupplierFormFields::bankNameController, true, {});
    addText(rowE, "bankBranch", "Bank Branch", "enter branch name", &SupplierFormFields::bankBranchController, true,
            {});
    addText(rowE, "bankIFSC", "Bank IFSC", "enter bank IFSC", &SupplierFormFields::bankIFSCController, true, {});
    upperLayout->addStretch();

    // Store-level terms: editable in both modes, below the scrolling part.
    outer->addWidget(heading(QStringLiteral("Store-Level Details"), this));
    auto *storeHolder = new QWidget(this);
    auto *storeLayout = new QVBoxLayout(storeHolder);
    storeLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(storeHolder);
    QWidget *rowS1 = rowWidget(storeHolder, storeLayout);
    addChoice(rowS1, "creditPeriod", "Credit Period*", SupplierForm::creditPeriods(),
              &SupplierFormFields::selectedCreditPeriod, false);
    // The rule depends on the chosen period, which it reads at validation time. A value is thus
    // judged by the period in force at the save, not the one in force when it was typed.
    addText(rowS1, "credit", QString(), QString(), &SupplierFormFields::creditController, false,
            [](const QString &v) { return SupplierForm::validateCreditValue(fields().selectedCreditPeriod, v); });
    // Lets eventFilter turn a click or key press in this input into the date picker when the
    // period is "Specific Date".
    m_fields.value(QStringLiteral("credit"))->lineEdit()->installEventFilter(this);
    addChoice(rowS1, "doorDelivery", "Door Delivery*", {QStringLiteral("Yes"), QStringLiteral("No")},
              &SupplierFormFields::selectedDoorDelivery, false);
    QWidget *rowS2 = rowWidget(storeHolder, storeLayout);
    addText(rowS2, "pocContact", "POC Contact No", "enter POC contact no", &SupplierFormFields::pocContactController,
            false, [](const QString &v) { return SupplierForm::validatePocContact(v); });
    addText(rowS2, "pocName", "POC Name", "enter POC name", &SupplierFormFields::pocNameController, false, {});
    QWidget *rowS3 = rowWidget(storeHolder, storeLayout);
    addText(rowS3, "notes", "Notes", "enter notes", &SupplierFormFields::notesController, false, {});

    m_submit = new QPushButton(this);
    // No default button: Enter in an input must not save (in the GSTIN it looks the GSTIN up);
    // a focused button takes Enter itself.
    m_submit->setAutoDefault(false);
    m_advanced->setAutoDefault(false);
    // With auto-default off, the dialog no longer sends Enter to these buttons. The filter
    // restores it for the button that has the focus.
    m_submit->installEventFilter(this);
    m_advanced->installEventFilter(this);
    outer->addWidget(m_submit, 0, Qt::AlignHCenter);
    connect(m_submit, &QPushButton::clicked, this, &RegisterSupplierBody::handleSubmit);

    connect(m_ctrl, &ChangeNotifier::changed, this, &RegisterSupplierBody::buildView);
    // Has to follow the creation of the widgets: buildView uses the name and credit inputs, the
    // labels and the submit button without null checks.
    buildView();

    // After the first frame: the stored supplier of an update, the default terms of a new one.
    QPointer<RegisterSupplierBody> self = this;
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->m_ctrl)
                return;
            if (self->m_isUpdate) {
                // The form is passed as a parameter, not captured. A coroutine copies its
                // parameters into its own frame, while captures stay in the lambda object, which
                // is gone once the enclosing function returns.
                auto load = [](QPointer<RegisterSupplierBody> body) -> QCoro::Task<void> {
                    co_await body->m_ctrl->loadSupplierData(body);
                    // The form may have been closed during the load, so the guarded pointer is
                    // tested again before the GSTIN check starts.
                    if (body && body->m_ctrl)
                        co_await body->m_ctrl->checkGST(body);
                };
                fireAndForget(load(self), QStringLiteral("loading the supplier form"));
            } else {
                // These lines write the fields directly, which signals nothing, so buildView has
                // to be called by hand to show the defaults.
                fields().selectedDoorDelivery = QStringLiteral("Yes");
                fields().selectedCreditPeriod = QStringLiteral("None");
                self->buildView();
            }
        },
        Qt::QueuedConnection);
}

// Serves two kinds of watched object: the credit input, where it opens the date picker, and the
// two push buttons, where it makes Enter click. Other events go on to the base class.
bool RegisterSupplierBody::eventFilter(QObject *watched, QEvent *event)
{
    RegisterSupplierTextField *credit = m_fields.value(QStringLiteral("credit"));
    if (credit && watched == credit->lineEdit()
        && fields().selectedCreditPeriod == QLatin1String("Specific Date")) {
        const bool tapped = event->type() == QEvent::MouseButtonPress;
        // Only Space and the two Enter keys open the picker. Tab and the rest pass through, so
        // keyboard navigation still leaves the input.
        const bool keyed = event->type() == QEvent::KeyPress
                           && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                               || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                               || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        if (tapped || keyed) {
            fireAndForget(pickCreditDate(), QStringLiteral("picking the credit date"));
            // Swallows the event, so the click or key is not also handled by the line edit.
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *button = qobject_cast<QPushButton *>(watched);
        // The key is consumed even when the button is disabled. Otherwise Enter would travel on to
        // the parent widgets while a save is running.
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (button->isEnabled())
                button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Stores the picked day as the credit value. A cancelled picker, an invalid day or a form closed
// meanwhile leaves the field as it was.
QCoro::Task<void> RegisterSupplierBody::pickCreditDate()
{
    QPointer<RegisterSupplierBody> self = this;
    auto *picker = new DatePickerDialog(this, QDate(1950, 1, 1), QDate(2100, 1, 1));
    picker->dateEdit()->setDate(QDate::currentDate());
    QPointer<DatePickerDialog> guard = picker;
    const std::optional<int> result = co_await awaitDialog(picker);
    // The picker is a child of this form and is destroyed with it. A null guard therefore means
    // that neither the picker nor the form may be touched any more.
    if (!guard)
        co_return;
    const QDate day = picker->selectedDate();
    // Released before the result is looked at, so a cancelled picker is freed as well.
    picker->deleteLater();
    if (!self || !result || *result != QDialog::Accepted || !day.isValid())
        co_return;
    // Written as year, month, day with leading zeros: the first of January 1950 becomes
    // "1950-01-01". The input is read-only for this period, so the field is set here and buildView
    // displays it.
    fields().creditController = day.toString(QStringLiteral("yyyy-MM-dd"));
    buildView();
}

// The controller is held by a QPointer and may already be gone, for instance at shutdown, hence
// the test.
RegisterSupplierBody::~RegisterSupplierBody()
{
    if (m_ctrl)
        m_ctrl->detachForm();
}

// Creates one labelled input, registers it under its name and ties it to a form field. In update
// mode an entity-level input is read-only, with neither hint nor rule. The name also selects
// special behaviour: "gst" is upper-cased and "notes" gets three lines.
RegisterSupplierTextField *RegisterSupplierBody::addText(QWidget *row, const QString &name, const QString &label,
                                                         const QString &hint, TextField field, bool entityLevel,
                                                         std::function<QString(const QString &)> rule)
{
    const bool readOnly = m_isUpdate && entityLevel;
    FieldValidator validator;
    // Rules report a failure as text and success as an empty string, while the input expects
    // nullopt for success. This wrapper translates between the two.
    if (rule && !(m_isUpdate && entityLevel && name != QLatin1String("gst")))
        validator = [rule](const QString &text) -> std::optional<QString> {
            const QString message = rule(text);
            return message.isEmpty() ? std::nullopt : std::optional<QString>(message);
        };
    const bool multiLine = name == QLatin1String("notes");
    auto *input = new RegisterSupplierTextField(label, readOnly ? QString() : hint, validator, kLabelWidth,
                                                kFieldWidth, name == QLatin1String("gst") && !m_isUpdate, false,
                                                multiLine ? 3 : 1, readOnly && name != QLatin1String("gst"), row);
    row->layout()->addWidget(input);
    m_fields.insert(name, input);
    // A null member pointer means that no single field backs the input. It is then left out of
    // m_fieldOf, and buildView's general loop passes over it.
    if (field) {
        m_fieldOf.insert(name, field);
        connect(input, &RegisterSupplierTextField::textChanged, this, [this, name, field, input](const QString &typed) {
            if (m_building)
                return;
            QString text = typed;
            // Typing "27a" becomes "27A". QLineEdit moves the cursor to the end on setText, so its
            // position is saved and put back, which keeps editing in the middle of the number
            // possible.
            if (name == QLatin1String("gst") && text != text.toUpper()) {
                text = text.toUpper();
                const int cursor = input->lineEdit()->cursorPosition();
                input->setText(text);
                input->lineEdit()->setCursorPosition(cursor);
            }
            // Also ends the outer call after upper-casing: if setText signals the change again,
            // the nested call has already stored the text and told the controller, so onGstChanged
            // does not run twice for one keystroke.
            if (fields().*field == text)
                return;
            fields().*field = text;
            if (name == QLatin1String("gst"))
                m_ctrl->onGstChanged();
            else if (name == QLatin1String("area"))
                m_ctrl->onAddressChanged();
        });
    }
    return input;
}

// The counterpart of addText for dropdowns. A cleared choice is stored as an empty string, which
// buildView turns back into "nothing selected".
void RegisterSupplierBody::addChoice(QWidget *row, const QString &name, const QString &label, const QStringList &items,
                                     TextField field, bool entityLevel)
{
    SingleSelectOptions options;
    options.title = label;
    options.readOnly = m_isUpdate && entityLevel;
    auto *choice = new CommonSingleSelectDropdown<QString>(
        items, std::nullopt, [](const QString &item) { return item; },
        [this, field](const std::optional<QString> &value) {
            if (m_building)
                return;
            fields().*field = value.value_or(QString());
            // A choice can change other inputs, as the credit period does with the credit value,
            // so the whole view is refreshed.
            buildView();
        },
        options, row);
    row->layout()->addWidget(choice);
    // buildView casts these entries back to CommonSingleSelectDropdown<QString>, so no other
    // dropdown type may be put into m_choices.
    m_choices.insert(name, choice);
    m_fieldOf.insert(name, field);
}

void RegisterSupplierBody::buildView()
{
    if (!m_ctrl)
        return;
    // While this is set, the change handlers return at once, so values copied into the widgets are
    // not taken for user input and written back. It is cleared on the last line; an early return
    // added in between would leave the form ignoring all typing.
    m_building = true;
    const SupplierEditModel &model = m_ctrl->model();
    const SupplierFormFields &f = fields();
    for (auto it = m_fieldOf.cbegin(); it != m_fieldOf.cend(); ++it) {
        const QString value = f.*(it.value());
        if (RegisterSupplierTextField *input = m_fields.value(it.key())) {
            // Equal text is not set again, since that would move the cursor while the user types.
            // The credit input is skipped because what it shows depends on the period, which is
            // handled further down.
            if (input->text() != value && !(it.key() == QLatin1String("credit")))
                input->setText(value);
        } else if (auto *choice = static_cast<CommonSingleSelectDropdown<QString> *>(m_choices.value(it.key()))) {
            choice->setValue(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        }
    }
    if (m_fields.value(QStringLiteral("name"))->text() != view().supplierController())
        m_fields.value(QStringLiteral("name"))->setText(view().supplierController());
    if (m_isUpdate)
        m_fields.value(QStringLiteral("category"))->setText(f.category.join(QStringLiteral(", ")));
    else if (auto *category = static_cast<CommonMultiSelectCheckboxDropdown<QString> *>(m_categoryChoice))
        category->setSelectedItems(f.category);

    // The credit value: editable for a unit period, an empty read-only input for none.
    RegisterSupplierTextField *credit = m_fields.value(QStringLiteral("credit"));
    // "None" and "Custom" show nothing and lock the input. "Specific Date" shows the stored day
    // but stays locked, as the picker supplies it. Other periods can be typed into.
    const bool unitPeriod = f.selectedCreditPeriod != QLatin1String("None")
                            && f.selectedCreditPeriod != QLatin1String("Custom");
    const bool datePeriod = f.selectedCreditPeriod == QLatin1String("Specific Date");
    credit->lineEdit()->setReadOnly(!unitPeriod || datePeriod);
    // Only the display is emptied; the field keeps its value. With 30 entered, switching to "None"
    // shows a blank input, and switching back to a unit period shows 30 again.
    const QString shownCredit = unitPeriod ? f.creditController : QString();
    if (credit->text() != shownCredit)
        credit->setText(shownCredit);

    // Update mode shows the entity-level values only where they hold one.
    if (m_isUpdate) {
        // True as soon as one of the listed fields has text, so a row or heading disappears only
        // when all of its values are empty.
        auto holds = [&f](std::initializer_list<QString SupplierFormFields::*> members) {
            for (auto member : members)
                if (!(f.*member).isEmpty())
                    return true;
            return false;
        };
        m_rows.value(QStringLiteral("row2"))->setVisible(holds({&SupplierFormFields::unitNoController,
                                                                 &SupplierFormFields::streetController,
                                                                 &SupplierFormFields::localityController}));
        m_rows.value(QStringLiteral("row3"))->setVisible(holds({&SupplierFormFields::areaController,
                                                                 &SupplierFormFields::cityController,
                                                                 &SupplierFormFields::pincodeController}));
        // Tests the text of the inputs rather than the fields, so it relies on the loop above
        // having filled them first. Inputs hidden here are also skipped by the validation of a
        // save.
        for (const char *key : {"contact", "email", "cin", "pan", "dl20", "dl21", "bankAccName", "bankAccNumber",
                                "bankName", "bankBranch", "bankIFSC"})
            m_fields.value(QLatin1String(key))->setVisible(!m_fields.value(QLatin1String(key))->text().isEmpty());
        m_fields.value(QStringLiteral("category"))->setVisible(!f.category.isEmpty());
        for (const char *key : {"state", "supplierType", "entityType", "bankAccType"})
            m_choices.value(QLatin1String(key))->setVisible(!(f.*m_fieldOf.value(QLatin1String(key))).isEmpty());
        m_rows.value(QStringLiteral("rowA"))->setVisible(!f.category.isEmpty() || !f.selectedSupplierType.isEmpty()
                                                        || !f.selectedEntityType.isEmpty());
        m_bankHeading->setVisible(holds({&SupplierFormFields::bankAccountNameController,
                                         &SupplierFormFields::bankNumberController,
                                         &SupplierFormFields::bankNameController,
                                         &SupplierFormFields::bankBranchController,
                                         &SupplierFormFields::bankIFSCController,
                                         &SupplierFormFields::selectedBankAccType}));
    }
    m_advanced->setVisible(!model.showAdvancedDetails);
    m_advancedSection->setVisible(model.showAdvancedDetails);
    m_gstBusy->setVisible(!m_isUpdate && model.isCheckingGst);
    // Both are needed: the flag may be set while no name is known, and the name is dereferenced
    // below.
    const bool registeredElsewhere = model.gstRegisteredElsewhere && model.registeredEntityName;
    m_registeredTo->setVisible(registeredElsewhere);
    m_registeredTo->setText(registeredElsewhere ? QStringLiteral("Registered to ") + *model.registeredEntityName
                                                : QString());
    m_submit->setText(model.isSubmitting ? QStringLiteral("…") : model.submitButtonText);
    // Disabled during a save, and for a new supplier when the GSTIN is registered elsewhere and an
    // existing supplier was found. An update is never blocked by that second condition.
    m_submit->setEnabled(!model.isSubmitting
                         && !(!m_isUpdate && model.gstRegisteredElsewhere && model.existingSupplier));
    m_building = false;
}

void RegisterSupplierBody::handleSubmit()
{
    // The method is public and can be called without a click, so the button's state is checked
    // here too.
    if (!m_submit->isEnabled())
        return;
    // The form goes in as a guarded parameter, which lives in the coroutine's frame, and is tested
    // before use.
    fireAndForget(
        [](QPointer<RegisterSupplierBody> self) -> QCoro::Task<void> {
            if (!self)
                co_return;
            co_await self->registerSupplierFun();
        }(this),
        QStringLiteral("saving a supplier"));
}

QCoro::Task<bool> RegisterSupplierBody::registerSupplierFun()
{
    QPointer<RegisterSupplierBody> self = this;
    QPointer<SupplierEditController> ctrl = m_ctrl;
    // Allows one save at a time. The flag is set below before the first co_await, so a second call
    // made while the service is working returns false without sending anything.
    if (!ctrl || ctrl->model().isSubmitting)
        co_return false;
    bool valid = true;
    // isVisibleTo ignores whether the form itself is on screen, so inputs that are merely scrolled
    // away count, while those in a collapsed section do not. The GSTIN is checked in either case.
    // validate() stands before `&& valid` so that it runs for every such input and each can show
    // its message, instead of stopping at the first failure.
    for (RegisterSupplierTextField *input : std::as_const(m_fields))
        if (input->isVisibleTo(this) || input == m_fields.value(QStringLiteral("gst")))
            valid = !input->validate().has_value() && valid;
    if (!valid)
        co_return false;

    // What is needed after the service call is copied into locals first, because the form may be
    // destroyed while the coroutine waits.
    const bool isUpdate = m_isUpdate;
    const QString verb = isUpdate ? QStringLiteral("Updating") : QStringLiteral("Registering");
    const QString lowerVerb = isUpdate ? QStringLiteral("updating") : QStringLiteral("registering");
    QPointer<QWidget> popup = m_popup;
    ctrl->model().isSubmitting = true;
    // Runs buildView, which disables the button and shows the busy text before the request goes
    // out.
    ctrl->notifyListeners();

    // An update goes to the supplier this form was opened for, never to one a look-up named.
    const QString supplierID = m_supplierID;
    // The form hides a value typed before "None" was chosen but keeps it in the field. Clearing it
    // here keeps a forgotten 30 out of the record.
    if (fields().selectedCreditPeriod == QLatin1String("None"))
        fields().creditController.clear();
    // A snapshot of the shared fields: edits made while the request is under way do not alter what
    // is sent.
    const QJsonObject record = SupplierForm::supplierRecord(view(), supplierID, isUpdate);
    Logger::writeLog(kModuleTag + QLatin1Char(' ') + verb + QStringLiteral(" supplier data : ") + loggedIDs(record));
    Logger::writeLog(kModuleTag + QStringLiteral(" new registering supplier data sqlite : ")
                     + loggedIDs(SupplierForm::entityLevelPart(record, fields().category)));
    Logger::writeLog(kModuleTag + QStringLiteral(" new registering supplier store level data sqlite: ")
                     + compact(SupplierForm::storeLevelPart(record, SessionContext::currentStoreID)));
    Logger::writeLog(kModuleTag + QLatin1Char(' ') + verb + QStringLiteral(" supplier in mongo"));

    // Three outcomes follow from these variables: stored is true on success, refusal holds the
    // service's own error text, and with neither set the request failed and a general message is
    // shown.
    bool stored = false;
    std::optional<QString> refusal;
    QJsonObject reply;
    try {
        const QJsonValue answer = co_await registerSupplierService(record, popup);
        // An answer that is not an object becomes an empty one here. It then has no error text and
        // is caught by the isObject test below, whose exception lands in the same catch as a
        // failed request.
        reply = answer.toObject();
        Logger::writeLog(kModuleTag + QStringLiteral(" response ") + lowerVerb + QStringLiteral(" supplier: ")
                         + loggedIDs(reply));
        const QJsonValue error = reply.value(QLatin1String("error"));
        if (error.isString())
            refusal = error.toString();
        else if (!answer.isObject())
            throw std::runtime_error("the reply is not a supplier record");
        else
            stored = true;
    } catch (const std::exception &error) {
        Logger::writeLog(kModuleTag + QStringLiteral(" Error ") + lowerVerb + QStringLiteral(" supplier: ")
                         + QString::fromUtf8(error.what()));
    }
    // Without the controller there is no model to reset and nobody to notify, so only the outcome
    // is reported.
    if (!ctrl)
        co_return stored;
    if (!stored) {
        if (refusal)
            Logger::writeLog(kModuleTag + QStringLiteral(" Error ") + lowerVerb + QStringLiteral(" supplier: ") + *refusal);
        showWarningFlashBar(popup, refusal ? *refusal
                                           : QStringLiteral("Failed to ") + (isUpdate ? "update" : "register")
                                                 + QStringLiteral(" supplier. Please try again."));
        // Makes the button usable again for another try. The form's values are left in place, so
        // nothing has to be typed anew.
        ctrl->model().isSubmitting = false;
        ctrl->notifyListeners();
        co_return false;
    }
    // Only a new supplier is put into the invoice; an update leaves the current selection alone.
    if (!isUpdate)
        writeBack(reply);
    // The popup closes now: the message goes to the window under it.
    showSuccessFlashBar(popup ? popup->parentWidget() : nullptr, QStringLiteral("Supplier ") + (isUpdate ? "updated" : "registered")
                                   + QStringLiteral(" successfully"));
    ctrl->model().isSubmitting = false;
    ctrl->clearSupplierForm();
    // Copied before the signal: a slot that closes the popup may destroy this form, and the member
    // with it. If the form is already gone, neither the signal nor the callback fires.
    const std::function<void()> onRegistered = self ? m_onRegistered : std::function<void()>();
    if (self)
        Q_EMIT registered();
    if (onRegistered)
        onRegistered();
    co_return true;
}

void RegisterSupplierBody::writeBack(const QJsonObject &reply)
{
    // The supplier is stored: a failure here is logged and the save still counts, so a
    // retry cannot register it twice.
    try {
        // The conversion comes first, so if it throws, the invoice's selection, list and search
        // text all stay unchanged.
        const SupplierSearchModel choice = SupplierSearchModel::setSupplierSearchDataToModel(reply);
        PurchaseInvoiceData::selectedSupplier() = choice;
        PurchaseInvoiceData::availableSuppliersList().append(choice);
        PurchaseInvoiceData::supplierSearchText() = reply.value(QLatin1String("entityName")).toString();
    } catch (const std::exception &error) {
        Logger::writeLog(kModuleTag + QStringLiteral(" Error writing the new supplier into the invoice: ")
                         + QString::fromUtf8(error.what()));
    }
}
