/*
 * Finds, picks or registers a bill's doctor through a type-ahead box whose state lives in the
 * shared tab model. Typing updates the tab's text, and after the debounce fetchDoctors has the
 * controller fill the tab's result list, which is copied into options for the popup. A choice
 * either goes to the tab at once or, for the create entry, opens a dialog whose saved doctor is
 * then put in the tab. Signals go out after the tab has changed. Because searches and dialogs
 * suspend, the code checks after each wait whether the widget still exists.
 */
#include "sales/view/doctor_search_field.h"

#include "core/logging/logger.h"
#include "core/utils/dialog_await.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_doctor_search_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/sales_tab_focus.h"
#include "widgets/dialogs/manage_doctor.h"
#include "widgets/styles.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("SALES      | ");

// One entry of the list: the create entry bold in the primary colour, a
// doctor as "registration number - name".
class DoctorOptionRow : public QLabel {
public:
    DoctorOptionRow(const SalesDoctorSearchData &doctor, bool highlighted, std::function<void()> onPress)
        : m_onPress(std::move(onPress))
    {
        setObjectName(QStringLiteral("doctorOption"));
        // Names come from data, so any markup in them is shown as typed instead of being rendered.
        setTextFormat(Qt::PlainText);
        setContentsMargins(12, 8, 12, 8);
        setCursor(Qt::PointingHandCursor);
        setProperty("highlighted", highlighted);
        const bool create = doctor.firstName == MainSalesControllers::kCreateNewDoctor;
        // Number "123" with a name gives "123 - Name". Trimming removes the outer blanks when a
        // part is empty: without a name the row reads "123 -".
        setText(create ? doctor.firstName : (doctor.registrationNumber + QStringLiteral(" - ") + doctor.fullName()).trimmed());
        TextStyle{create ? QColor(AppColors::teal) : QColor(Qt::black), 0, create ? 700 : 400}.applyTo(this);
        if (highlighted) {
            // A label does not fill its background by default, so the palette colour below would
            // not show without this.
            setAutoFillBackground(true);
            QPalette p = palette();
            p.setColor(QPalette::Window, p.color(QPalette::Highlight).lighter(160));
            setPalette(p);
        }
    }

protected:
    // On press: the field keeps the focus.
    void mousePressEvent(QMouseEvent *event) override
    {
        QLabel::mousePressEvent(event);
        if (event->button() == Qt::LeftButton && m_onPress)
            m_onPress();
    }

private:
    std::function<void()> m_onPress;
};

} // namespace

// Built at the first call and kept for the rest of the run, so the returned reference stays valid.
const QString &DoctorSearchField::regNoLabel()
{
    static const QString label = QStringLiteral("Dr. Reg No.");
    return label;
}

// The callbacks handed to the box hold a QPointer to this widget and do nothing useful once it is
// gone. The box must exist before the focus proxy, the connection and buildView, which all use its
// field.
DoctorSearchField::DoctorSearchField(std::shared_ptr<SalesTabModel> tab, std::optional<double> width,
                                     std::optional<double> height, const QString &hintText, bool useOutlinedStyle,
                                     QWidget *parent)
    : QWidget(parent), m_tab(std::move(tab)), m_hintText(hintText), m_outlined(useOutlinedStyle)
{
    setObjectName(QStringLiteral("doctorSearchField"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<DoctorSearchField> self(this);
    m_box = new SalesTypeAhead<DoctorOption>(
        kMinSearchLength, kDebounceMs,
        [self](QString) -> QCoro::Task<QList<DoctorOption>> {
            // The typed text is not needed as an argument: the textEdited handler below has
            // already put it in the tab, which is what fetchDoctors passes on.
            if (!self)
                co_return QList<DoctorOption>();
            co_return co_await self->fetchDoctors();
        },
        [](const DoctorOption &doctor) {
            // The text for the field after a choice: the registration number alone, without the
            // name the list row shows.
            return doctor->firstName == MainSalesControllers::kCreateNewDoctor ? doctor->firstName
                                                                                : doctor->registrationNumber;
        },
        [self](const DoctorOption &doctor) {
            if (self)
                self->onChosen(doctor);
        },
        [self](QWidget *, QLineEdit *field, CommonSearchBase::SubmitAction) -> QWidget * {
            return self ? self->buildField(field) : field;
        },
        [self](QWidget *context, CommonSearch<DoctorOption>::ChooseFn choose, QList<DoctorOption> options) -> QWidget * {
            // The cast is unchecked and relies on the context being the search box itself.
            return self ? self->buildOptionsList(static_cast<CommonSearchBase *>(context), std::move(choose),
                                                 std::move(options))
                        : nullptr;
        },
        this);
    layout->addWidget(m_box);
    // Rounding could give 0, as for 0.3, so the size is kept to at least 1 pixel. An absent value
    // leaves that side to the layout.
    if (width)
        setFixedWidth(qMax(1, qRound(*width)));
    if (height)
        setFixedHeight(qMax(1, qRound(*height)));
    setFocusProxy(m_box->field());

    // The tab's text follows what is typed; an emptied box keeps the doctor.
    connect(m_box->field(), &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited fires for the user's typing but not for setText, so text that buildView puts
        // in is not written back to the tab.
        m_tab->doctorRegNoController = text;
    });
    buildView();
}

DoctorSearchField::~DoctorSearchField()
{
    // The pending search goes with the box; the tab forgets this box.
    if (const std::shared_ptr<SalesTabFocus> focus = SalesTabFocus::made(m_tab))
        focus->doctorFieldFocus.unbind(m_box->field());
}

QLineEdit *DoctorSearchField::input() const
{
    return m_box->field();
}

CommonSearchBase *DoctorSearchField::searchBox() const
{
    return m_box;
}

bool DoctorSearchField::isSearchPending() const
{
    return m_box->isSearchPending();
}

// Returns the widget that stands for the field: the bare input, or a frame holding a caption and
// the input.
QWidget *DoctorSearchField::buildField(QLineEdit *field)
{
    field->setObjectName(QStringLiteral("doctorSearchInput"));
    if (!m_outlined) {
        field->setPlaceholderText(m_hintText);
        field->setFrame(false);
        field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
        return field;
    }
    m_outline = new QFrame;
    m_outline->setObjectName(QStringLiteral("doctorFieldOutline"));
    auto *column = new QVBoxLayout(m_outline);
    column->setContentsMargins(8, 2, 8, 2);
    column->setSpacing(0);
    auto *caption = new QLabel(QStringLiteral("Doctor"), m_outline);
    caption->setObjectName(QStringLiteral("doctorFieldCaption"));
    TextStyle{QColor(AppColors::grey), 11, 400}.applyTo(caption);
    column->addWidget(caption);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    column->addWidget(field);
    // Needed to see the field's focus changes, which redraw the frame. The plain look has no frame
    // and skips this.
    field->installEventFilter(this);
    updateOutline();
    return m_outline;
}

void DoctorSearchField::updateOutline()
{
    if (!m_outline)
        return;
    // The box pointer is still null if the field is built while the box is being constructed; the
    // outline then starts unfocused.
    const bool focused = m_box && m_box->field()->hasFocus();
    m_outline->setStyleSheet(
        QStringLiteral("QFrame#doctorFieldOutline { background: white; border-radius: 4px; border: %1px solid %2; }")
            .arg(focused ? 2 : 1)
            .arg(focused ? Styles::cssColor(QColor(AppColors::teal)) : QStringLiteral("#d3d3d3")));
}

bool DoctorSearchField::eventFilter(QObject *watched, QEvent *event)
{
    // Qt switches the focus widget before it sends these events, so hasFocus already gives the new
    // state. The event is passed on either way.
    if (m_box && watched == m_box->field() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateOutline();
    return QWidget::eventFilter(watched, event);
}

QWidget *DoctorSearchField::buildOptionsList(CommonSearchBase *box, CommonSearch<DoctorOption>::ChooseFn choose,
                                             QList<DoctorOption> options)
{
    return CommonSearch<DoctorOption>::buildAdaptiveOptionsView(
        box->field(), box->highlightedIndex(),
        [](int, const DoctorOption &doctor, bool highlighted, CommonSearch<DoctorOption>::ChooseFn pick) -> QWidget * {
            // The row's callback holds its own shared pointer, so the record outlives the options
            // list it came from.
            return new DoctorOptionRow(*doctor, highlighted, [pick, doctor] { pick(doctor); });
        },
        std::move(choose), std::move(options), 0, box, kMaxListHeight, m_listScroll);
}

// Safe to repeat: the quiet setter starts no search and leaves an unchanged text alone, so the
// cursor is not disturbed.
void DoctorSearchField::buildView()
{
    SalesTabFocus::of(m_tab)->doctorFieldFocus.bind(m_box->field());
    m_box->setTextQuietly(m_tab->doctorRegNoController);
    QLineEdit *field = m_box->field();
    field->setReadOnly(m_tab->isViewMode);
    field->setEnabled(!m_tab->isViewMode);
}

QCoro::Task<QList<DoctorOption>> DoctorSearchField::fetchDoctors()
{
    QPointer<DoctorSearchField> self(this);
    // A strong reference keeps the tab alive through the wait, even if this widget is destroyed
    // meanwhile.
    const std::shared_ptr<SalesTabModel> tab = m_tab;
    co_await MainSalesControllers::searchLatestDoctorByRegNo(tab, this);
    QList<DoctorOption> options;
    if (!self)
        co_return options;
    for (const SalesDoctorSearchData &doctor : std::as_const(tab->doctorSearchList))
        options.append(std::make_shared<const SalesDoctorSearchData>(doctor));
    co_return options;
}

void DoctorSearchField::onChosen(const DoctorOption &doctor)
{
    // The create entry is an ordinary record, told apart by its first name.
    if (doctor->firstName == MainSalesControllers::kCreateNewDoctor) {
        // The box shows the create entry's text now; the typed text is the tab's.
        fireAndForget(registerNewDoctor(m_tab->doctorRegNoController), QStringLiteral("doctor register from the bill"));
        return;
    }
    MainSalesControllers::onSelectDoctorFromSearch(*m_tab, *doctor);
    // The chosen doctor is a copy of its own, so clearing the list cannot invalidate it. Listeners
    // are told last and find the tab up to date.
    m_tab->doctorSearchList.clear();
    Q_EMIT labelChanged(regNoLabel());
    Q_EMIT doctorChanged();
}

// The text is taken by value because it must survive the suspension, during which the tab's own
// text may change.
QCoro::Task<void> DoctorSearchField::registerNewDoctor(QString typedText)
{
    Logger::writeLog(QStringLiteral("New Doctor Selected: ") + typedText);
    m_tab->doctorSearchList.clear();
    QPointer<DoctorSearchField> self(this);
    // Held weakly, so an open dialog does not keep the tab alive.
    const std::weak_ptr<SalesTabModel> weakTab = m_tab;
    // Shared with the dialog's save callback. It stays empty when the dialog closes without
    // saving.
    auto saved = std::make_shared<std::optional<Doctor>>();
    // The dialog is a child of this widget and may go with it, hence the check before deleteLater.
    QPointer<ManageDoctor> dialog = new ManageDoctor(std::nullopt, typedText, QString(),
                                                     [saved](Doctor doctor) { *saved = std::move(doctor); }, this);
    co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    // The doctor is saved on the server by now: the tab takes it even when
    // this box is gone.
    if (const std::shared_ptr<SalesTabModel> tab = weakTab.lock(); tab && *saved)
        MainSalesControllers::onDoctorRegistered(*tab, **saved);
    if (!self)
        co_return;
    // Also runs after a cancel: with "12" typed, the box goes from the create entry's text back to
    // "12".
    self->buildView();
    if (*saved) {
        Logger::writeLog(kTag + QStringLiteral(" doctor registered from the bill: ") + (*saved)->registrationNumber);
        Q_EMIT self->labelChanged(regNoLabel());
        Q_EMIT self->doctorChanged();
    }
}
