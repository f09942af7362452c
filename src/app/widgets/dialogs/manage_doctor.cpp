/*
 * Runs the form that registers or edits a doctor, from typed text to a saved record. The
 * constructor fills the popup's empty body with one input per Field and shows either a short form
 * or the long one; showMoreDetails moves from the first to the second. Saving validates the shown
 * fields, copies the inputs into a Doctor, awaits the registered save service, and then reports
 * the result. The service is shared by all dialogs and has to be registered beforehand, or every
 * save fails with "no reply". After each suspension the dialog may be gone, so save() works from
 * local copies and a guarded pointer.
 */
#include "widgets/dialogs/manage_doctor.h"

#include "core/logging/logger.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/focus_helper.h"
#include "widgets/styles.h"

#include <QCoroTimer>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <exception>
#include <stdexcept>

// One input of the doctor form: an outlined box with its label inside, the
// message of a broken rule under it.
class DoctorFormField : public QWidget {
public:
    // Creates exactly one of m_line and m_multi. editor(), text() and setText() choose by testing
    // m_line and use m_multi without a check when it is null.
    DoctorFormField(const QString &label, Qt::InputMethodHints hints, bool twoLines, QWidget *parent)
        : QWidget(parent), m_label(label)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        m_box = new QFrame(this);
        m_box->setObjectName(QStringLiteral("doctorFieldBox"));
        auto *inside = new QVBoxLayout(m_box);
        inside->setContentsMargins(10, 4, 10, 4);
        inside->setSpacing(0);
        m_caption = new QLabel(label, m_box);
        m_caption->setTextFormat(Qt::PlainText);
        inside->addWidget(m_caption);
        const QString bare = QStringLiteral("border: none; background: transparent; color: black; padding: 0px;"
                                            " font-size: 15px;");
        if (twoLines) {
            m_multi = new QPlainTextEdit(m_box);
            // Tab moves to the next input; by default a QPlainTextEdit would insert a tab
            // character and trap keyboard users.
            m_multi->setTabChangesFocus(true);
            m_multi->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(bare));
            m_multi->setInputMethodHints(hints);
            m_multi->document()->setDocumentMargin(0);
            const QFontMetrics fm(m_multi->font());
            // Room for two lines plus 8 pixels: a line spacing of 18 gives a fixed height of 44.
            // Longer text scrolls inside the box.
            m_multi->setFixedHeight(fm.lineSpacing() * 2 + 8);
            inside->addWidget(m_multi);
        } else {
            m_line = new QLineEdit(m_box);
            m_line->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(bare));
            m_line->setInputMethodHints(hints);
            inside->addWidget(m_line);
        }
        // Has to follow the branch above, as editor() is null until one of the inputs exists.
        editor()->installEventFilter(this);
        editor()->setAccessibleName(label);
        // A click on the caption or the padding lands on the box, and the proxy passes that focus
        // on to the input.
        m_box->setFocusPolicy(Qt::ClickFocus);
        m_box->setFocusProxy(editor());
        column->addWidget(m_box);
        m_error = new QLabel(this);
        m_error->setTextFormat(Qt::PlainText);
        m_error->setWordWrap(true);
        TextStyle{QColor(AppColors::darkRed), 12, 400}.applyTo(m_error);
        m_error->hide();
        column->addWidget(m_error);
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
    QString label() const { return m_label; }
    // Passing nothing clears the text, hides the message and restores the normal outline. What
    // marks the field as broken is that a message is present, not that it has text.
    void setError(const std::optional<QString> &message)
    {
        m_error->setText(message.value_or(QString()));
        m_error->setVisible(message.has_value());
        m_broken = message.has_value();
        updateLook();
    }
    QString errorText() const { return m_broken ? m_error->text() : QString(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            // The input holds the focus, not this widget, so its focus changes are tracked here to
            // redraw the outline. The event is then passed on and still reaches the input.
            m_focused = event->type() == QEvent::FocusIn;
            updateLook();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void updateLook()
    {
        // A broken rule outranks focus for the colour, while the width depends on focus alone: a
        // broken field being typed in has a red 2px edge, and turns to a red 1px edge when left.
        const QColor edge = m_broken ? QColor(AppColors::red) : m_focused ? QColor(AppColors::teal)
                                                                          : QColor(AppColors::grey);
        m_box->setStyleSheet(QStringLiteral("QFrame#doctorFieldBox { border: %1px solid %2; border-radius: 4px;"
                                            " background: white; }")
                                 .arg(m_focused ? 2 : 1)
                                 .arg(Styles::cssColor(edge)));
        m_caption->setStyleSheet(
            TextStyle{m_broken || m_focused ? edge : QColor(AppColors::grey), 12, 400}.css());
    }

    QString m_label;
    QFrame *m_box = nullptr;
    QLabel *m_caption = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QLabel *m_error = nullptr;
    bool m_broken = false;
    bool m_focused = false;
};

namespace {

using Field = ManageDoctor::Field;

// Built on first use and empty until setSaveService assigns it. The reference lets the setter
// replace the one stored copy, while saveService() hands out copies.
ManageDoctor::SaveService &registeredSaveService()
{
    static ManageDoctor::SaveService service;
    return service;
}

struct FieldTraits {
    const char *label;
    Qt::InputMethodHints hints;
    bool twoLines;
};

// In the order of Field. Keyboards are hints only: no input is filtered.
const FieldTraits kFieldTraits[ManageDoctor::kFieldCount] = {
    {"Reg. No.", Qt::ImhNone, false},
    {"First Name*", Qt::ImhNone, false},
    {"Last Name*", Qt::ImhNone, false},
    {"Contact No.", Qt::ImhDialableCharactersOnly, false},
    {"Email", Qt::ImhEmailCharactersOnly, false},
    {"Address", Qt::ImhNone, true},
    {"City", Qt::ImhNone, false},
    {"Pin code", Qt::ImhFormattedNumbersOnly, false},
    {"Specialty", Qt::ImhNone, false},
    {"Qualification", Qt::ImhNone, false},
    {"Commission%", Qt::ImhFormattedNumbersOnly, false},
};

// The three fields named here sit in both forms; the others appear only in the long section. A new
// Field counts as long-form unless it is added here.
bool isLongFormField(Field field)
{
    return field != Field::RegistrationNumber && field != Field::FirstName && field != Field::LastName;
}

// Accepts "12", "12.", ".5" and "1e1", with spaces around them; refuses an empty string, a lone
// "." and "5%".
bool isDecimal(const QString &text)
{
    static const QRegularExpression decimal(
        QStringLiteral("^\\s*[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?\\s*$"));
    return decimal.match(text).hasMatch();
}

// The message of a broken rule for a field's current text.
std::optional<QString> ruleFor(Field field, const QString &text, const QString &firstName, const QString &lastName)
{
    switch (field) {
    // Both names share one rule, so both inputs are marked together. A space in one and nothing in
    // the other fails; a single real name is enough for both to pass.
    case Field::FirstName:
    case Field::LastName:
        if (firstName.trimmed().isEmpty() && lastName.trimmed().isEmpty())
            return QStringLiteral("Either first or last name is required");
        return std::nullopt;
    case Field::ContactNumber:
        // The number is optional: empty passes, nine characters fail, ten pass.
        if (!text.isEmpty() && text.size() < 10)
            return QStringLiteral("Enter valid contact number");
        return std::nullopt;
    case Field::Email:
        if (!text.isEmpty() && !text.contains(QLatin1Char('@')))
            return QStringLiteral("Enter valid email");
        return std::nullopt;
    case Field::PinCode:
        if (!text.isEmpty() && text.size() != 6)
            return QStringLiteral("Enter valid pin code");
        return std::nullopt;
    case Field::Commission:
        if (!text.isEmpty() && (!isDecimal(text) || text.trimmed().toDouble() < 0 || text.trimmed().toDouble() > 100))
            return QStringLiteral("Enter valid commission (0-100)");
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Maps a record to its inputs and must agree with doctorFromInputs(), which goes the other way; a
// mismatch would move a value to another field on editing and saving.
QString textOf(const Doctor &doctor, Field field)
{
    switch (field) {
    case Field::RegistrationNumber: return doctor.registrationNumber;
    case Field::FirstName: return doctor.firstName;
    case Field::LastName: return doctor.lastName;
    case Field::ContactNumber: return doctor.doctorPhoneNumber;
    case Field::Email: return doctor.doctorEmail;
    case Field::Address: return doctor.address;
    case Field::City: return doctor.city;
    case Field::PinCode: return doctor.pincode;
    case Field::Specialty: return doctor.specialty;
    case Field::Qualification: return doctor.qualification;
    case Field::Commission: return doctor.commission;
    }
    return {};
}

// A free function because its result feeds the base class constructor, which runs before any
// member of ManageDoctor is set.
CommonPopupDialog::Params paramsFor(bool editing)
{
    CommonPopupDialog::Params params;
    params.title = editing ? QStringLiteral("Edit Doctor") : QStringLiteral("Register Doctor");
    // The base only gets an empty widget here; the constructor body fetches it through body() and
    // fills it.
    params.contentBuilder = [] { return new QWidget; };
    params.onClose = [](CommonPopupDialog &popup) { popup.reject(); };
    params.maxWidth = 600;
    params.widthFactor = 0.8;
    params.backgroundColor = QColor(AppColors::pageGreen);
    return params;
}

// Two inputs side by side.
QHBoxLayout *pairRow(QWidget *left, QWidget *right)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(left, 1, Qt::AlignTop);
    row->addWidget(right, 1, Qt::AlignTop);
    return row;
}

} // namespace

void ManageDoctor::setSaveService(SaveService service)
{
    registeredSaveService() = std::move(service);
}

ManageDoctor::SaveService ManageDoctor::saveService()
{
    return registeredSaveService();
}

// A given doctor selects editing, opens the long form and supplies every input's text. The initial
// names are used only when there is no doctor.
ManageDoctor::ManageDoctor(std::optional<Doctor> doctor, const QString &initialFirstName,
                           const QString &initialLastName, OnSaved onSaved, QWidget *context)
    : CommonPopupDialog(context, paramsFor(doctor.has_value())),
      m_editing(doctor.has_value()),
      m_longForm(doctor.has_value()),
      m_onSaved(std::move(onSaved))
{
    setVeilColor(QColor(0, 0, 0, 138));
    QWidget *form = body();
    // Appended in table order, so that position i belongs to the Field with value i, as the loop
    // below assumes.
    for (const FieldTraits &traits : kFieldTraits)
        m_fields.append(new DoctorFormField(QString::fromUtf8(traits.label), traits.hints, traits.twoLines, form));
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = static_cast<Field>(i);
        if (doctor)
            field(f)->setText(textOf(*doctor, f));
    }
    if (!doctor) {
        field(Field::FirstName)->setText(initialFirstName);
        field(Field::LastName)->setText(initialLastName);
    }

    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(12);
    column->addLayout(pairRow(field(Field::FirstName), field(Field::LastName)));
    column->addWidget(field(Field::RegistrationNumber));

    const QColor teal(AppColors::teal);
    // Both save buttons get the same action, which hands the task from save() back to the button.
    auto saveAction = [this] { return save(); };

    m_shortRow = new QWidget(form);
    auto *shortRow = new QHBoxLayout(m_shortRow);
    shortRow->setContentsMargins(0, 0, 0, 0);
    m_moreDetails = new QToolButton(m_shortRow);
    m_moreDetails->setObjectName(QStringLiteral("doctorMoreDetails"));
    m_moreDetails->setText(QStringLiteral("Add More Details"));
    m_moreDetails->setIcon(AppIcons::icon(AppIcons::Kind::ChevronDown, teal));
    m_moreDetails->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_moreDetails->setAutoRaise(true);
    m_moreDetails->setCursor(Qt::PointingHandCursor);
    m_moreDetails->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 15px; font-weight: 700;"
                                                " border: none; background: transparent; }"
                                                " QToolButton:focus { background: %2; }")
                                     .arg(Styles::cssColor(teal), Styles::cssColor(QColor(AppColors::focus))));
    connect(m_moreDetails, &QToolButton::clicked, this, &ManageDoctor::showMoreDetails);
    m_shortSave = new HighlightedButton(teal, saveAction, QStringLiteral("Save"), false, m_shortRow);
    m_shortSave->setObjectName(QStringLiteral("doctorSave"));
    m_shortSave->setMinimumWidth(120);
    shortRow->addWidget(m_moreDetails);
    shortRow->addStretch(1);
    shortRow->addWidget(m_shortSave);
    column->addWidget(m_shortRow);

    m_longSection = new QWidget(form);
    auto *longColumn = new QVBoxLayout(m_longSection);
    longColumn->setContentsMargins(0, 0, 0, 0);
    longColumn->setSpacing(12);
    longColumn->addLayout(pairRow(field(Field::ContactNumber), field(Field::Email)));
    longColumn->addWidget(field(Field::Address));
    longColumn->addLayout(pairRow(field(Field::City), field(Field::PinCode)));
    longColumn->addLayout(pairRow(field(Field::Specialty), field(Field::Qualification)));
    longColumn->addWidget(field(Field::Commission));
    m_longSave = new HighlightedButton(teal, saveAction,
                                       m_editing ? QStringLiteral("Update Doctor") : QStringLiteral("Save Doctor"),
                                       false, m_longSection);
    m_longSave->setObjectName(QStringLiteral("doctorSaveLong"));
    longColumn->addWidget(m_longSave);
    column->addWidget(m_longSection);
    column->addStretch(1);

    // Tab follows the form as it reads, not the record's field order; hidden
    // widgets drop out of the chain on their own.
    QWidget *previous = nullptr;
    // Links each widget to the one passed before it; the first call only remembers its widget. The
    // order of the calls below is therefore the tab order.
    auto chain = [&previous](QWidget *next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (Field f : {Field::FirstName, Field::LastName, Field::RegistrationNumber})
        chain(editor(f));
    chain(m_moreDetails);
    chain(m_shortSave);
    for (Field f : {Field::ContactNumber, Field::Email, Field::Address, Field::City, Field::PinCode, Field::Specialty,
                    Field::Qualification, Field::Commission})
        chain(editor(f));
    chain(m_longSave);

    m_shortRow->setVisible(!m_longForm);
    m_longSection->setVisible(m_longForm);
    setWindowTitle(title());
    // The body was still empty when the base built the card, so the size has to be worked out
    // again now that the fields are in and one section is hidden.
    layoutCard();
}

void ManageDoctor::showEvent(QShowEvent *event)
{
    CommonPopupDialog::showEvent(event);
    // Comes after the base handler, which may put the focus on the card itself; the first name has
    // to win.
    FocusHelper::requestFocusSafely(editor(Field::FirstName));
}

void ManageDoctor::showMoreDetails()
{
    // The switch goes one way: nothing sets m_longForm back to false, so a repeated call has
    // nothing to do.
    if (m_longForm)
        return;
    m_longForm = true;
    m_shortRow->hide();
    m_longSection->show();
    layoutCard();
    // The button that was just pressed is now hidden and can't keep the focus, so it moves to the
    // first input of the new section.
    FocusHelper::requestFocusSafely(editor(Field::ContactNumber));
}

QWidget *ManageDoctor::editor(Field f) const
{
    return field(f)->editor();
}

QString ManageDoctor::text(Field f) const
{
    return field(f)->text();
}

QString ManageDoctor::label(Field f) const
{
    return field(f)->label();
}

QString ManageDoctor::errorText(Field f) const
{
    return field(f)->errorText();
}

bool ManageDoctor::isFieldShown(Field f) const
{
    return !isLongFormField(f) || m_longForm;
}

// The answer changes once showMoreDetails() has run, so fetch the button again rather than keeping
// the pointer.
HighlightedButton *ManageDoctor::saveButton() const
{
    return m_longForm ? m_longSave : m_shortSave;
}

bool ManageDoctor::validate()
{
    // Both names are read up front because the name rule needs the pair whichever of the two
    // fields is being checked.
    const QString first = text(Field::FirstName);
    const QString last = text(Field::LastName);
    bool valid = true;
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = static_cast<Field>(i);
        const std::optional<QString> message =
            isFieldShown(f) ? ruleFor(f, text(f), first, last) : std::optional<QString>();
        // Runs for every field without stopping at the first failure, so all messages appear at
        // once and old ones are cleared. A field that isn't shown gets no message and can't block
        // saving.
        field(f)->setError(message);
        valid = valid && !message;
    }
    // Messages appearing or vanishing change the height of the content, so the card is sized again
    // on success as well as on failure.
    layoutCard();
    return valid;
}

Doctor ManageDoctor::doctorFromInputs() const
{
    auto t = [this](Field f) { return text(f).trimmed(); };
    // The arguments are all strings, so the compiler won't notice two of them swapped; their order
    // has to match the Doctor constructor.
    return Doctor(t(Field::RegistrationNumber), t(Field::FirstName), t(Field::LastName), t(Field::ContactNumber),
                  t(Field::Email), t(Field::Address), t(Field::City), t(Field::PinCode), t(Field::Specialty),
                  t(Field::Qualification), t(Field::Commission));
}

// Sets both buttons, whichever form is shown, so the two can't disagree if the form is expanded
// while a request runs.
void ManageDoctor::setSaving(bool saving)
{
    m_saving = saving;
    m_shortSave->setLoading(saving);
    m_longSave->setLoading(saving);
}

QCoro::Task<void> ManageDoctor::save()
{
    // The flag is set before the first suspension, so a second press during a request returns here
    // without sending again. Validation also comes before any state changes, leaving the buttons
    // as they were when a rule is broken.
    if (m_saving || !validate())
        co_return;
    setSaving(true);
    // Becomes null if the dialog is deleted during a wait. After the first co_await, members may
    // be reached only through this pointer, once it has been tested.
    QPointer<ManageDoctor> self(this);
    // Held by this frame: the dialog may be closed and deleted while the request runs.
    const Doctor doctor = doctorFromInputs();
    const bool editing = m_editing;
    const OnSaved onSaved = m_onSaved;
    const SaveService service = saveService();
    // Success is announced over the widget that opened the dialog, since the dialog itself is
    // about to close.
    const QPointer<QWidget> opener(context());
    QString failure;
    bool failed = false;
    try {
        std::optional<HttpResponse> response;
        if (service)
            response = co_await service(doctor, this);
        // An unregistered service and an empty response both end as "no reply". A status of 503
        // gives the reason "503", and the clerk sees "Error saving doctor: Exception: Failed to
        // save doctor: 503".
        const QString reason = !response ? QStringLiteral("no reply")
            : response->statusCode != 200 ? QString::number(response->statusCode)
                                          : QString();
        if (!reason.isEmpty())
            throw std::runtime_error(("Exception: Failed to save doctor: " + reason).toStdString());
        Logger::writeLog(QStringLiteral("Doctor saved successfully on server."));
        // A second suspension point: the dialog can be closed or deleted during this second, which
        // is why self is tested again below.
        co_await QCoro::sleepFor(std::chrono::seconds(1));
        Logger::writeLog(QStringLiteral("Saving doctor: ") + doctor.toString());
        // Called even if the dialog has gone by now, because the server has already accepted the
        // record. It uses the local copies, not the members.
        if (onSaved)
            onSaved(doctor);
        // A dialog the clerk has already closed is hidden but may not be deleted yet, so both are
        // tested; it then gets neither a message nor a second result.
        if (self && self->isVisible()) {
            showSuccessFlashBar(opener.data(), editing ? QStringLiteral("Doctor updated successfully!")
                                                       : QStringLiteral("Doctor registered successfully!"));
            self->accept();
        }
    } catch (const std::exception &error) {
        failed = true;
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        // Catches whatever isn't a std::exception too, so that the lines below still run and the
        // buttons leave their loading state.
        failed = true;
        failure = QStringLiteral("unknown error");
    }
    // Also the way out after success, as accept() has hidden the dialog. Only a dialog that is
    // still open goes on to the warning and the reset.
    if (!self || !self->isVisible())
        co_return;
    // Shown over the dialog, which stays open with what was typed.
    if (failed)
        showWarningFlashBar(self, QStringLiteral("Error saving doctor: ") + failure);
    // Lets the clerk correct the input and press save again.
    self->setSaving(false);
}

// Returns at once, without waiting for the dialog to finish. The outcome reaches the caller
// through onSaved, and the returned pointer turns null when the dialog is deleted.
QPointer<ManageDoctor> ManageDoctor::showDialog(QWidget *context, std::optional<Doctor> doctor,
                                                QString initialFirstName, QString initialLastName, OnSaved onSaved)
{
    auto *dialog = new ManageDoctor(std::move(doctor), initialFirstName, initialLastName, std::move(onSaved), context);
    QPointer<ManageDoctor> guard(dialog);
    // The pointer is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, whereas captures live in the lambda object, which is destroyed at the end
    // of this statement while the coroutine is still waiting.
    fireAndForget(
        [](QPointer<ManageDoctor> opened) -> QCoro::Task<void> {
            // Something else may delete the dialog during the wait, so the pointer is tested
            // before deletion is scheduled.
            co_await awaitDialog(opened.data());
            if (opened)
                opened->deleteLater();
        }(guard),
        QStringLiteral("doctor dialog"));
    return guard;
}
