#include "widgets/store/store_dropdown.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "widgets/app_icons.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kLightBrown(AppColors::lightBrown);

const QList<EntityStore> &entityStores()
{
    return SharedStates::get<SignedInUserState>()->userData.entityStores;
}

Navigator *navigatorFor(QWidget *context)
{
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
    connect(SharedStates::get<SignedInUserState>(), &ChangeNotifier::changed, this, &StoreDropdown::refresh);
    refresh();
}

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
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        event->accept();
        showCustomDropdown();
        // The list takes the keys at once, its first store active.
        if (m_menu && !m_menu->actions().isEmpty())
            m_menu->setActiveAction(m_menu->actions().first());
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
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

void StoreDropdown::showCustomDropdown()
{
    if (m_menu)
        m_menu->deleteLater();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("storeMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { font-size: 12px; } QMenu::item { min-height: %1px; padding: 0px 16px; }")
                            .arg(kItemHeight));
    for (const EntityStore &store : entityStores()) {
        QAction *action = menu->addAction(store.dropDownValue);
        action->setData(store.storeID);
        const QString id = store.storeID;
        connect(action, &QAction::triggered, this, [this, id] { handleStoreSelection(id); });
    }
    m_menu = menu;
    // Not exec(): no nested event loop; dismissing it does nothing.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void StoreDropdown::handleStoreSelection(const QString &storeID)
{
    m_selectedStoreID = storeID;
    refresh();
    Logger::writeLog(QStringLiteral("Selected Store ID: ") + storeID);
    if (storeID == SessionContext::currentStoreID)
        return;
    Navigator *navigator = navigatorFor(this);
    if (!navigator)
        return;
    navigator->replaceCurrent(ScreenFactory::create(QStringLiteral("SplashScreenView"), {false, QString(), storeID}));
}

QMenu *StoreDropdown::menu() const
{
    return m_menu;
}
