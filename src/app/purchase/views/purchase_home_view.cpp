/*
 * Builds the purchase home page: overview cards in a scrolling body, inside a scaffold that
 * carries the options menu. The constructor makes the widgets, and the first show posts
 * afterFirstFrame, which calls the controller's onInit. Each changed signal of the controller then
 * runs buildView, which passes rows, loading state and failure state to the cards. The cards area
 * has no layout of its own, so layoutCards places the cards on show and on resize. Whether the
 * options box is open is static state of CommonStructureView, so it is cleared on construction and
 * again before another screen opens.
 */
#include "purchase/views/purchase_home_view.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/purchase_home_controller.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/views/purchase_overview_card.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/menus/options_menu.h"
#include "widgets/responsive.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Being at namespace scope, the registration happens during static initialisation, without a call
// from elsewhere. The maker ignores its arguments and returns a view without a parent.
const ScreenRegistration purchaseHomeRegistration(QStringLiteral("PurchaseHomeView"),
                                                  [](const QVariantList &) { return new PurchaseHomeView; });

// The options box: a share of the window's height and width.
constexpr double kOptionsHeight = 0.22;
// Both numbers count as shares only because the constructor sets optionsSizeIsWindowShare; a
// window of 1600 x 900 gives a box 256 wide and 198 high.
constexpr double kOptionsWidth = 0.16;

// The fixed part of a card: its object name, heading, column setup, whether it has a "View More"
// pill, and the controller's value for it.
struct CardKind {
    const char *name;
    const char *title;
    PurchaseOverviewCard::Columns columns;
    bool viewMore;
    PurchaseHomeController::Card card;
};

// The table's order is the order on screen, and an index here is also the index in m_cards. The
// outstanding card has to stay last, because the constructor leaves it out by stopping after
// three. The index is not checked, so it must be 0 to 3.
const CardKind &cardKind(int index)
{
    static const CardKind kinds[] = {
        {"purchaseListCard", "Purchase List",
         {QStringLiteral("SKU Name"), QStringLiteral("Quantity"), QStringLiteral("medicine_name"),
          QStringLiteral("buyingQuantity")},
         true, PurchaseHomeController::Card::PurchaseList},
        {"recentPurchasesCard", "Recent 5 Purchases",
         {QStringLiteral("SKU Name"), QStringLiteral("Quantity"), QStringLiteral("skuName"), QStringLiteral("quantity")},
         false, PurchaseHomeController::Card::RecentPurchases},
        {"topSuppliersCard", "Top 5 Suppliers by Pur. Value",
         {QStringLiteral("Supplier"), QStringLiteral("Pur. Value"), QStringLiteral("supplierName"),
          QStringLiteral("purchaseValue")},
         false, PurchaseHomeController::Card::TopSuppliers},
        {"outstandingSuppliersCard", "Top 5 Suppliers by Outstanding",
         {QStringLiteral("Supplier"), QStringLiteral("Out. Value"), QStringLiteral("supplierName"),
          QStringLiteral("totalOutstandingValue")},
         true, PurchaseHomeController::Card::Outstanding},
    };
    return kinds[index];
}

} // namespace

// The screens are looked up by these strings at run time, so the compiler does not notice a name
// that matches no screen.
const QString PurchaseHomeView::kInvoiceScreen = QStringLiteral("PurchaseInvoiceMainView");
const QString PurchaseHomeView::kReturnScreen = QStringLiteral("PurchaseReturnViewWrapper");
const QString PurchaseHomeView::kPurchaseListScreen = QStringLiteral("managePurchaseOrder");
const QString PurchaseHomeView::kSuppliersScreen = QStringLiteral("SuppliersListView");
const QString PurchaseHomeView::kListFetching = QStringLiteral("List fetching is in progress. Please wait for a while.");

// Each bound belongs to the wider arrangement: 799 gives the single list, 800 already gives two
// columns. The ratio of 0 goes with the list only, where layoutCards does not divide by it.
PurchaseHomeView::Arrangement PurchaseHomeView::arrangementFor(double width)
{
    if (width < 800)
        return {false, 1, 0};
    if (width < 900)
        return {true, 2, 1.8};
    if (width < 1200)
        return {true, 3, 1.6};
    return {true, 3, 1.4};
}

PurchaseHomeView::PurchaseHomeView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PurchaseHomeView"));
    m_collapseProvider = SharedStates::get<CollapseProvider>();
    m_ctrl = SharedStates::get<PurchaseHomeController>();
    // Read once, here: a role that changes while the view lives neither adds nor removes the
    // fourth card.
    m_showOutstanding = UIComponentEntitlementController::getUIControlForRole(QStringLiteral("outstanding_supplier_view"));
    // The options box starts closed.
    CommonStructureView::setShowOptionWidget(false);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("purchaseHomeBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    column->setSpacing(kSpacing);
    auto *heading = new QLabel(QStringLiteral("Manage Purchases"), body);
    heading->setObjectName(QStringLiteral("purchaseHomeHeading"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPixelSize(20);
    heading->setFont(headingFont);
    column->addWidget(heading);
    m_cardsArea = new QWidget(body);
    m_cardsArea->setObjectName(QStringLiteral("purchaseHomeCards"));
    // The area's width can change without the view being resized, for instance when the vertical
    // scroll bar appears, so its own resize events are watched too.
    m_cardsArea->installEventFilter(this);
    column->addWidget(m_cardsArea);
    column->addStretch(1);
    const int count = m_showOutstanding ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        const CardKind &kind = cardKind(i);
        auto *card = new PurchaseOverviewCard(QString::fromLatin1(kind.title), kind.columns, kind.viewMore, m_cardsArea);
        card->setObjectName(QString::fromLatin1(kind.name));
        // Null for a card made without "View More". The filter on the pill is what lets
        // eventFilter scroll it into view when it gets the focus.
        if (RaisedButton *pill = card->viewMoreButton()) {
            pill->installEventFilter(this);
            connect(card, &PurchaseOverviewCard::viewMoreRequested, this, [this, i] { viewMore(i); });
        }
        m_cards.append(card);
    }

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("purchaseHomeScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls inside, not to the scrolling area itself.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(body);

    // openAction works by the position of the chosen entry, so reordering these entries means
    // changing it as well.
    m_menu = new OptionsMenu({{QStringLiteral("Create Purchase Invoice"), QStringLiteral("createPurchaseInvoiceOption")},
                              {QStringLiteral("Create Purchase Return"), QStringLiteral("createPurchaseReturnOption")},
                              {QStringLiteral("Create Expiry Return"), QStringLiteral("createExpiryReturnOption")}});
    m_menu->setObjectName(QStringLiteral("purchaseHomeOptions"));
    connect(m_menu, &OptionsMenu::entryChosen, this, &PurchaseHomeView::openAction);
    connect(m_menu, &OptionsMenu::closeRequested, this, &PurchaseHomeView::closeOptions);

    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    options.optionWidget = m_menu;
    options.optionsHeight = kOptionsHeight;
    options.optionsWidth = kOptionsWidth;
    options.optionsSizeIsWindowShare = true;
    // The callback is a plain function without a receiver object, so unlike a connection it does
    // not end with the view; the guarded pointer turns a late call into nothing.
    const QPointer<PurchaseHomeView> self(this);
    m_scaffold = new CommonStructureView(
        m_scroll, [](QJsonObject) {},
        [self] {
            if (self)
                self->toggleOptions();
        },
        QStringLiteral("Purchase"), true, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    if (m_ctrl)
        connect(m_ctrl, &PurchaseHomeController::changed, this, &PurchaseHomeView::buildView);
    // Fills the cards at once with what the session's model already holds, before the controller
    // has been asked to load.
    buildView();
}

PurchaseHomeView::~PurchaseHomeView() = default;

// The cards are placed on each show, but the start-up work is posted only the first time; m_shown
// keeps a page that is hidden and shown again from calling onInit twice.
void PurchaseHomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutCards();
    if (m_shown)
        return;
    m_shown = true;
    const QPointer<PurchaseHomeView> self(this);
    // A zero timer runs once control is back in the event loop, so the start-up work does not run
    // inside the show event.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->afterFirstFrame();
    });
}

// Both pointers are guarded and may be null by now, so each step is skipped on its own.
void PurchaseHomeView::afterFirstFrame()
{
    if (m_collapseProvider)
        m_collapseProvider->setCollapse(StoreSettings::defaultSidebarUserPreference, true);
    if (m_ctrl)
        m_ctrl->onInit(this);
}

void PurchaseHomeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCards();
}

// Watches two kinds of object: the cards area for its resizes and the pills for the focus. It
// consumes nothing itself; the event goes on to the base class, whose filter lets it through.
bool PurchaseHomeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cardsArea && event->type() == QEvent::Resize)
        layoutCards();
    // A pill reached by Tab comes into view.
    if (event->type() == QEvent::FocusIn && qobject_cast<RaisedButton *>(watched))
        m_scroll->ensureWidgetVisible(static_cast<QWidget *>(watched));
    return QWidget::eventFilter(watched, event);
}

// Pushes the current state into the cards and may run any number of times. Rows come from the
// session's model and the failure flag from the controller; the recent purchases and top suppliers
// cards have no loading state and pass false.
void PurchaseHomeView::buildView()
{
    if (!m_ctrl)
        return;
    const PurchaseViewModel &model = PurchaseViewModel::session();
    for (int i = 0; i < m_cards.size(); ++i) {
        const PurchaseHomeController::Card card = cardKind(i).card;
        switch (card) {
        case PurchaseHomeController::Card::PurchaseList:
            m_cards.at(i)->showRows(model.purchaseListData(), model.purchaseListLoading(), m_ctrl->loadFailed(card));
            break;
        case PurchaseHomeController::Card::RecentPurchases:
            m_cards.at(i)->showRows(model.recentPurchaseListData(), false, m_ctrl->loadFailed(card));
            break;
        case PurchaseHomeController::Card::TopSuppliers:
            m_cards.at(i)->showRows(model.topSuppliersListData(), false, m_ctrl->loadFailed(card));
            break;
        case PurchaseHomeController::Card::Outstanding:
            m_cards.at(i)->showRows(model.topOutStandingListDataWithoutSorting(), model.outstandingListLoading(),
                                    m_ctrl->loadFailed(card));
            break;
        }
    }
}

void PurchaseHomeView::layoutCards()
{
    // Setting the area's height at the end can resize it, and eventFilter answers that resize by
    // calling this method again; the flag stops the recursion.
    if (m_inLayout)
        return;
    m_inLayout = true;
    const QSizeF window = Responsive::windowSize(this);
    const double designHeight = PurchaseOverviewCard::heightFor(window.height());
    const double w = m_cardsArea->width();
    const Arrangement arrangement = arrangementFor(w);
    double bottom = 0;
    for (int i = 0; i < m_cards.size(); ++i) {
        PurchaseOverviewCard *card = m_cards.at(i);
        card->setSizes(designHeight, window);
        QRectF cell;
        if (arrangement.grid) {
            // With w = 1000 there are 3 columns of ratio 1.6: a cell is (1000 - 32) / 3 = 322.67
            // wide and 201.67 high. The fourth card (i = 3) falls in row 1, column 0, with its top
            // at 217.67 and its bottom at 419.33, so the area becomes 420 high.
            const double cellWidth = (w - kSpacing * (arrangement.columns - 1)) / arrangement.columns;
            const double cellHeight = cellWidth / arrangement.ratio;
            const int row = i / arrangement.columns;
            const int col = i % arrangement.columns;
            cell = QRectF(col * (cellWidth + kSpacing), row * (cellHeight + kSpacing), cellWidth, cellHeight);
            bottom = std::max(bottom, cell.bottom());
        } else {
            cell = QRectF(0, i * (designHeight + kSpacing), w, designHeight);
            // The list keeps a gap under its last card too, while the grid ends at the bottom of
            // its last row.
            bottom = cell.bottom() + kSpacing;
        }
        card->setGeometry(QRect(QPoint(int(std::lround(cell.left())), int(std::lround(cell.top()))),
                                QSize(int(std::lround(cell.width())), int(std::lround(cell.height())))));
    }
    // The grid does not scroll by itself: the area takes the height of its content.
    m_cardsArea->setFixedHeight(int(std::ceil(bottom)));
    m_inLayout = false;
}

// Works from the shared flag rather than a copy in this view, so it stays right when the box was
// closed by other means.
void PurchaseHomeView::toggleOptions()
{
    const bool open = !CommonStructureView::showOptionWidget;
    CommonStructureView::setShowOptionWidget(open);
    // The open box has the keys, however it was opened.
    if (open)
        m_menu->focusFirstEntry();
}

// Hands the focus back to the scaffold's options button, if it has one, so the keyboard is not
// left in a closed box.
void PurchaseHomeView::closeOptions()
{
    CommonStructureView::setShowOptionWidget(false);
    if (QAbstractButton *icon = m_scaffold->optionsButton())
        icon->setFocus(Qt::OtherFocusReason);
}

void PurchaseHomeView::openAction(int index)
{
    // The open flag is every scaffold's: left set, the next page would show an options box too.
    CommonStructureView::setShowOptionWidget(false);
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator) {
        Logger::writeLog(QStringLiteral("PURCHASE   | No page stack to open a purchase screen on"));
        return;
    }
    // Entry 0 is the invoice. Entries 1 and 2 share the return screen and differ only in its
    // argument: false for the purchase return, true for the expiry return.
    if (index == 0)
        navigator->pushNamed(kInvoiceScreen, {QString()});
    else
        navigator->pushNamed(kReturnScreen, {index == 2});
}

// The wait applies to both pills: while the purchase list loads, the way to the suppliers list is
// held back as well, with a warning instead.
void PurchaseHomeView::viewMore(int card)
{
    if (PurchaseViewModel::session().purchaseListLoading()) {
        showWarningFlashBar(this, kListFetching);
        return;
    }
    Navigator *navigator = GlobalKeyService::navigator();
    if (!navigator) {
        Logger::writeLog(QStringLiteral("PURCHASE   | No page stack to open a purchase screen on"));
        return;
    }
    // Only the purchase list and outstanding cards have a pill, so any card other than the
    // purchase list means the suppliers list.
    navigator->pushNamed(cardKind(card).card == PurchaseHomeController::Card::PurchaseList ? kPurchaseListScreen
                                                                                            : kSuppliersScreen);
}
