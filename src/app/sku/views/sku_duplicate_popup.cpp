/*
 * A dialog that searches SKUs by name and then either marks the viewed SKU as a duplicate of the
 * chosen one or deletes it. Typing restarts a timer; when it runs out, searchProduct fills
 * m_suggestions and makes the search box read its options again. Choosing an option sets m_chosen,
 * which decides whether Submit is enabled. submit and skip are coroutines that may outlive the
 * dialog, so each holds a QPointer to it and checks that after the wait before touching members.
 */
#include "sku/views/sku_duplicate_popup.h"

#include "core/logging/logger.h"
#include "core/state/search_request_counter.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "widgets/buttons/close_icon_button.h"
#include "widgets/buttons/enter_press.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/search/common_search.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shares of the dialog's area: at 1000 by 500 the field is 150 wide, and its height of 25 is
// raised to the minimum of 28 set in the constructor.
constexpr double kFieldWidth = 0.15;
constexpr double kFieldHeight = 0.05;

// Wraps a list that is already at hand as a task, the form in which the search box's option
// callback returns its results. It never waits.
QCoro::Task<QList<QJsonObject>> readyOptions(QList<QJsonObject> options)
{
    co_return options;
}

// A missing key, a null or a number reads as empty text, so callers need only the one test for
// empty.
QString textOf(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// Stands for the create-new entry, which this search does not offer.
QJsonObject noCreateNewEntry()
{
    return QJsonObject{{QStringLiteral("_noCreateNew"), true}};
}

} // namespace

// Builds the whole card once. canDelete decides whether the Skip link exists at all; without it
// m_skip stays null, and the code that uses the link has to allow for that.
SkuDuplicatePopup::SkuDuplicatePopup(QWidget *context, QString viewedSkuID, bool canDelete,
                                     SkuDuplicateActions actions)
    : OverlayDialog(context), m_viewed(std::move(viewedSkuID)), m_canDelete(canDelete), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("skuDuplicatePopup"));
    setDismissOnOutsideClick(true);
    const QSizeF area = areaSize();

    m_frame = new QWidget;
    m_frame->setObjectName(QStringLiteral("skuDuplicateCard"));
    m_frame->setAttribute(Qt::WA_StyledBackground, true);
    m_frame->setStyleSheet(QStringLiteral("#skuDuplicateCard { background: white; border: 3px solid %1;"
                                          " border-radius: 20px; }")
                               .arg(Styles::cssColor(QColor(AppColors::teal))));
    auto *column = new QVBoxLayout(m_frame);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(14);

    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Search SKU to mark duplicate"), m_frame);
    title->setObjectName(QStringLiteral("skuDuplicateTitle"));
    Styles::getBodyStyle(area.width(), area.height(), Qt::black, true).applyTo(title);
    head->addWidget(title, 1);
    QToolButton *close = closeIconButton(Qt::black, 16, m_frame);
    close->setObjectName(QStringLiteral("skuDuplicateClose"));
    head->addWidget(close);
    column->addLayout(head);

    // The callbacks below capture this guarded pointer instead of a bare one, so a call that comes
    // after the dialog is gone does nothing.
    const QPointer<SkuDuplicatePopup> self(this);
    m_search = new CommonSearch<QJsonObject>(
        [self](QString text) {
            // The suggestions come from this popup's own debounced search.
            return readyOptions(self && !text.isEmpty() ? self->m_suggestions : QList<QJsonObject>());
        },
        &SkuDuplicatePopup::optionLabel,
        [self](const QJsonObject &option) {
            if (self)
                self->chooseSuggestion(option);
        },
        noCreateNewEntry(), {}, {}, m_frame);
    m_search->setObjectName(QStringLiteral("skuDuplicateSearch"));
    QLineEdit *edit = m_search->field();
    edit->setObjectName(QStringLiteral("skuDuplicateField"));
    edit->setPlaceholderText(QStringLiteral("Search SKU"));
    edit->setFixedSize(int(area.width() * kFieldWidth), qMax(28, int(area.height() * kFieldHeight)));
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid grey; border-radius: 5px; font-size: 15px;"
                                       " padding: 0 6px; }"));
    // textEdited reports the user's typing but not setText, so a name put into the field by code
    // does not count as an edit and does not drop the choice.
    connect(edit, &QLineEdit::textEdited, this, &SkuDuplicatePopup::textChanged);
    column->addWidget(m_search, 0, Qt::AlignLeft);

    auto *actionsRow = new QHBoxLayout;
    m_submit = new RaisedButton(QStringLiteral("Submit"), m_frame);
    m_submit->setObjectName(QStringLiteral("skuDuplicateSubmit"));
    // A QDialog presses an auto-default button on Enter; with this off, Enter in the search field
    // cannot submit.
    m_submit->setAutoDefault(false);
    m_submit->setBackground(Styles::newButtonStyle().background);
    m_submit->setRadius(Styles::newButtonStyle().radius);
    TextStyle label;
    label.color = Qt::white;
    label.weight = 700;
    m_submit->setLabelStyle(label);
    m_submit->setSpinnerGeometry(16, 2);
    m_submit->setDisabledWhileLoading(true);
    m_submit->setAction([self] {
        if (self)
            fireAndForget(self->submit(), QStringLiteral("mark SKU duplicate"));
    });
    actionsRow->addWidget(m_submit);
    actionsRow->addStretch();
    if (m_canDelete) {
        m_skip = new QPushButton(QStringLiteral("Skip"), m_frame);
        m_skip->setObjectName(QStringLiteral("skuDuplicateSkip"));
        m_skip->setAutoDefault(false);
        m_skip->setFlat(true);
        m_skip->setCursor(Qt::PointingHandCursor);
        m_skip->setStyleSheet(QStringLiteral("QPushButton { color: #1565C0; font-weight: 600; text-decoration: underline;"
                                             " border: none; background: transparent; }"
                                             "QPushButton:focus { border: 2px solid #00F0FF; border-radius: 4px; }"));
        // Lets eventFilter see the link's key presses before the button does.
        m_skip->installEventFilter(this);
        connect(m_skip, &QPushButton::clicked, this, [self] {
            if (self)
                fireAndForget(self->skip(), QStringLiteral("delete SKU"));
        });
        actionsRow->addWidget(m_skip);
    }
    column->addLayout(actionsRow);
    m_close = close;
    connect(close, &QToolButton::clicked, this, [self] {
        if (self)
            self->reject();
    });

    m_debounce = new QTimer(this);
    // Each edit starts the timer anew, so a quick run of letters leads to one search, 500 ms after
    // the last of them.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kSearchDelayMs);
    connect(m_debounce, &QTimer::timeout, this, [self] {
        if (!self)
            return;
        // The number is drawn when the search is sent, not when the text is typed, so it follows
        // the order of the requests. searchProduct uses it to tell whether an answer is still
        // wanted.
        const qint64 request = SearchRequestCounter::next();
        fireAndForget(self->searchProduct(self->m_pendingText, request), QStringLiteral("SKU search to mark duplicate"));
    });

    setCard(m_frame);
    // Nothing is chosen yet, so this starts Submit off disabled.
    updateSubmit();
    // The focus is set from the event loop, after the constructor has returned. With the field as
    // the timer's context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::PopupFocusReason); });
}

QLineEdit *SkuDuplicatePopup::field() const
{
    return m_search->field();
}

QString SkuDuplicatePopup::optionLabel(const QJsonObject &option)
{
    return textOf(option, "medicine_name");
}

bool SkuDuplicatePopup::isSearchPending() const
{
    return m_debounce->isActive();
}

// With "A1" viewed, choosing "A1" gives false and choosing "B2" gives true. An option without an
// ID also gives false.
bool SkuDuplicatePopup::canSubmit() const
{
    const QString chosen = textOf(m_chosen, "skuID");
    return !chosen.isEmpty() && chosen != m_viewed;
}

// The button's state is not bound to the data, so this must run after a change of m_chosen while
// the dialog stays open.
void SkuDuplicatePopup::updateSubmit()
{
    m_submit->setEnabled(canSubmit() && !m_marking);
}

// Two or more characters start the delayed search, and an empty field clears the list at once. A
// single character does neither.
void SkuDuplicatePopup::textChanged(const QString &text)
{
    // An edit after a choice drops it: the field no longer names that SKU.
    if (!m_chosen.isEmpty() && text != optionLabel(m_chosen)) {
        // With "Item A" chosen, cutting the text to "Item" drops the choice and disables Submit,
        // so a SKU the field no longer shows cannot be sent.
        m_chosen = QJsonObject();
        updateSubmit();
    }
    if (text.size() >= 2) {
        m_pendingText = text;
        m_debounce->start();
    } else if (text.isEmpty()) {
        m_suggestions.clear();
        m_search->reloadOptions();
        Logger::writeLog(QStringLiteral("Clearing list because input is empty"));
    }
}

// Replaces the suggestions with the answer to one request. A failed search arrives as an empty
// object and leaves the list empty.
QCoro::Task<void> SkuDuplicatePopup::searchProduct(QString text, qint64 requestID)
{
    const QPointer<SkuDuplicatePopup> self(this);
    // The copy lives in the coroutine, so the callable still exists if the dialog and its
    // m_actions go away during the wait.
    const auto search = m_actions.search;
    if (!search)
        co_return;
    const QJsonObject reply = co_await search(text, requestID, this);
    if (!self)
        co_return;
    const QJsonValue result = reply.value(QStringLiteral("result"));
    // Going through QVariant accepts the ID as a number or as text: 17 and "17" both give 17. A
    // missing ID gives 0, which is why the key's presence is tested separately below.
    const qint64 answered = reply.value(QStringLiteral("requestID")).toVariant().toLongLong();
    self->m_suggestions.clear();
    Logger::writeLog(QStringLiteral("searchResult ")
                     + QString::fromUtf8(QJsonDocument(result.toArray()).toJson(QJsonDocument::Compact)));
    // The list is filled only if the reply names its request and the counter still holds that
    // number as current.
    if (result.isArray() && reply.contains(QStringLiteral("requestID")) && SearchRequestCounter::isCurrent(answered)) {
        for (const QJsonValue &entry : result.toArray()) {
            const QJsonObject found = entry.toObject();
            // An entry without a text ID could never be submitted, so it is left out of the list.
            if (!textOf(found, "skuID").isEmpty())
                self->m_suggestions.append(QJsonObject{{QStringLiteral("medicine_name"), textOf(found, "medicine_name")},
                                                       {QStringLiteral("skuID"), textOf(found, "skuID")}});
        }
    }
    // The field may have been emptied during the wait; then the list is not opened again.
    if (!self->field()->text().isEmpty())
        self->m_search->reloadOptions();
}

// Keeps the whole option, because submit needs its ID as well as its name.
void SkuDuplicatePopup::chooseSuggestion(const QJsonObject &option)
{
    m_chosen = option;
    m_suggestions.clear();
    updateSubmit();
}

// Sends the chosen SKU first and the viewed one as its alias; swapping the two would reverse which
// one becomes the duplicate. m_marking turns away a second call while the first one waits.
QCoro::Task<void> SkuDuplicatePopup::submit()
{
    if (!canSubmit() || m_marking)
        co_return;
    const QPointer<SkuDuplicatePopup> self(this);
    const QString skuID = textOf(m_chosen, "skuID");
    const QString skuName = textOf(m_chosen, "medicine_name");
    // Held separately from the dialog, so that the success message can be asked for even if the
    // dialog was closed during the wait.
    const QPointer<QWidget> context(this->context());
    m_marking = true;
    m_submit->setLoading(true);
    const auto mark = m_actions.markDuplicate;
    bool marked = false;
    if (mark)
        marked = co_await mark(skuID, m_viewed, skuName, this);
    if (marked)
        showSuccessFlashBar(context, QStringLiteral("Sku marked duplicate."));
    if (!self)
        co_return;
    self->m_marking = false;
    self->m_submit->setLoading(false);
    self->m_chosen = QJsonObject();
    self->done(Done);
}

// Deletes the viewed SKU, following the same steps as submit. Testing m_canDelete first also
// guarantees that m_skip exists further down.
QCoro::Task<void> SkuDuplicatePopup::skip()
{
    if (!m_canDelete || m_deleting)
        co_return;
    const QPointer<SkuDuplicatePopup> self(this);
    const QPointer<QWidget> context(this->context());
    m_deleting = true;
    // The link only looks disabled and still takes clicks; m_deleting is what stops a second
    // request.
    m_skip->setText(QStringLiteral("..."));
    m_skip->setCursor(Qt::ForbiddenCursor);
    const auto remove = m_actions.deleteSku;
    bool deleted = false;
    if (remove)
        deleted = co_await remove(m_viewed, this);
    if (deleted)
        showSuccessFlashBar(context, QStringLiteral("Sku deleted successfully."));
    if (!self)
        co_return;
    self->m_deleting = false;
    self->done(Done);
}

void SkuDuplicatePopup::layoutCard()
{
    OverlayDialog::layoutCard();
}

// While a deletion runs, every key pressed on the link is swallowed, Escape and Tab included.
// Otherwise plain Enter clicks it and the remaining keys take their usual way.
bool SkuDuplicatePopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_skip && event->type() == QEvent::KeyPress) {
        if (m_deleting)
            return true;
        if (clickOnPlainEnter(m_skip, static_cast<QKeyEvent *>(event)))
            return true;
    }
    return OverlayDialog::eventFilter(watched, event);
}

void SkuDuplicatePopup::keyPressEvent(QKeyEvent *event)
{
    // Enter belongs to the focused control (the search box chooses, a button
    // presses); the dialog has no default button of its own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}
