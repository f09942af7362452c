/*
 * Builds a one-card form once, in the constructor, and from then on refreshes its widgets from the
 * controller's model. A user edit goes through onEdited into the model; the controller's change
 * signal or a direct refresh then calls build, and buildView copies texts, errors, locks and
 * spinners back. The field and error maps tie a model field to its widgets, so both directions use
 * the same key. The first show starts the controller's prefill, and pressContinue starts its
 * submit when the model allows it.
 */
#include "startup/views/quick_onboarding_screen.h"

#include "core/navigation/screen_factory.h"
#include "core/utils/fire_and_forget.h"
#include "startup/controllers/quick_onboarding_controller.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/focus_helper.h"
#include "widgets/styles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// Constructed during static initialisation, before any navigation by this name; the argument list
// is ignored.
static const ScreenRegistration quickOnboardingRegistration(
    QStringLiteral("QuickOnboardingScreen"), [](const QVariantList &) { return new QuickOnboardingScreen; });

using Field = QuickOnboardingModel::Field;

namespace {
constexpr int kCardMaxWidth = 700;
constexpr int kButtonHeight = 46;

QString fieldStyle()
{
    return QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 8px; background: white;"
                          " font-size: 15px; }"
                          "QLineEdit:focus { border: 2px solid %2; }"
                          "QLineEdit:read-only { background: #F4F4F4; }")
        .arg(QColor(AppColors::grey).name(), QColor(AppColors::darkGreen).name());
}
} // namespace

// The widgets are created here and live as long as the screen, as buildView changes their state
// but creates nothing.
QuickOnboardingScreen::QuickOnboardingScreen(QWidget *parent) : ContextStateful(parent)
{
    setObjectName(QStringLiteral("QuickOnboardingScreen"));
    m_controller = new QuickOnboardingController(this);
    // Without the automatic fill the Window colour of the palette would not be painted.
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, QColor(AppColors::pageGreen));
    setPalette(page);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);
    auto *wordMark = new QLabel(QStringLiteral("Brivana"), this);
    TextStyle{QColor(AppColors::brown), 42, 700}.applyTo(wordMark);
    outer->addWidget(wordMark, 0, Qt::AlignLeft);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppColors::grey).name()));
    outer->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from field to field, not to the scroll area
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    // This rule also reaches the child widgets, so the page colour shows around the card.
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *centre = new QVBoxLayout(content);
    centre->addStretch();
    m_loading = new BusySpinner(36, QColor(AppColors::darkGreen), 3, content);
    m_loading->setObjectName(QStringLiteral("quickSetupLoading"));
    centre->addWidget(m_loading, 0, Qt::AlignHCenter);

    m_card = new QFrame(content);
    m_card->setObjectName(QStringLiteral("quickSetupCard"));
    m_card->setMaximumWidth(kCardMaxWidth);
    // The ID selector limits the white rounded background to the card; a plain QFrame rule would
    // also match the labels, as QLabel derives from QFrame.
    m_card->setStyleSheet(QStringLiteral("QFrame#quickSetupCard { background: white; border-radius: 12px; }"));
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(28, 24, 28, 24);
    card->setSpacing(6);
    auto *heading = new QLabel(QStringLiteral("Quick setup"), m_card);
    TextStyle{Qt::black, 24, 700}.applyTo(heading);
    card->addWidget(heading);
    auto *line = new QLabel(QStringLiteral("Fill only the essential details. You can edit complete setup later from Setup."),
                            m_card);
    line->setWordWrap(true);
    TextStyle{QColor(AppColors::grey), 14, 400}.applyTo(line);
    card->addWidget(line);
    card->addSpacing(10);

    // The calls set the order on the card from top to bottom. ImhDigitsOnly is a hint for
    // on-screen keyboards and does not reject letters from a real one; the last number limits the
    // length, with 0 for no limit of its own.
    _field(m_card, Field::contactNumber, QStringLiteral("Contact Number"), Qt::ImhDigitsOnly, 10);
    _field(m_card, Field::pocName, QStringLiteral("Name (POC)"), Qt::ImhNone, 0);
    _field(m_card, Field::storeName, QStringLiteral("Store Name"), Qt::ImhNone, 0);
    _field(m_card, Field::pin, QStringLiteral("Store PIN"), Qt::ImhDigitsOnly, 6);
    _field(m_card, Field::city, QStringLiteral("Store City"), Qt::ImhNone, 0);
    // Created without a parent, as _field puts it into the card next to the input.
    m_areaSpinner = new BusySpinner(16, QColor(AppColors::darkGreen), 2);
    m_areaSpinner->setObjectName(QStringLiteral("areaLookupIndicator"));
    _field(m_card, Field::area, QStringLiteral("Area"), Qt::ImhNone, 0, m_areaSpinner);

    m_info = new QLabel(m_card);
    m_info->setObjectName(QStringLiteral("quickSetupInfo"));
    m_info->setWordWrap(true);
    TextStyle{QColor(AppColors::orange), 12, 400}.applyTo(m_info);
    card->addWidget(m_info);
    card->addSpacing(8);

    // The button's callback can check this pointer, which turns null when the screen is destroyed.
    QPointer<QuickOnboardingScreen> self(this);
    m_continue = new FocusableButton(kCardMaxWidth, kButtonHeight, QColor(AppColors::darkGreen),
                                     [self] {
                                         if (self)
                                             self->pressContinue();
                                     },
                                     QStringLiteral("Continue"), false, m_card);
    m_continue->setObjectName(QStringLiteral("quickSetupContinue"));
    m_continue->setFixedHeight(kButtonHeight);
    m_continue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_continue->setDisabledBackground(QColor(AppColors::hintGrey));
    card->addWidget(m_continue);

    centre->addWidget(m_card, 0, Qt::AlignHCenter);
    centre->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Connected after the widgets exist, because buildView uses them without null checks; the
    // direct call below gives the form its first state.
    connect(m_controller, &ChangeNotifier::changed, this, [this] { build(); });
    build();
}

// Adds caption, input row and error label to the parent's layout and enters the input and the
// label in the maps under the field's key. The parent must already have a QVBoxLayout, as the cast
// result is used unchecked.
QLineEdit *QuickOnboardingScreen::_field(QWidget *parent, Field field, const QString &label,
                                         Qt::InputMethodHints keyboardType, int maxLength, QWidget *suffixIcon)
{
    auto *layout = qobject_cast<QVBoxLayout *>(parent->layout());
    auto *caption = new QLabel(label, parent);
    TextStyle{QColor(AppColors::brown), 14, 400}.applyTo(caption);
    layout->addWidget(caption);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("quickSetupField%1").arg(static_cast<int>(field)));
    edit->setAccessibleName(label);
    edit->setStyleSheet(fieldStyle());
    edit->setInputMethodHints(keyboardType);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    caption->setBuddy(edit);
    row->addWidget(edit, 1);
    if (suffixIcon) {
        suffixIcon->setParent(parent);
        row->addWidget(suffixIcon);
    }
    layout->addLayout(row);

    auto *error = new QLabel(parent);
    TextStyle{QColor(AppColors::darkRed), 12, 400}.applyTo(error);
    // A hidden label takes no room in the layout, so a field without an error leaves no gap.
    error->setVisible(false);
    layout->addWidget(error);

    m_fields.insert(field, edit);
    m_errors.insert(field, error);
    // textEdited fires for typing but not for setText, so the texts written by buildView do not
    // come back here as edits.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) { onEdited(field, text); });
    return edit;
}

// The model gets the text first, since the look-up and the refresh both work from it. An edit of
// the area is stored without a refresh of the button.
void QuickOnboardingScreen::onEdited(Field field, const QString &text)
{
    m_controller->model.setText(field, text);
    if (field == Field::pin) {
        // The look-up notifies, which refreshes the Continue state.
        fireAndForget(m_controller->onPinChanged(text), QStringLiteral("PIN look-up"));
        return;
    }
    if (field != Field::area)
        _refreshSubmitState();
}

// One rule serves both the button's state in buildView and the check in pressContinue, so the two
// cannot disagree.
bool QuickOnboardingScreen::_isSubmitEnabled(const QuickOnboardingModel &model)
{
    return model.isSubmitEnabled();
}

void QuickOnboardingScreen::_refreshSubmitState()
{
    if (isVisible())
        build();
}

void QuickOnboardingScreen::pressContinue()
{
    // Checked again at the press, because the model may have changed since the button was last
    // refreshed.
    if (!_isSubmitEnabled(m_controller->model))
        return;
    fireAndForget(m_controller->submit(this), QStringLiteral("quick setup"));
}

void QuickOnboardingScreen::buildView()
{
    const QuickOnboardingModel &m = m_controller->model;
    m_loading->setVisible(m.loading);
    m_card->setVisible(!m.loading);
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // Equal texts are left alone, since setText would move the cursor to the end. A digit
        // typed in the middle of the PIN is already in the model, so the cursor stays where the
        // user put it.
        if (it.value()->text() != m.text(it.key()))
            it.value()->setText(m.text(it.key()));
        // A field without an entry gives an empty text, which hides its label.
        const QString error = m.errors.value(it.key());
        m_errors.value(it.key())->setText(error);
        m_errors.value(it.key())->setVisible(!error.isEmpty());
    }
    m_fields.value(Field::contactNumber)->setReadOnly(m.contactReadOnly);
    m_fields.value(Field::area)->setReadOnly(m.areaLookup);
    m_areaSpinner->setVisible(m.areaLookup);
    m_info->setText(m.infoMessage);
    m_info->setVisible(!m.infoMessage.isEmpty());
    m_continue->setLoading(m.submitting);
    m_continue->setEnabled(_isSubmitEnabled(m));
    // Focus is set once, and not before the prefill is over and the screen is visible. Later
    // builds skip this block, so they do not pull the focus away from the field in use.
    if (!m.loading && !m_formFocused && isVisible()) {
        // The first field the user can type into.
        m_formFocused = true;
        // With a read-only contact number the loop goes on to the name; otherwise it stops at the
        // contact number.
        for (Field field : {Field::contactNumber, Field::pocName})
            if (!m_fields.value(field)->isReadOnly()) {
                FocusHelper::requestFocusSafely(m_fields.value(field));
                break;
            }
    }
}

void QuickOnboardingScreen::showEvent(QShowEvent *event)
{
    ContextStateful::showEvent(event);
    // A show event comes again whenever the screen is shown anew, but the prefill must not run
    // twice and overwrite what the user typed.
    if (m_started)
        return;
    m_started = true;
    // The prefill starts after the first frame.
    QPointer<QuickOnboardingScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            fireAndForget(self->m_controller->init(self), QStringLiteral("quick setup prefill"));
    });
}
