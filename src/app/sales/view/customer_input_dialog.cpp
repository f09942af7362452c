/*
 * Registers a new customer or updates an existing one in a popup form that opens short, with
 * mobile number and name, or long, with all details. The fields are filled from the form shared
 * through CustomerInputModel::session() or from the search text, and the clerk edits copies.
 * Saving validates the shown fields, writes them to the shared form, sends the request and, once a
 * bare customer ID comes back, copies the customer into the sales tab and closes. The request is
 * awaited, so the dialog can be gone when the reply arrives; code after the wait goes through
 * guarded pointers and local copies.
 */
#include "sales/view/customer_input_dialog.h"

#include "core/logging/logger.h"
#include "core/utils/dialog_await.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_form_checks.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/enter_press.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/focus_helper.h"
#include "widgets/styles.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>

namespace {

using Field = CustomerInputDialog::Field;

constexpr QRgb kFocusedBorder = 0xFF34A0A4;
constexpr QRgb kErrorBorder = 0xFFEB6383;
constexpr QRgb kReadOnlyFill = 0xFFF5F5F5;
constexpr double kMaxWidth = 600;
// Applied to the opener's width before the upper limit: 700 gives 560, while 1000 would give 800
// and is held at 600.
constexpr double kWidthFactor = 0.8;

const QString kSalesTag = QStringLiteral("SALES      | ");

// The hints do more than suggest a keyboard: ImhMultiLine also makes CustomerFormField build a
// multi-line editor instead of a single-line one.
struct FieldTraits {
    const char *label;
    Qt::InputMethodHints hints;
};

// In the order of Field. Keyboards are hints only, as the checks decide.
const FieldTraits kFieldTraits[CustomerInputDialog::kFieldCount] = {
    {"Patient Mobile No.*", Qt::ImhDialableCharactersOnly},
    {"Patient Name*", Qt::ImhNone},
    {"ABHA No.", Qt::ImhNone},
    {"Patient WhatsApp No.", Qt::ImhDialableCharactersOnly},
    {"Patient Age", Qt::ImhDigitsOnly},
    {"Patient DOB (dd-mm-yyyy)", Qt::ImhNone},
    {"Address", Qt::ImhMultiLine},
    {"City", Qt::ImhNone},
    {"Pincode", Qt::ImhDigitsOnly},
};

// Separates the fields that appear only after "Add More Details" from the two that both forms
// show. isFieldShown() builds on it, so a new field counts as long-form unless it is excluded
// here.
bool isLongFormField(Field field)
{
    return field != Field::MobileNo && field != Field::PatientName;
}

QString checkOf(Field field, const QString &text)
{
    switch (field) {
    case Field::MobileNo: return CustomerFormChecks::mobileNumber(text);
    case Field::PatientName: return CustomerFormChecks::patientName(text);
    case Field::AbhaNumber: return CustomerFormChecks::abhaNumber(text);
    case Field::WhatsappNo: return CustomerFormChecks::whatsappNumber(text);
    case Field::PatientAge: return CustomerFormChecks::age(text);
    case Field::Dob: return CustomerFormChecks::dateOfBirth(text);
    case Field::Pincode: return CustomerFormChecks::pincode(text);
    // Free text: any content passes, also none.
    case Field::Address:
    case Field::City: return {};
    }
    return {};
}

// The shared form's field of the same meaning.
QString &sharedText(Field field)
{
    // Returns a reference into the shared form, so initializeControllers() reads through it and
    // saveCustomer() assigns through it. A new Field needs a case here, or it would end up sharing
    // the city's text.
    switch (field) {
    case Field::MobileNo: return CustomerInputModel::session().mobileNo;
    case Field::PatientName: return CustomerInputModel::session().patientName;
    case Field::AbhaNumber: return CustomerInputModel::session().abhaNumber;
    case Field::WhatsappNo: return CustomerInputModel::session().whatsappNo;
    case Field::PatientAge: return CustomerInputModel::session().patientAge;
    case Field::Dob: return CustomerInputModel::session().dob;
    case Field::Address: return CustomerInputModel::session().address;
    case Field::City: return CustomerInputModel::session().city;
    case Field::Pincode: return CustomerInputModel::session().pincode;
    }
    return CustomerInputModel::session().city;
}

CommonPopupDialog::Params paramsFor(double width, bool isUpdate)
{
    CommonPopupDialog::Params params;
    params.title = isUpdate ? QStringLiteral("Update Customer") : QStringLiteral("Register Customer");
    // The content starts out empty; the constructor builds the form into body() afterwards.
    params.contentBuilder = [] { return new QWidget; };
    // Closing rejects the dialog without going through saveCustomer(), so edits not yet saved
    // never reach the shared form.
    params.onClose = [](CommonPopupDialog &popup) { popup.reject(); };
    // 80% of the opener's width, at most 600, never wider than the window it covers.
    params.maxWidth = qMin(kMaxWidth, kWidthFactor * width);
    params.widthFactor = 1.0;
    params.headerColor = QColor(AppColors::teal);
    return params;
}

// Puts two widgets side by side at equal width. Both are aligned to the top, so an error message
// that makes one field taller does not push its neighbour out of line.
QHBoxLayout *pairRow(QWidget *left, QWidget *right)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(left, 1, Qt::AlignTop);
    row->addWidget(right, 1, Qt::AlignTop);
    return row;
}

} // namespace

// One text field of the form: an outlined box with its floating label, the
// message of a failed check under it.
class CustomerFormField : public QWidget {
public:
    CustomerFormField(const QString &label, Qt::InputMethodHints hints, QWidget *parent)
        : QWidget(parent), m_label(label)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        m_box = new QFrame(this);
        m_box->setObjectName(QStringLiteral("customerFieldBox"));
        auto *inside = new QVBoxLayout(m_box);
        inside->setContentsMargins(10, 4, 10, 4);
        inside->setSpacing(0);
        m_caption = new QLabel(label, m_box);
        m_caption->setTextFormat(Qt::PlainText);
        inside->addWidget(m_caption);
        const QString bare = QStringLiteral("border: none; background: transparent; color: black; padding: 0px;"
                                            " font-size: 15px;");
        // Exactly one of m_line and m_multi is created, and the other stays null. The accessors
        // below choose by m_line and use m_multi without a check, so one of them must exist.
        if (hints.testFlag(Qt::ImhMultiLine)) {
            m_multi = new QPlainTextEdit(m_box);
            // Without this, Tab would type a tab character into the address and keyboard users
            // could not move on to the city.
            m_multi->setTabChangesFocus(true);
            m_multi->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(bare));
            m_multi->document()->setDocumentMargin(0);
            const QFontMetrics metrics(m_multi->font());
            // Room for two lines of text; longer addresses scroll inside the box.
            m_multi->setFixedHeight(metrics.lineSpacing() * 2 + 8);
        } else {
            m_line = new QLineEdit(m_box);
            m_line->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(bare));
        }
        QWidget *input = editor();
        input->setObjectName(label);
        input->setInputMethodHints(hints);
        input->setAccessibleName(label);
        // The box is drawn around the editor and never has the focus itself, so focus changes are
        // observed on the editor to update the border.
        input->installEventFilter(this);
        inside->addWidget(input);
        // The policy has to be set before the proxy. Qt passes a later policy change on to the
        // focus proxy, which would leave the editor reachable by click but not by Tab.
        m_box->setFocusPolicy(Qt::ClickFocus);
        // A click on the frame around the text puts the cursor into the editor.
        m_box->setFocusProxy(input);
        column->addWidget(m_box);
        m_error = new QLabel(this);
        m_error->setTextFormat(Qt::PlainText);
        m_error->setWordWrap(true);
        TextStyle{QColor(kErrorBorder), 12, 400}.applyTo(m_error);
        m_error->hide();
        column->addWidget(m_error);
        // Gives the box its first style, as nothing is drawn around the editor before this call.
        updateLook();
    }

    QWidget *editor() const { return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi); }
    QString text() const { return m_line ? m_line->text() : m_multi->toPlainText(); }
    void setText(const QString &text)
    {
        if (m_line)
            m_line->setText(text);
        else
            m_multi->setPlainText(text);
    }
    bool isReadOnly() const { return m_line ? m_line->isReadOnly() : m_multi->isReadOnly(); }
    QString label() const { return m_label; }
    void setReadOnly(bool readOnly)
    {
        if (m_line)
            m_line->setReadOnly(readOnly);
        else
            m_multi->setReadOnly(readOnly);
        // The fill colour depends on the read-only state, so the style is rebuilt after the
        // change.
        updateLook();
    }
    // An empty message clears the error, hides its label and brings back the normal border, so
    // validateForm() can call this for each field whatever the result.
    void setError(const QString &message)
    {
        m_error->setText(message);
        m_error->setVisible(!message.isEmpty());
        updateLook();
    }
    QString errorText() const { return m_error->text(); }

protected:
    // Only records the focus and redraws; the event still goes on to the editor.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            m_focused = event->type() == QEvent::FocusIn;
            updateLook();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void updateLook()
    {
        // The message text decides, not the label's visibility, because a child label counts as
        // invisible while the dialog itself is not shown.
        const bool broken = !m_error->text().isEmpty();
        // An error outranks the focus for the colour, while the focus still sets the width: a
        // failed field being edited has the error colour at 2 pixels.
        const QColor edge = broken ? QColor(kErrorBorder) : m_focused ? QColor(kFocusedBorder)
                                                                     : QColor(AppColors::grey);
        const QColor fill = isReadOnly() ? QColor(kReadOnlyFill) : QColor(Qt::white);
        // The rule names the box because QLabel and QPlainTextEdit are QFrames too; a plain QFrame
        // selector would draw borders around the caption and the address editor as well.
        m_box->setStyleSheet(QStringLiteral("QFrame#customerFieldBox { border: %1px solid %2; border-radius: 4px;"
                                            " background: %3; }")
                                 .arg(m_focused ? 2 : 1)
                                 .arg(Styles::cssColor(edge), Styles::cssColor(fill)));
        m_caption->setStyleSheet(TextStyle{broken || m_focused ? edge : QColor(AppColors::grey), 12, 400}.css());
    }

    QString m_label;
    QFrame *m_box = nullptr;
    QLabel *m_caption = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QLabel *m_error = nullptr;
    bool m_focused = false;
};

const QString CustomerInputDialog::kCouldNotSave = QStringLiteral("Customer could not be saved. Please try again.");

// Builds both forms at once, the short row and the long section, and later only switches their
// visibility. The fields come first since the layouts and the tab order refer to them, and the
// values are filled in last, once every widget exists.
CustomerInputDialog::CustomerInputDialog(double width, std::shared_ptr<SalesTabModel> tabModel, bool isUpdate,
                                         std::optional<QString> searchText, QWidget *context)
    : CommonPopupDialog(context, paramsFor(width, isUpdate)),
      m_tab(std::move(tabModel)),
      m_isUpdate(isUpdate),
      m_searchText(std::move(searchText)),
      m_selectedGender(CustomerInputModel::genderList.value(0)),
      m_selectedProfession(CustomerInputModel::professionList.value(0))
{
    setObjectName(QStringLiteral("customerInputDialog"));
    setVeilColor(QColor(0, 0, 0, 138));
    // A stray click beside the form must not throw away what was typed.
    setDismissOnOutsideClick(false);
    QWidget *form = body();
    // The fields are appended in the order of the table, which has to stay the order of Field,
    // because the loops elsewhere turn an index straight into a Field.
    for (const FieldTraits &traits : kFieldTraits)
        m_fields.append(new CustomerFormField(QString::fromUtf8(traits.label), traits.hints, form));
    // On an update the mobile number is shown but cannot be changed.
    field(Field::MobileNo)->setReadOnly(m_isUpdate);

    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(12);
    column->addLayout(pairRow(field(Field::MobileNo), field(Field::PatientName)));

    const QColor teal(AppColors::teal);
    // Shared by both save buttons. It hands them the task of saveCustomer(), so short and long
    // form go through the same checks and the same request.
    auto saveAction = [this] { return saveCustomer(); };

    m_shortRow = new QWidget(form);
    auto *shortRow = new QHBoxLayout(m_shortRow);
    shortRow->setContentsMargins(0, 0, 0, 0);
    m_moreDetails = new QToolButton(m_shortRow);
    m_moreDetails->setObjectName(QStringLiteral("customerMoreDetails"));
    m_moreDetails->setText(QStringLiteral("Add More Details"));
    m_moreDetails->setIcon(AppIcons::icon(AppIcons::Kind::ChevronDown, teal));
    m_moreDetails->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_moreDetails->setAutoRaise(true);
    m_moreDetails->setFocusPolicy(Qt::StrongFocus);
    m_moreDetails->setCursor(Qt::PointingHandCursor);
    m_moreDetails->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 15px; font-weight: 700;"
                                                " border: none; background: transparent; }"
                                                " QToolButton:focus { background: %2; }")
                                     .arg(Styles::cssColor(teal), Styles::cssColor(QColor(AppColors::focus))));
    connect(m_moreDetails, &QToolButton::clicked, this, &CustomerInputDialog::showMoreDetails);
    // Lets eventFilter() turn a plain Enter on this button into a click.
    m_moreDetails->installEventFilter(this);
    m_shortSave = new HighlightedButton(teal, saveAction, QStringLiteral("Save"), false, m_shortRow);
    m_shortSave->setObjectName(QStringLiteral("customerSave"));
    m_shortSave->setMinimumWidth(120);
    shortRow->addWidget(m_moreDetails);
    shortRow->addStretch(1);
    shortRow->addWidget(m_shortSave);
    column->addWidget(m_shortRow);

    m_longSection = new QWidget(form);
    auto *longColumn = new QVBoxLayout(m_longSection);
    longColumn->setContentsMargins(0, 0, 0, 0);
    longColumn->setSpacing(12);
    longColumn->addLayout(pairRow(field(Field::AbhaNumber), field(Field::WhatsappNo)));
    longColumn->addLayout(pairRow(field(Field::PatientAge), field(Field::Dob)));
    longColumn->addWidget(field(Field::Address));
    longColumn->addLayout(pairRow(field(Field::City), field(Field::Pincode)));

    // The dropdown callbacks hold a guarded pointer instead of this, so a call that arrives after
    // the dialog is gone does nothing.
    QPointer<CustomerInputDialog> self(this);
    auto dropdownOptions = [](const QString &label) {
        SingleSelectOptions options;
        options.labelText = label;
        options.isBoxed = true;
        options.isUnderlined = false;
        options.borderColor = QColor(AppColors::grey);
        options.focusedBorderColor = QColor(kFocusedBorder);
        options.height = 44;
        return options;
    };
    auto textLabel = [](const QString &entry) { return entry; };
    m_gender = new CommonSingleSelectDropdown<QString>(
        CustomerInputModel::genderList, m_selectedGender, textLabel,
        [self](const std::optional<QString> &value) {
            // A cleared choice is kept as an empty text.
            if (self)
                self->setSelectedGender(value.value_or(QString()));
        },
        dropdownOptions(QStringLiteral("Gender")), m_longSection);
    m_gender->setObjectName(QStringLiteral("customerGender"));
    m_profession = new CommonSingleSelectDropdown<QString>(
        CustomerInputModel::professionList, m_selectedProfession, textLabel,
        [self](const std::optional<QString> &value) {
            if (self)
                self->setSelectedProfession(value.value_or(QString()));
        },
        dropdownOptions(QStringLiteral("Profession")), m_longSection);
    m_profession->setObjectName(QStringLiteral("customerProfession"));
    longColumn->addLayout(pairRow(m_gender, m_profession));

    m_premium = new QCheckBox(QStringLiteral("Premium Customer"), m_longSection);
    m_premium->setObjectName(QStringLiteral("customerPremium"));
    // Mirrors the box into the member that saveCustomer() reads. The shared form calls the same
    // value neighbourhood.
    connect(m_premium, &QCheckBox::toggled, this, [this](bool checked) { m_isPremiumCustomer = checked; });
    longColumn->addWidget(m_premium);

    m_longSave = new HighlightedButton(
        teal, saveAction, m_isUpdate ? QStringLiteral("Update Customer") : QStringLiteral("Save Customer"), false,
        m_longSection);
    m_longSave->setObjectName(QStringLiteral("customerSaveLong"));
    longColumn->addWidget(m_longSave);
    column->addWidget(m_longSection);
    column->addStretch(1);

    // Tab follows the form as it reads; hidden widgets drop out on their own.
    QWidget *previous = nullptr;
    // Links each widget to the one before it, since setTabOrder() works on pairs. The calls below
    // therefore have to stay in reading order, with the short row between the name and the long
    // section.
    auto chain = [&previous](QWidget *next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    chain(editor(Field::MobileNo));
    chain(editor(Field::PatientName));
    chain(m_moreDetails);
    chain(m_shortSave);
    for (Field f : {Field::AbhaNumber, Field::WhatsappNo, Field::PatientAge, Field::Dob, Field::Address, Field::City,
                    Field::Pincode})
        chain(editor(f));
    chain(m_gender->comboBox());
    chain(m_profession->comboBox());
    chain(m_premium);
    chain(m_longSave);

    // Needs the fields, dropdowns and check box above, and has to run before the visibility is set
    // because it may decide to open the long form.
    initializeControllers();
    m_shortRow->setVisible(!m_showMoreDetails);
    m_longSection->setVisible(m_showMoreDetails);
    setWindowTitle(title());
    layoutCard();
}

CustomerInputDialog::~CustomerInputDialog() = default;

// Chooses between two starting states: a copy of the shared form, or a blank form that holds at
// most the search text.
void CustomerInputDialog::initializeControllers()
{
    // A registration also starts from the shared form when that already has both a mobile number
    // and a name; one of the two is not enough. In that case the search text is not put into any
    // field.
    const bool copyOfSharedForm =
        m_isUpdate || (!CustomerInputModel::session().mobileNo.isEmpty() && !CustomerInputModel::session().patientName.isEmpty());
    if (copyOfSharedForm) {
        // Copies: the shared form changes only when the clerk saves.
        for (int i = 0; i < kFieldCount; ++i) {
            const Field f = static_cast<Field>(i);
            field(f)->setText(sharedText(f));
        }
        setSelectedGender(CustomerInputModel::session().gender);
        setSelectedProfession(CustomerInputModel::session().profession);
        m_premium->setChecked(CustomerInputModel::session().neighbourhood);
        // Opens the long form at once, so that copied details such as address or pincode are
        // visible and take part in the checks.
        m_showMoreDetails = true;
        return;
    }
    const QString typed = m_searchText.value_or(QString());
    // Digits alone are taken as a mobile number and anything else as a name: 98765 goes to the
    // mobile field, 98 765 with its blank goes to the name.
    if (!typed.isEmpty())
        field(CustomerFormChecks::isDigitsOnly(typed) ? Field::MobileNo : Field::PatientName)->setText(typed);
    // The first entry of each list is the default; value(0) gives an empty text if a list is
    // empty.
    setSelectedGender(CustomerInputModel::genderList.value(0));
    setSelectedProfession(CustomerInputModel::professionList.value(0));
    m_premium->setChecked(false);
}

QCoro::Task<void> CustomerInputDialog::show(QWidget *context, double width, std::shared_ptr<SalesTabModel> tabModel,
                                            bool isUpdate, std::optional<QString> searchText)
{
    auto *dialog = new CustomerInputDialog(width, std::move(tabModel), isUpdate, std::move(searchText), context);
    // The dialog may be destroyed while the wait is on, for example together with its parent, so
    // it is deleted here only if it still exists. deleteLater() leaves events still being handled
    // time to finish.
    QPointer<CustomerInputDialog> guard(dialog);
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}

void CustomerInputDialog::showEvent(QShowEvent *event)
{
    CommonPopupDialog::showEvent(event);
    // A typed name went into the name field: the mobile number is still to fill.
    const QString typed = m_searchText.value_or(QString());
    // The same digits test as in initializeControllers(), so the focus lands on the field that the
    // search text did not fill. With 98765 typed, or nothing at all, it starts on the name.
    const bool nameTyped = !typed.isEmpty() && !CustomerFormChecks::isDigitsOnly(typed);
    FocusHelper::requestFocusSafely(editor(nameTyped ? Field::MobileNo : Field::PatientName));
}

bool CustomerInputDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the key press once it has been used as a click; everything else goes
    // on to the base class.
    if (watched == m_moreDetails && event->type() == QEvent::KeyPress
        && clickOnPlainEnter(m_moreDetails, static_cast<QKeyEvent *>(event)))
        return true;
    return CommonPopupDialog::eventFilter(watched, event);
}

// Switches to the long form, and there is no way back to the short one while the dialog lives.
// From here on saveButton() returns the long form's button and validateForm() covers all fields.
void CustomerInputDialog::showMoreDetails()
{
    if (m_showMoreDetails)
        return;
    m_showMoreDetails = true;
    m_shortRow->hide();
    m_longSection->show();
    // The long section needs more room, so the card is laid out again after the switch and before
    // the focus moves.
    layoutCard();
    // The clicked button is now hidden, so the focus moves to the first of the new fields.
    FocusHelper::requestFocusSafely(editor(Field::AbhaNumber));
}

QWidget *CustomerInputDialog::editor(Field f) const
{
    return field(f)->editor();
}

QString CustomerInputDialog::text(Field f) const
{
    return field(f)->text();
}

bool CustomerInputDialog::isReadOnly(Field f) const
{
    return field(f)->isReadOnly();
}

QString CustomerInputDialog::label(Field f) const
{
    return field(f)->label();
}

QString CustomerInputDialog::errorText(Field f) const
{
    return field(f)->errorText();
}

// Answers from the form's state rather than from widget visibility, so the result is also right
// before the dialog is on screen.
bool CustomerInputDialog::isFieldShown(Field f) const
{
    return !isLongFormField(f) || m_showMoreDetails;
}

// Called from two sides: the dropdown reports a choice, and initializeControllers() sets one. The
// member is stored first, and the dropdown is written only if it shows something else, so a
// reported choice is not set a second time.
void CustomerInputDialog::setSelectedGender(const QString &gender)
{
    m_selectedGender = gender;
    if (m_gender && m_gender->value() != gender)
        m_gender->setValue(gender);
}

// Works like setSelectedGender(), with the same comparison before the dropdown is written.
void CustomerInputDialog::setSelectedProfession(const QString &profession)
{
    m_selectedProfession = profession;
    if (m_profession && m_profession->value() != profession)
        m_profession->setValue(profession);
}

HighlightedButton *CustomerInputDialog::saveButton() const
{
    return m_showMoreDetails ? m_longSave : m_shortSave;
}

SingleSelectDropdownBase *CustomerInputDialog::genderDropdown() const
{
    return m_gender;
}

SingleSelectDropdownBase *CustomerInputDialog::professionDropdown() const
{
    return m_profession;
}

bool CustomerInputDialog::validateForm()
{
    bool valid = true;
    // Runs through all fields without stopping at the first failure, so the clerk sees every
    // message at once. A field that is not shown gets an empty message and cannot block the save.
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = static_cast<Field>(i);
        const QString message = isFieldShown(f) ? checkOf(f, text(f)) : QString();
        field(f)->setError(message);
        valid = valid && message.isEmpty();
    }
    // Messages that appear or vanish change the height of the form.
    layoutCard();
    return valid;
}

// Sets both buttons, because the clerk can open the long form while a save from the short one is
// still running. The flag is what makes saveCustomer() refuse a second run.
void CustomerInputDialog::setSaving(bool saving)
{
    m_isSaving = saving;
    m_shortSave->setLoading(saving);
    m_longSave->setLoading(saving);
}

// Runs in three stages: check and copy to the shared form, await the request, then report.
// Everything after the wait must assume that the dialog may be closed or deleted.
QCoro::Task<void> CustomerInputDialog::saveCustomer()
{
    // The flag is tested first, so a second press during a request neither sends again nor touches
    // the messages on screen.
    if (m_isSaving || !validateForm())
        co_return;
    setSaving(true);
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = static_cast<Field>(i);
        // Trimmed only here, after the checks have seen the text as typed. The request call below
        // takes none of the values as arguments, and the tab's customer is later built from this
        // shared form, so the copy has to come first.
        sharedText(f) = text(f).trimmed();
    }
    CustomerInputModel::session().gender = m_selectedGender;
    CustomerInputModel::session().profession = m_selectedProfession;
    CustomerInputModel::session().neighbourhood = m_isPremiumCustomer;

    // Held by this frame: the dialog may be closed and deleted while the request runs.
    QPointer<CustomerInputDialog> self(this);
    // Copied before the wait because members may not be read once the dialog is gone. The shared
    // pointer also keeps the tab alive until the reply has been handled.
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    const bool isUpdate = m_isUpdate;
    const QPointer<QWidget> opener(context());
    // Stays empty unless something fails; the message is shown after the try block, in one place
    // for every cause. Without a reply it stays empty too: the tab is left alone and the dialog
    // remains open.
    QString failure;
    try {
        const std::optional<QString> reply = co_await MainSalesControllers::editOrAddCustomer(isUpdate, this);
        // Only a bare ID counts as success. A reply such as {"message":"x"} is logged and refused,
        // while 10452 with blanks around it passes and is trimmed below.
        if (reply && !CustomerFormChecks::isBareCustomerID(*reply)) {
            Logger::writeLog(kSalesTag + QStringLiteral(" customer save answered without an ID: ")
                             + reply->left(200));
            failure = kCouldNotSave;
        } else if (reply) {
            const QString userID = reply->trimmed();
            Logger::writeLog(kSalesTag + QStringLiteral(" customer added/updated successfully: ") + userID);
            // Does not depend on the dialog: if it was closed during the request, the saved
            // customer still goes into the tab.
            if (tab) {
                // Read before selectedCustomer is replaced, as the form itself has no field for
                // the balance.
                const qint64 balance = tab->selectedCustomer.advanceBalance;
                SalesCustomerSearchData customer = CustomerInputModel::session().getCustomerDataFromInputModel(balance);
                // The ID comes from the reply, not from the form, and has to be in place before
                // the customer is copied into the tab.
                customer.userID = userID;
                tab->selectedCustomer = customer;
                // The tab keeps these texts apart from selectedCustomer, so they are updated
                // together with it. The name in invoice is replaced by the customer's name as
                // well.
                tab->mobileNumberController = customer.phoneNo;
                tab->customerNameController = customer.name;
                tab->abhaNumberController = customer.abhaNumber;
                tab->addressController = customer.address;
                tab->nameInInvoiceController = customer.name;
            }
            // A dialog closed in the meantime shows no success message and is not accepted again.
            if (self && self->isVisible()) {
                // Shown over the opener because the dialog closes right after; the dialog itself
                // serves only if the opener no longer exists.
                showSuccessFlashBar(opener ? opener.data() : self.data(),
                                    isUpdate ? QStringLiteral("Customer updated successfully!")
                                             : QStringLiteral("Customer registered successfully!"));
                self->accept();
            }
        }
    } catch (const std::exception &error) {
        // Exceptions end here and not in the caller, so the code below still runs and can release
        // the saving state; otherwise the flag would stay set and block every further attempt.
        failure = QStringLiteral("Error saving customer: ") + QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Error saving customer: unknown error");
    }
    // Also the way out after success, since accept() has hidden the dialog by now. The pointer is
    // tested first because the dialog may be deleted.
    if (!self || !self->isVisible())
        co_return;
    // Shown over the dialog, which stays open with what was typed.
    if (!failure.isEmpty())
        showWarningFlashBar(self, failure);
    // Reached with the dialog still open, after a failure or without a reply, so the clerk can
    // correct the form and save again.
    self->setSaving(false);
}
