/*
 * Shows a narrow column of round module buttons with a settings gear over its foot, and renews the
 * buttons when entitlement or session state changes. buildView walks the fixed entry table, leaves
 * out what isShown refuses, styles the rest by isSelected and wires each click to the screen
 * switch. layoutColumn places the scroll area and the gear by hand from the window height, after
 * each rebuild and on each resize. Both use the spacer, the list layout and the gear unchecked, so
 * the constructor creates these before its first buildView.
 */
#include "widgets/frame/side_icons.h"

#include "core/navigation/views_transition_controller.h"
#include "core/session/session_context.h"
#include "core/session/session_providers.h"
#include "core/state/shared_states.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kIconSpacing = 6;
} // namespace

SideIcons::SideIcons(QString currentScreen, QWidget *parent) : QWidget(parent), m_currentScreen(std::move(currentScreen))
{
    setFocusPolicy(Qt::NoFocus);
    // Tooltips take the style sheet of the widget they belong to, so setting it here covers the
    // child buttons; the QToolTip selector leaves the buttons' own look alone.
    setStyleSheet(QStringLiteral("QToolTip { background-color: #E0E0E0; color: black; border: 1px solid #BDBDBD; "
                                 "padding: 2px 4px; }"));

    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wheel still scrolls; a bar would not fit the narrow column.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // The list follows the viewport width, which lets the icons be centred in the column.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    m_list = new QWidget;
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(kIconSpacing);
    m_spacer = new QWidget(m_list);
    m_spacer->setFocusPolicy(Qt::NoFocus);
    // buildView inserts icons from index 0, so this spacer always ends up below the last one. Its
    // height gives a long list extra scroll room, so the last icons can be moved clear of the
    // gear.
    m_listLayout->addWidget(m_spacer);
    m_listLayout->addStretch(1); // a short list stays at the top
    m_scroll->setWidget(m_list);

    auto *gear = new QToolButton(this);
    gear->setObjectName(QStringLiteral("sideIconsSettings"));
    gear->setFocusPolicy(Qt::NoFocus);
    gear->setAutoRaise(true);
    gear->setCursor(Qt::PointingHandCursor);
    gear->setIcon(AppIcons::icon(AppIcons::Kind::Settings, QColor(AppColors::brown)));
    gear->setIconSize(QSize(kGearSize, kGearSize));
    gear->setToolTip(QStringLiteral("Settings"));
    connect(gear, &QToolButton::clicked, this, [] {
        // The flag is read at click time and its opposite passed on, so one button serves both
        // directions.
        auto *settings = SharedStates::get<SettingProvider>();
        settings->updateLoading(!settings->showSettingsPage);
    });
    m_gear = gear;

    // Who may see what changes at sign-in and when the role map arrives.
    connect(SharedStates::get<UIComponentEntitlementController>(), &ChangeNotifier::changed, this,
            &SideIcons::buildView);
    connect(SharedStates::get<SessionProvider>(), &ChangeNotifier::changed, this, &SideIcons::buildView);

    buildView();
}

// List order is display order. The first argument of each entry serves as both screen name and
// tooltip.
QList<NavigationIconData> SideIcons::navigationIcons()
{
    using K = AppIcons::Kind;
    auto entry = [](const char *name, K icon, double selected, double unselected, const char *roleKey,
                    std::optional<QStringList> aliases, bool needsMigration) {
        const QString screenName = QString::fromLatin1(name);
        return NavigationIconData{screenName,        screenName, icon, selected, unselected, QString::fromLatin1(roleKey),
                                  std::move(aliases), needsMigration};
    };
    return {
        entry("Sell", K::CashRegister, 19, 24, "sales", std::nullopt, false),
        entry("Delivery", K::Truck, 19, 24, "delivery", std::nullopt, false),
        entry("Inventory", K::Tray, 22, 27, "inventory", std::nullopt, false),
        entry("Purchase", K::PurchaseBadge, 27, 32, "purchase", std::nullopt, false),
        entry("Customer", K::Person, 26, 30, "customer", QStringList{QStringLiteral("Chat")}, false),
        entry("Sku", K::Cubes, 26, 30, "sku", std::nullopt, false),
        entry("Performance", K::Gauge, 26, 30, "performance", std::nullopt, false),
        entry("Reports", K::Document, 30, 30, "report", QStringList{QStringLiteral("reports")}, false),
        entry("Accounting", K::MenuBook, 25, 25, "accounting", std::nullopt, true),
        entry("Setup", K::Tools, 19, 24, "setup", QStringList{QStringLiteral("loginSetup"), QStringLiteral("adminSetup")},
              true),
        entry("Promotions", K::QuantityLimits, 19, 24, "promotions", std::nullopt, true),
    };
}

// Two tests must both pass. Accounting skips only the role test: with a migration status other
// than "completed" it stays hidden like the other entries that need it.
bool SideIcons::isShown(const NavigationIconData &entry)
{
    const bool allowed = UIComponentEntitlementController::getUIControlForRole(entry.roleKey)
                         || entry.screenName == QLatin1String("Accounting");
    if (!allowed)
        return false;
    return !entry.needsCompletedMigration || SessionContext::currentMigrationStatus == QLatin1String("completed");
}

// Aliases replace the screen name rather than add to it: Setup is selected on "loginSetup" or
// "adminSetup". The comparison is case-sensitive.
bool SideIcons::isSelected(const NavigationIconData &entry) const
{
    if (entry.aliases)
        return entry.aliases->contains(m_currentScreen);
    return m_currentScreen == entry.screenName;
}

// Follows the order in which buildView filled the list and skips buttons that have since been
// destroyed.
QList<CircleIconButton *> SideIcons::iconButtons() const
{
    QList<CircleIconButton *> shown;
    for (const auto &button : m_buttons)
        if (button)
            shown << button;
    return shown;
}

// Finds a button by the object name buildView gave it; null for a hidden entry or an unknown name.
CircleIconButton *SideIcons::iconButton(const QString &screenName) const
{
    for (const auto &button : m_buttons)
        if (button && button->objectName() == screenName)
            return button;
    return nullptr;
}

void SideIcons::buildView()
{
    // Later, not now: a rebuild may start inside a click on one of them.
    for (const auto &button : std::as_const(m_buttons)) {
        if (!button)
            continue;
        // deleteLater keeps the button alive until control is back in the event loop, so it must
        // leave the layout and be hidden now or it would show beside its replacement.
        m_listLayout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();

    // Counts shown entries only: with Sell shown and Delivery refused, Inventory goes in at row 1.
    int row = 0;
    for (const NavigationIconData &entry : navigationIcons()) {
        if (!isShown(entry))
            continue; // takes no room: the icons below move up
        const bool selected = isSelected(entry);
        const QColor glyph = selected ? QColor(Qt::white) : QColor(AppColors::brown);
        // The circle is 44 across in a column 48 wide, which leaves 2 on either side.
        auto *button = new CircleIconButton(AppIcons::icon(entry.icon, glyph),
                                            selected ? entry.selectedSize : entry.unselectedSize,
                                            selected ? QColor(AppColors::darkGreen) : QColor(AppColors::paleGreen),
                                            2 * kCircleRadius, m_list);
        button->setObjectName(entry.screenName);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(entry.label);
        button->setCheckable(false);
        button->setProperty("selected", selected);
        // The click handler needs its own copy, since the entry belongs to a temporary list that
        // is gone after the loop.
        const QString screenName = entry.screenName;
        // Also for the module in front: it opens afresh.
        connect(button, &QAbstractButton::clicked, this,
                [this, screenName] { ViewsTransitionController::switchScreen(screenName, this); });
        m_listLayout->insertWidget(row++, button, 0, Qt::AlignHCenter);
        m_buttons << button;
    }
    layoutColumn();
}

// Measured on the window, not on this widget, so the proportions hold even where the column gets
// less height.
double SideIcons::windowHeight() const
{
    return Responsive::windowSize(this).height();
}

// A window 1000 high gives 48 by 896, that is 16 + 880.
QSize SideIcons::sizeHint() const
{
    return {kWidth, kTopGap + qRound(windowHeight() * 0.88)};
}

void SideIcons::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutColumn();
}

// Example with a window 1000 high and this widget 800 high: the column gets min(880, 784) = 784,
// the spacer 260, and the gear's lower edge lies at 16 + 784 - 10 = 790.
void SideIcons::layoutColumn()
{
    const double h = windowHeight();
    // The column starts 16 below the top and is 88% of the window high, as far as there is room.
    const int columnHeight = qMax(0, qMin(qRound(h * 0.88), height() - kTopGap));
    m_spacer->setFixedSize(1, qRound(h * 0.26));
    m_scroll->setGeometry(0, kTopGap, width(), columnHeight);
    // The gear lies over the foot of the column, 1% of the window above its lower edge.
    const QSize gear = m_gear->sizeHint();
    m_gear->setGeometry((width() - gear.width()) / 2, kTopGap + columnHeight - qRound(h * 0.01) - gear.height(),
                        gear.width(), gear.height());
    // Gear and scroll area are overlapping siblings; the gear must be on top to be seen and
    // clicked.
    m_gear->raise();
}
