/*
 * Shows the signed-in user's stores as a short label with an arrow and lets the user switch to
 * another one. A left click or a plain Enter, Space or Down builds a list inside a layer over the
 * window; a click on a row or Enter closes it, updates the label and, for a store other than the
 * session's, replaces the current screen. The open list and its layer are shared state, set
 * together on opening and cleared together on closing. The label is also rebuilt whenever the user
 * state reports a change.
 */
#include "widgets/store/store_dropdown.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "widgets/app_icons.h"
#include "widgets/dropdowns/dropdown_layer.h"
#include "widgets/styles.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
const QColor kLightBrown(AppColors::lightBrown);
// Used by the rows' style sheet and by the width calculation, so both change together.
constexpr int kListPadding = 16;

// Under the control's bottom-left corner, moved left and up as far as the
// window needs to hold the whole list.
DropdownLayer::Placement insideTheWindow(const QWidget *window)
{
    // The returned function may run after the window is gone; the guarded pointer is then null and
    // the position stays unclamped.
    const QPointer<const QWidget> guard(window);
    return [guard](const QRect &anchor, const QSize &panel) {
        QPoint topLeft(anchor.left(), anchor.bottom() + 1);
        if (!guard)
            return topLeft;
        const QRect room = guard->rect();
        // In a window 1000 wide, a 200 wide panel anchored at 900 moves to min(900, 999 + 1 - 200)
        // = 800. A panel wider than the window gives a negative value, which the outer qMax lifts
        // to the left edge, so its start stays visible.
        topLeft.setX(qMax(room.left(), qMin(topLeft.x(), room.right() + 1 - panel.width())));
        topLeft.setY(qMax(room.top(), qMin(topLeft.y(), room.bottom() + 1 - panel.height())));
        return topLeft;
    };
}

// A reference into the shared state: read it at once rather than keeping it.
const QList<EntityStore> &entityStores()
{
    return SharedStates::get<SignedInUserState>()->userData.entityStores;
}

Navigator *navigatorFor(QWidget *context)
{
    // The nearest enclosing navigator wins over the global one.
    for (QWidget *w = context; w; w = w->parentWidget())
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    return GlobalKeyService::navigator();
}
} // namespace

StoreDropdown::StoreDropdown(QWidget *parent) : QWidget(parent), m_selectedStoreID(SessionContext::currentStoreID)
{
    setObjectName(QStringLiteral("storeDropdown"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("storeDropdownText"));
    TextStyle{kLightBrown, 12.5, 700}.applyTo(m_text);
    row->addWidget(m_text);
    m_arrow = new QLabel(this);
    m_arrow->setPixmap(AppIcons::pixmap(AppIcons::Kind::ArrowDropDown, 18, kLightBrown, devicePixelRatioF()));
    m_arrow->setFixedSize(18, 18);
    row->addWidget(m_arrow);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // Later changes of the store list arrive here; the direct call below fills the label for the
    // first time.
    connect(SharedStates::get<SignedInUserState>(), &ChangeNotifier::changed, this, &StoreDropdown::refresh);
    refresh();
}

// An ID missing from the list shows the first store's text but leaves the selected ID as it is;
// without stores the text is empty.
QString StoreDropdown::shownText() const
{
    const QList<EntityStore> &stores = entityStores();
    for (const EntityStore &store : stores)
        if (store.storeID == m_selectedStoreID)
            return store.dropDownValue;
    return stores.isEmpty() ? QString() : stores.first().dropDownValue;
}

void StoreDropdown::refresh()
{
    const QString text = shownText();
    // Cut with an ellipsis beyond a width that keeps the top bar in one line.
    const int room = 220;
    m_text->setText(m_text->fontMetrics().elidedText(text, Qt::ElideRight, room));
    m_text->setToolTip(text);
    updateGeometry();
}

void StoreDropdown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    showCustomDropdown();
}

void StoreDropdown::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        // Enter on the number pad carries the keypad modifier, so that one is allowed;
        // combinations such as Ctrl+Enter go to the base class.
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        event->accept();
        showCustomDropdown();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void StoreDropdown::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(AppColors::focus), 2));
    // A pen 2 wide reaches 1 to each side of its path, so the inset of 1 keeps the ring inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

void StoreDropdown::showCustomDropdown()
{
    // At most one list is open: the members set below would otherwise lose the previous one.
    closeList();
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("storeList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMouseTracking(true);
    // Every state states its own padding: the style's plain rows would drop it.
    list->setStyleSheet(QStringLiteral("QListWidget { background: white; border: 1px solid %1; border-radius: 4px; "
                                       "font-size: 12px; outline: 0; padding: 1px; }"
                                       "QListWidget::item { color: black; border: none; padding: 0px %2px; }"
                                       "QListWidget::item:!selected:!hover { background: white; }"
                                       "QListWidget::item:hover:!selected { background: %3; }"
                                       "QListWidget::item:selected { background: %4; color: black; }")
                            .arg(Styles::cssColor(kLightBrown))
                            .arg(kListPadding)
                            .arg(Styles::cssColor(QColor(AppColors::pageGreen)))
                            .arg(Styles::cssColor(QColor(AppColors::focus))));
    // The font the style sheet gives the rows.
    list->ensurePolished();
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (const EntityStore &store : entityStores()) {
        auto *item = new QListWidgetItem(store.dropDownValue, list);
        // The choice is read back from this ID, so two stores with the same text stay distinct.
        item->setData(Qt::UserRole, store.storeID);
        // The fixed row height is what lets the list's height be computed from the row count.
        item->setSizeHint(QSize(0, kItemHeight));
        widest = qMax(widest, metrics.horizontalAdvance(store.dropDownValue));
    }
    const int rows = list->count();
    QWidget *top = window();
    // As high as its rows, within the window (it scrolls beyond).
    const int height = qMin(rows * kItemHeight + 4, qMax(kItemHeight + 4, top->height() - 8));
    // Text 150 wide needs 150 + 2 * 16 + 12 = 194, or the control's own width if that is larger.
    // In the height, 4 covers the 1px border and 1px padding at top and bottom, and even a very
    // low window leaves one full row.
    list->setFixedSize(qMax(width(), widest + 2 * kListPadding + 12), height);
    connect(list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { choose(item->data(Qt::UserRole).toString()); });
    list->installEventFilter(this);
    m_list = list;
    // Not exec(): no nested event loop; a click beside it closes it and does nothing more.
    m_layer = new DropdownLayer(this, list, insideTheWindow(top), /*barrier=*/true);
    connect(m_layer.data(), &DropdownLayer::outsideClicked, this, &StoreDropdown::closeList);
    // With a current row, Enter works without pressing an arrow first.
    if (rows > 0)
        list->setCurrentRow(0);
    list->setFocus(Qt::PopupFocusReason);
}

void StoreDropdown::closeList()
{
    // Read before the layer is hidden, since hiding takes the focus from the list.
    const bool hadKeys = m_list && m_list->hasFocus();
    // Without this, the focus loss caused by hiding could queue another closing, which might hit a
    // list opened since.
    if (m_list)
        m_list->removeEventFilter(this);
    if (m_layer) {
        m_layer->hide();
        // Deleted later because this can run inside the list's own click signal or key event.
        m_layer->deleteLater();
    }
    m_layer = nullptr;
    m_list = nullptr;
    // If the focus already went elsewhere, as after Tab, it stays there.
    if (hadKeys)
        setFocus(Qt::PopupFocusReason);
}

bool StoreDropdown::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_list || watched != m_list)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // The keys went elsewhere (Tab, a click into the page): the list goes too.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Switching to another window or opening a popup keeps the list. The closing is queued so
        // that the focus change finishes first; if the list is closed by then, it does nothing.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, &StoreDropdown::closeList, Qt::QueuedConnection);
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QListWidgetItem *item = m_list->currentItem())
            choose(item->data(Qt::UserRole).toString());
        // Consumed even without a current row, so the list doesn't handle Enter as well.
        return true;
    case Qt::Key_Escape:
        closeList();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void StoreDropdown::choose(const QString &storeID)
{
    // The ID is the caller's own string, not part of a row, so it outlives the closing.
    closeList();
    handleStoreSelection(storeID);
}

void StoreDropdown::handleStoreSelection(const QString &storeID)
{
    m_selectedStoreID = storeID;
    refresh();
    Logger::writeLog(QStringLiteral("Selected Store ID: ") + storeID);
    // Picking the session's current store only refreshes the label.
    if (storeID == SessionContext::currentStoreID)
        return;
    Navigator *navigator = navigatorFor(this);
    if (!navigator)
        return;
    // The session's store ID is not written here; the new screen receives the choice as an
    // argument.
    navigator->replaceCurrent(ScreenFactory::create(QStringLiteral("SplashScreenView"), {false, QString(), storeID}));
}

// Null while no list is open.
QListWidget *StoreDropdown::list() const
{
    return m_list;
}

bool StoreDropdown::isListShown() const
{
    return m_list && m_list->isVisible();
}
