/*
 * Builds the inventory home's page and keeps it in step with the shared controller. The
 * constructor assembles the value cards, the expiry strip, the side box and the optional "+" menu
 * into one scaffold, then sizes and fills them. The first show queues the load, and the
 * controller's changed signal brings the new model back through buildView. A pressed card opens a
 * table whose closing starts another load. One row index ties the cards together: kCards, valueOf
 * and m_cards share the same order.
 */
#include "inventory/home/views/inventory_home_view.h"

#include "core/calculations/number_format.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "inventory/controllers/inventory_home_controller.h"
#include "inventory/home/views/expiry_widget.h"
#include "inventory/home/views/inventory_plus_options_menu.h"
#include "inventory/home/views/inventory_table_opener.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace InventoryHome {

namespace {

// Constructed during static initialisation, it ties the name to a factory that ignores its
// arguments and returns a view without a parent, leaving ownership to the caller.
const ScreenRegistration inventoryHomeRegistration(QStringLiteral("InventoryHomeView"),
                                                   [](const QVariantList &) { return new InventoryHomeView; });

// The "+" menu's box: a share of the window's width and height.
constexpr double kPlusMenuWidth = 0.14;
constexpr double kPlusMenuHeight = 0.09;

InventoryHomeHooks &registeredHooks()
{
    // A function-local static is built on the first call, so it exists however early setHooks
    // runs; until then its function is empty, which afterFirstFrame tests.
    static InventoryHomeHooks hooks;
    return hooks;
}

struct CardKind {
    const char *name;
    const char *title;
    const char *info;
    QRgb colour;
    // The model's card entries are not in row order: the third card, expiring this month, reads
    // position 3 and the slow moving one position 2, so a row index must not be passed to
    // cardEntry.
    qsizetype entryPosition;
    InventoryType type;
};

// Row order, which valueOf's cases repeat: moving a line here without moving its case would show
// one card's value under another's title.
const CardKind kCards[] = {
    {"currentInventoryCard", "Current Inventory", "Total Purchase value of current inventory", 0xFF4C3A51, 0,
     InventoryType::Current},
    {"expiredInventoryCard", "Expired Inventory", "Total purchase value of expired inventory", 0xFFD08344, 1,
     InventoryType::Expired},
    {"expiringThisMonthCard", "Expiring This Month", "Total purchase value of the inventory expired/expiring this month",
     0xFFEB6383, 3, InventoryType::ExpiringThisMonth},
    {"slowMovingInventoryCard", "Slow Moving Inventory",
     "Total purchase value associated with SKU which didn't sell in last 90 or more days.", 0xFFA67B5B, 2,
     InventoryType::SlowMoving},
};

double valueOf(const InventoryHomeModel &model, int card)
{
    switch (card) {
    case 0:
        return model.totalInventoryValue;
    case 1:
        return model.expiredInventoryValue;
    case 2:
        return model.expiringThisMonthValue;
    default:
        return model.slowMovingInventoryValue;
    }
}

} // namespace

InventoryValueCard::InventoryValueCard(const QString &title, const QString &info, const QColor &colour, QWidget *parent)
    : PressableCard(colour, 10, parent)
{
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("cardInfo"));
    m_info->setToolTip(info);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("cardValue"));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setStyleSheet(QStringLiteral("color: white;"));
    m_spinner = new BusySpinner(18, Qt::white, 2, this);
    m_spinner->setObjectName(QStringLiteral("cardSpinner"));
    setValue(0, false);
}

void InventoryValueCard::setValue(double value, bool hasRows)
{
    // Both must hold for the spinner: 0 with rows is shown as a real zero, and 250 without rows is
    // shown as 250.
    const bool spinning = value == 0 && !hasRows;
    m_value->setText(QStringLiteral("Rs. ") + NumberFormat::indian(value, 2));
    m_value->setVisible(!spinning);
    m_spinner->setVisible(spinning);
}

bool InventoryValueCard::showsSpinner() const
{
    // isHidden reads the spinner's own state; isVisible would also be false while a parent is not
    // shown.
    return !m_spinner->isHidden();
}

// Places the children by hand, since the card has no layout; fonts, icon and padding scale with
// the height alone. At 300 × 144 the padding is 14, the title font 23.04, the icon 23 and the
// value font 25.92.
void InventoryValueCard::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    const int pad = std::max(8, int(h * 0.1));
    m_title->setFont(pixelFont(std::clamp(h * 0.16, 11.0, 24.0), true));
    // A narrow card breaks its title over two lines rather than cutting it.
    m_title->setWordWrap(true);
    // Leaves room for three paddings and the largest icon, 24: at 300 × 144 that is 300 - 42 - 24
    // = 234. The floor of 1 keeps a very narrow card from asking for a negative width.
    const int titleWidth = std::max(1, w - 3 * pad - 24);
    m_title->setGeometry(pad, pad, titleWidth, m_title->heightForWidth(titleWidth));
    const int icon = std::clamp(int(h * 0.16), 14, 24);
    m_info->setPixmap(AppIcons::pixmap(AppIcons::Kind::Info, icon, Qt::white, devicePixelRatioF()));
    m_info->setGeometry(w - pad - icon, pad, icon, icon);
    m_value->setFont(pixelFont(std::clamp(h * 0.18, 12.0, 28.0), true));
    // The height depends on the font, so it is read after setFont; the label then sits on the
    // bottom padding.
    const int valueHeight = m_value->sizeHint().height();
    m_value->setGeometry(pad, h - pad - valueHeight, w - 2 * pad, valueHeight);
    const int spin = m_spinner->sizeHint().height();
    m_spinner->setGeometry(w - pad - spin, h - pad - spin, spin, spin);
}

void InventoryValueCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter);
}

void InventoryHomeView::setHooks(InventoryHomeHooks hooks)
{
    registeredHooks() = std::move(hooks);
}

const InventoryHomeHooks &InventoryHomeView::hooks()
{
    return registeredHooks();
}

const QList<QColor> &InventoryHomeView::monthColours()
{
    // One colour for each of eight months, mirrored about the centre. QColor built from a QRgb
    // ignores the alpha byte, so 0x7F7F7F is opaque.
    static const QList<QColor> colours{QColor(0x7F7F7F), QColor(0xE1E1E1), QColor(0xB4A076), QColor(0x34A0A4),
                                       QColor(0x34A0A4), QColor(0xB4A076), QColor(0xE1E1E1), QColor(0x7F7F7F)};
    return colours;
}

InventoryHomeView::CardGeometry InventoryHomeView::cardGeometryFor(const QSizeF &window)
{
    // 1600 × 900 is wide: side margin 35.2, top 40, gap 20, card height 144. At 1000 × 700 the
    // same four are 20, 20, 10 and 84.
    const bool wide = window.width() >= 1200;
    CardGeometry g;
    g.sideMargin = window.width() * (wide ? 0.022 : 0.02);
    g.topMargin = wide ? 40 : 20;
    g.gap = wide ? 20 : 10;
    g.cardHeight = window.height() * (wide ? 0.16 : 0.12);
    return g;
}

InventoryHomeView::InventoryHomeView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InventoryHomeView"));
    m_collapseProvider = SharedStates::get<CollapseProvider>();
    m_ctrl = SharedStates::get<InventoryHomeController>();

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("inventoryHomeContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setSpacing(0);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_row = new QWidget(m_content);
    m_row->setObjectName(QStringLiteral("valueCardRow"));
    m_rowLayout = new QHBoxLayout(m_row);
    // Without the entitlement m_cards stays empty and the loops over it do nothing; the row itself
    // still exists, as applySizes sets its margins.
    if (UIComponentEntitlementController::getUIControlForRole(QStringLiteral("total_inventory_value"))) {
        for (int i = 0; i < 4; ++i) {
            const CardKind &kind = kCards[i];
            auto *card = new InventoryValueCard(QString::fromLatin1(kind.title), QString::fromLatin1(kind.info),
                                                QColor(kind.colour), m_row);
            card->setObjectName(QString::fromLatin1(kind.name));
            connect(card, &InventoryValueCard::pressed, this, [this, i] { openCard(i); });
            m_rowLayout->addWidget(card, 1);
            m_cards.append(card);
        }
    }
    m_column->addWidget(m_row);
    m_gap = new QWidget(m_content);
    m_column->addWidget(m_gap);
    // The callbacks below may run after the view is gone, for instance when a table page is
    // destroyed later, so they hold a guarded pointer instead of a bare this.
    const QPointer<InventoryHomeView> self(this);
    m_expiry = new ExpiryWidget(m_ctrl ? m_ctrl->inventoryHomeModel.inventoryExpiryList : QList<InventoryExpiry>(),
                                monthColours(),
                                [self] {
                                    if (self)
                                        self->refreshInventoryData();
                                },
                                m_content);
    auto *stripHost = new QWidget(m_content);
    stripHost->setObjectName(QStringLiteral("expiryStripHost"));
    m_stripLayout = new QHBoxLayout(stripHost);
    m_stripLayout->addWidget(m_expiry);
    m_column->addWidget(stripHost);
    m_column->addStretch(1);

    m_sideBox = new QWidget;
    m_sideBox->setObjectName(QStringLiteral("inventorySideBox"));
    m_sideBox->setAutoFillBackground(true);
    QPalette palette = m_sideBox->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_sideBox->setPalette(palette);
    auto *side = new QWidget;
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->addWidget(m_sideBox);
    sideColumn->addStretch(1);

    // Comes before the options: the flag decides whether the menu is created and whether the
    // scaffold is told to show its button.
    updateShowAddButton();
    // The "+" menu starts closed.
    CommonStructureView::setShowOptionWidget(false);
    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.sideWidget = side;
    if (m_showAddButton) {
        m_plusMenu = new InventoryPlusOptionsMenu;
        connect(m_plusMenu, &InventoryPlusOptionsMenu::screenChosen, this, &InventoryHomeView::openFromPlusMenu);
        connect(m_plusMenu, &InventoryPlusOptionsMenu::closeRequested, this, &InventoryHomeView::closePlusMenu);
        options.optionWidget = m_plusMenu;
        options.optionsWidth = kPlusMenuWidth;
        options.optionsHeight = kPlusMenuHeight;
        // Makes the two sizes shares of the window: 1600 × 900 gives a box of 224 × 81.
        options.optionsSizeIsWindowShare = true;
    }
    // The page offers no search suggestions, so nothing is picked from its search.
    m_scaffold = new CommonStructureView(
        m_content, [](QJsonObject) {},
        [self] {
            if (self)
                self->togglePlusMenu();
        },
        QStringLiteral("Inventory"), m_showAddButton, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    if (m_ctrl)
        connect(m_ctrl, &InventoryHomeController::changed, this, &InventoryHomeView::buildView);
    applySizes();
    // The controller is shared and may already hold a loaded model, so the view is filled now
    // instead of waiting for the next changed signal.
    buildView();
}

InventoryHomeView::~InventoryHomeView() = default;

void InventoryHomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the flag ties the first load to the
    // first one.
    if (m_shown)
        return;
    m_shown = true;
    const QPointer<InventoryHomeView> self(this);
    // A zero timer runs once control is back in the event loop, so the load does not hold up this
    // show event.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->afterFirstFrame();
    });
}

void InventoryHomeView::afterFirstFrame()
{
    if (m_collapseProvider)
        m_collapseProvider->setCollapse(StoreSettings::defaultSidebarUserPreference, true);
    // m_isDataLoaded means the load was asked for, not that it has finished; without a controller
    // it stays false. refreshInventoryData does not look at it.
    if (!m_isDataLoaded && m_ctrl) {
        m_ctrl->getData(this);
        m_isDataLoaded = true;
    }
    if (hooks().fetchTransferStores)
        fireAndForget(hooks().fetchTransferStores(this), QStringLiteral("the transferable stores"));
}

void InventoryHomeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applySizes();
}

void InventoryHomeView::applySizes()
{
    // Sizes follow the window, not this widget. At 1600 × 900 the side margin rounds from 35.2 to
    // 35, the gap under the cards is 45 and the side box 65.
    const QSizeF window = Responsive::windowSize(this);
    const CardGeometry g = cardGeometryFor(window);
    const int side = int(std::lround(g.sideMargin));
    m_rowLayout->setContentsMargins(side, int(g.topMargin), side, 0);
    m_rowLayout->setSpacing(int(g.gap));
    for (InventoryValueCard *card : std::as_const(m_cards))
        card->setFixedHeight(int(std::lround(g.cardHeight)));
    m_gap->setFixedHeight(int(std::lround(window.height() * 0.05)));
    // The strip keeps the row's side margins.
    m_stripLayout->setContentsMargins(side, 0, side, 0);
    m_sideBox->setFixedHeight(int(std::lround(window.height() * 0.072)));
}

void InventoryHomeView::buildView()
{
    if (!m_ctrl)
        return;
    const InventoryHomeModel &model = m_ctrl->inventoryHomeModel;
    for (int i = 0; i < m_cards.size(); ++i) {
        const InventoryExpiry entry = model.cardEntry(kCards[i].entryPosition);
        m_cards.at(i)->setValue(valueOf(model, i), !entry.inventoryList.isEmpty());
    }
    // Outside the loop, so the strip is updated even for a role that has no value cards.
    m_expiry->setMonths(model.inventoryExpiryList);
}

void InventoryHomeView::openCard(int index)
{
    if (!m_ctrl || index < 0 || index >= 4)
        return;
    // The row index picks the table line, whose position and type go to the opener; the callback
    // starts a fresh load when the page is destroyed while its page stack still exists.
    const CardKind &kind = kCards[index];
    const QPointer<InventoryHomeView> self(this);
    openInventoryTable(m_ctrl->inventoryHomeModel.cardEntry(kind.entryPosition), kind.type, [self] {
        if (self)
            self->refreshInventoryData();
    });
}

void InventoryHomeView::updateShowAddButton()
{
    m_showAddButton = UIComponentEntitlementController::getUIControlForRole(QStringLiteral("inventory_plus_icon"));
    Logger::writeLog(QStringLiteral("showAddButton: ") + (m_showAddButton ? QStringLiteral("true") : QStringLiteral("false")));
}

void InventoryHomeView::togglePlusMenu()
{
    const bool open = !CommonStructureView::showOptionWidget;
    CommonStructureView::setShowOptionWidget(open);
    // The open menu has the keys, however it was opened: left in the search bar, Enter
    // would search instead of opening the entry the menu shows.
    if (open && m_plusMenu)
        m_plusMenu->focusFirstEntry();
}

void InventoryHomeView::closePlusMenu()
{
    CommonStructureView::setShowOptionWidget(false);
    // Gives the focus back to the icon that opens the menu, so the keys do not stay with an entry
    // that is no longer shown.
    if (QAbstractButton *icon = m_scaffold ? m_scaffold->optionsButton() : nullptr)
        icon->setFocus(Qt::OtherFocusReason);
}

void InventoryHomeView::openFromPlusMenu(const QString &screenClass)
{
    // The open flag is every scaffold's: left set, the next page would show an options box too.
    CommonStructureView::setShowOptionWidget(false);
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator) {
        Logger::writeLog(QStringLiteral("INVENTORY  | No page stack to open ") + screenClass + QStringLiteral(" on"));
        return;
    }
    // Nothing of the home is loaded again when that page closes.
    navigator->pushNamed(screenClass);
}

void InventoryHomeView::refreshInventoryData()
{
    if (!m_ctrl)
        return;
    // The load empties the strip, the card entries and the summaries first, handing the
    // old rows to a worker.
    m_ctrl->getData(this);
}

} // namespace InventoryHome
