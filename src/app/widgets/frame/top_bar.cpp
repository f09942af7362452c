/*
 * Shows the bar above a page: store identity, global search box, environment label, backend status
 * and notification bell. buildView creates the widgets once, applyLayout arranges the three areas
 * for the side panel's state, and rebuild refreshes whatever depends on shared state; the
 * notifiers, the notifications dialog and the search flag all lead to rebuild. A search runs from
 * submitSearch through _triggerGlobalSearch to pushSearchPage. m_isSearchOpen marks a search in
 * progress and keeps focus out of the field until the search page is destroyed. A pop can take the
 * bar away with its page, so delayed steps hold guarded pointers.
 */
#include "widgets/frame/top_bar.h"

#include "core/controllers/top_bar_controller.h"
#include "core/controllers/top_bar_notifications.h"
#include "core/logging/logger.h"
#include "core/models/inventory_search.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/search_focus_hooks.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "widgets/focus_helper.h"
#include "widgets/frame/backend_status_indicator.h"
#include "widgets/frame/top_bar_icon_button.h"
#include "widgets/frame/top_bar_notifications_dialog.h"
#include "widgets/responsive.h"
#include "widgets/rounded_frame.h"
#include "widgets/store/store_dropdown.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Used both to push the search page and to recognise it again in goBack and _triggerGlobalSearch,
// so the two sides have to agree.
const QString kSearchRoute = QStringLiteral("GlobalSearchViewWrapper");
const QString kInventory = QStringLiteral("Inventory");
// pushSearchPage puts this key into the route arguments and marksGlobalSearch looks for it. Only
// its presence counts; the value is not read.
const QString kGlobalSearchKey = QStringLiteral("isGlobalSearch");
const QColor kSearchGreen(AppColors::darkGreen);

void log(const QString &line)
{
    Logger::writeLog(line, true);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A thin vertical line inside the search box.
QFrame *verticalDivider(QWidget *parent)
{
    // Has no colour yet; paintDivider sets it, and again whenever the look changes.
    auto *line = new QFrame(parent);
    line->setFixedSize(1, 24);
    return line;
}

void paintDivider(QFrame *line, const QColor &color)
{
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Styles::cssColor(color)));
}

// Pages opened from a search result carry the same mark as the search page.
bool marksGlobalSearch(const QWidget *page)
{
    for (const QVariant &argument : Navigator::routeArguments(page))
        if (argument.typeId() == QMetaType::QVariantMap && argument.toMap().contains(kGlobalSearchKey))
            return true;
    return false;
}

} // namespace

// The order matters: buildView must create the field before it is registered and filtered, and
// m_row before applyLayout fills it. The notifiers are connected before the fetch, so a change it
// reports reaches rebuild.
TopBar::TopBar(QString screenName, bool isSidePanelCollapsed, QWidget *parent)
    : QWidget(parent), m_screenName(std::move(screenName)), m_isSidePanelCollapsed(isSidePanelCollapsed)
{
    setObjectName(QStringLiteral("topBar"));
    log(QStringLiteral("TOPBAR: initState called - registering focus node immediately"));
    buildView();
    SearchFocusHooks::setSearchFocusNode(m_searchField);
    // Lets eventFilter see focus entering and leaving the field without a line edit subclass.
    m_searchField->installEventFilter(this);
    log(QStringLiteral("TOPBAR: Focus node registered with GlobalSearchFocusService immediately"));

    TopBarController *controller = SharedStates::get<TopBarController>();
    connect(controller, &ChangeNotifier::changed, this, &TopBar::rebuild);
    connect(SharedStates::get<SignedInUserState>(), &ChangeNotifier::changed, this, &TopBar::rebuild);
    applyLayout();
    rebuild();
    // A new session's bell is filled at once, not at the next tick.
    controller->fetchForNewSession();
}

// The field is a child and is deleted only after this body, by the base class, so the filter and
// the registration are withdrawn while it still exists.
TopBar::~TopBar()
{
    log(QStringLiteral("TOPBAR: dispose() called"));
    m_searchField->removeEventFilter(this);
    SearchFocusHooks::clear(m_searchField);
}

// Runs once. Everything gets a parent here and is owned by it, but the three areas are not yet in
// a row: applyLayout does that, and rebuild sets texts, visibility and widths.
void TopBar::buildView()
{
    // Identity: the word mark over the store switcher.
    m_identityArea = new QWidget(this);
    auto *identityRow = new QHBoxLayout(m_identityArea);
    identityRow->setContentsMargins(0, 0, 0, 0);
    auto *identity = new QVBoxLayout;
    identity->setSpacing(0);
    auto *wordMark = new QLabel(QStringLiteral("Brivana"), m_identityArea);
    wordMark->setObjectName(QStringLiteral("wordMark"));
    QFont markFont;
    // The second family is the fallback when the first is not available.
    markFont.setFamilies({QStringLiteral("Brivana_name"), Styles::fontFamily()});
    markFont.setPixelSize(30);
    markFont.setBold(true);
    wordMark->setFont(markFont);
    wordMark->setStyleSheet(QStringLiteral("color: %1;").arg(Styles::cssColor(QColor(AppColors::brown))));
    identity->addWidget(wordMark);
    m_storeDropdown = new StoreDropdown(m_identityArea);
    identity->addWidget(m_storeDropdown, 0, Qt::AlignLeft);
    identityRow->addLayout(identity);
    identityRow->addStretch(1);

    // Search box: back, field, filter, divider, search.
    m_searchArea = new QWidget(this);
    auto *searchAreaRow = new QHBoxLayout(m_searchArea);
    searchAreaRow->setContentsMargins(0, 0, 0, 0);
    m_searchBox = new RoundedFrame(m_searchArea);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setFill(kSearchGreen);
    // Half the height as radius gives the box fully round ends.
    m_searchBox->setRadius(kSearchBoxHeight / 2.0);
    m_searchBox->setFixedHeight(kSearchBoxHeight);
    searchAreaRow->addStretch(1);
    searchAreaRow->addWidget(m_searchBox);
    searchAreaRow->addStretch(1);
    auto *box = new QHBoxLayout(m_searchBox);
    box->setContentsMargins(6, 3, 8, 3);
    box->setSpacing(4);
    m_back = new TopBarIconButton(AppIcons::Kind::ArrowBack, Qt::white, 22, m_searchBox);
    m_back->setObjectName(QStringLiteral("searchBack"));
    m_back->setToolTip(QStringLiteral("Back"));
    connect(m_back, &QToolButton::clicked, this, &TopBar::goBack);
    box->addWidget(m_back);
    m_leftDivider = verticalDivider(m_searchBox);
    box->addWidget(m_leftDivider);

    m_fieldArea = new RoundedFrame(m_searchBox);
    m_fieldArea->setObjectName(QStringLiteral("searchFieldArea"));
    m_fieldArea->setRadius(6);
    auto *fieldRow = new QHBoxLayout(m_fieldArea);
    fieldRow->setContentsMargins(8, 0, 4, 0);
    fieldRow->setSpacing(4);
    m_searchField = new QLineEdit(m_fieldArea);
    m_searchField->setObjectName(QStringLiteral("globalSearchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search Brivana"));
    m_searchField->setFrame(false);
    // The field itself is transparent so that the fill of m_fieldArea, switched by
    // updateSearchLook, shows through.
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    TextStyle{Qt::white, 15, 400}.applyTo(m_searchField);
    // textChanged also fires for changes made in code, so clear() on a filled field updates the
    // look too.
    connect(m_searchField, &QLineEdit::textChanged, this, &TopBar::updateSearchLook);
    connect(m_searchField, &QLineEdit::returnPressed, this, &TopBar::submitSearch);
    fieldRow->addWidget(m_searchField, 1);
    m_clearDivider = verticalDivider(m_fieldArea);
    paintDivider(m_clearDivider, QColor(AppColors::hintGrey));
    fieldRow->addWidget(m_clearDivider);
    m_clear = new TopBarIconButton(AppIcons::Kind::Close, QColor(AppColors::grey), 18, m_fieldArea);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    connect(m_clear, &QToolButton::clicked, this, &TopBar::clearSearch);
    fieldRow->addWidget(m_clear);
    box->addWidget(m_fieldArea, 1);

    m_rightDivider = verticalDivider(m_searchBox);
    box->addWidget(m_rightDivider);
    // No action of its own; it stays for the look and takes no Tab stop.
    m_filter = new TopBarIconButton(AppIcons::Kind::FilterList, Qt::white, 22, m_searchBox);
    m_filter->setObjectName(QStringLiteral("searchFilter"));
    m_filter->setFocusPolicy(Qt::NoFocus);
    m_filter->setCursor(Qt::ArrowCursor);
    box->addWidget(m_filter);
    m_searchDivider = verticalDivider(m_searchBox);
    paintDivider(m_searchDivider, Qt::white);
    box->addWidget(m_searchDivider);
    m_search = new TopBarIconButton(AppIcons::Kind::Search, Qt::white, 22, m_searchBox);
    m_search->setObjectName(QStringLiteral("searchSubmit"));
    m_search->setToolTip(QStringLiteral("Search"));
    connect(m_search, &QToolButton::clicked, this, &TopBar::submitSearch);
    box->addWidget(m_search);

    // Right group: environment, backend badge, bell.
    m_rightArea = new QWidget(this);
    auto *right = new QHBoxLayout(m_rightArea);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addStretch(1);
    // The gaps are widgets rather than fixed spacings because applySizes sets their width from the
    // window.
    m_environmentGapBefore = new QWidget(m_rightArea);
    right->addWidget(m_environmentGapBefore);
    m_environmentBox = new QWidget(m_rightArea);
    auto *environmentRow = new QHBoxLayout(m_environmentBox);
    environmentRow->setContentsMargins(0, 0, 0, 0);
    m_environment = new QLabel(m_environmentBox);
    m_environment->setObjectName(QStringLiteral("environmentLabel"));
    m_environment->setAlignment(Qt::AlignCenter);
    TextStyle{QColor(AppColors::red), 30, 400}.applyTo(m_environment);
    environmentRow->addWidget(m_environment);
    right->addWidget(m_environmentBox);
    m_environmentGapAfter = new QWidget(m_rightArea);
    right->addWidget(m_environmentGapAfter);
    m_backendStatus = new BackendStatusIndicator(m_rightArea);
    right->addWidget(m_backendStatus, 0, Qt::AlignVCenter);
    right->addSpacing(8);
    m_bell = new TopBarIconButton(AppIcons::Kind::Bell, QColor(AppColors::brown), 40, m_rightArea);
    m_bell->setObjectName(QStringLiteral("notificationBell"));
    m_bell->setToolTip(QStringLiteral("Notifications"));
    // The filter reports when the bell is resized, so the badge can be kept in its corner.
    m_bell->installEventFilter(this);
    connect(m_bell, &QToolButton::clicked, this,
            [this] { fireAndForget(_showCustomDialog(), QStringLiteral("notifications dialog")); });
    right->addWidget(m_bell, 0, Qt::AlignVCenter);
    // A child of the bell outside any layout, so it has to be placed with move().
    m_badge = new QLabel(m_bell);
    m_badge->setObjectName(QStringLiteral("notificationBadge"));
    m_badge->setFixedSize(20, 20);
    m_badge->setAlignment(Qt::AlignCenter);
    // Clicks on the badge go through to the bell beneath it.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 10px; font-size: 11px;"
                                          " font-weight: 700;")
                               .arg(Styles::cssColor(QColor(AppColors::red))));

    // Left empty here; applyLayout fills it and refills it when the side panel changes.
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 4, 8, 4);
    m_row->setSpacing(0);

    // One group for Tab: the bar's controls in order, then on to the page.
    setTabOrder(m_storeDropdown, m_back);
    // setTabOrder links two widgets at a time, so each call starts from the widget the one before
    // ended with. A new control has to be worked into this chain.
    setTabOrder(m_back, m_searchField);
    setTabOrder(m_searchField, m_clear);
    setTabOrder(m_clear, m_filter);
    setTabOrder(m_filter, m_search);
    setTabOrder(m_search, m_backendStatus);
    setTabOrder(m_backendStatus, m_bell);
}

// Switches the same three areas between two arrangements. Each branch sets every policy and
// minimum width the other may have left behind.
void TopBar::applyLayout()
{
    // takeAt hands over the layout item. Deleting it removes stretches and spacings for good but
    // leaves the area widgets alive, to be added again below.
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item;
    if (m_isSidePanelCollapsed) {
        // Three areas weighted 1, 2 and 1.
        m_identityArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Ignored makes the layout disregard size hints, so the weights decide the widths;
        // otherwise an area with wide contents would shift the split.
        m_searchArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_rightArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The outer areas never get less than their contents need.
        m_identityArea->setMinimumWidth(m_identityArea->layout()->minimumSize().width());
        m_rightArea->setMinimumWidth(m_rightArea->layout()->minimumSize().width());
        m_row->addWidget(m_identityArea, 1);
        m_row->addWidget(m_searchArea, 2);
        m_row->addWidget(m_rightArea, 1);
    } else {
        // Spread over the row, the free space between the blocks.
        m_identityArea->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        // Takes back the minimum that the collapsed arrangement set.
        m_identityArea->setMinimumWidth(0);
        m_rightArea->setMinimumWidth(0);
        m_searchArea->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        m_rightArea->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        m_row->addWidget(m_identityArea);
        // The blocks do not grow beyond their size hints, and two equal stretches share the rest.
        // With 460 free, the fixed 60 goes first and each stretch gets 200: 260 before the search
        // box, 200 after it.
        m_row->addStretch(1);
        m_row->addSpacing(60);
        m_row->addWidget(m_searchArea);
        m_row->addStretch(1);
        m_row->addWidget(m_rightArea);
    }
    m_row->invalidate();
}

// All widths are shares of the window width. At 1600 the search box is 880 with the panel
// collapsed and 672 otherwise, the gaps are 48 and the environment box is at least 80.
void TopBar::applySizes()
{
    const double W = Responsive::windowSize(this).width();
    const int boxWidth = qMax(1, qRound((m_isSidePanelCollapsed ? 0.55 : 0.42) * W));
    m_searchBox->setFixedWidth(boxWidth);
    // The collapsed arrangement ignores size hints, so without this minimum the area could become
    // narrower than the fixed box inside it.
    m_searchArea->setMinimumWidth(boxWidth);
    const int gap = qRound(0.03 * W);
    m_environmentGapBefore->setFixedWidth(gap);
    m_environmentGapAfter->setFixedWidth(gap);
    m_environmentBox->setMinimumWidth(qRound(0.05 * W));
}

QWidget *TopBar::searchBox() const
{
    return m_searchBox;
}

// Counts shown drafts on top of the two delivery counts: 3 in, 2 by and 1 draft give 6. It reads
// session-wide values, not those of one bar.
qint64 TopBar::notificationSum()
{
    const TopBarNotifications &values = TopBarNotifications::session();
    return values.deliveryInCount + values.deliveryByCount
           + TopBarNotificationsDialog::shownDrafts().size();
}

// The common refresh, which may run at any time on a notifier's signal. On Inventory it also
// empties the search field, so code that needs the text must read it before causing a rebuild, as
// submitSearch does.
void TopBar::rebuild()
{
    if (m_screenName == kInventory)
        m_searchField->clear();
    updateStoreSwitcher();
    updateEnvironment();
    updateBadge();
    applySizes();
    // Called directly because clearing an empty field emits no textChanged; the first rebuild
    // depends on this for the divider colours.
    updateSearchLook();
}

void TopBar::setSidePanelCollapsed(bool collapsed)
{
    if (m_isSidePanelCollapsed != collapsed) {
        m_isSidePanelCollapsed = collapsed;
        applyLayout();
    }
    // Needed after applyLayout because the box width depends on the flag as well: 0.55 or 0.42 of
    // the window.
    rebuild();
}

// The switcher needs both at least two stores and a completed migration; with one store it stays
// hidden whatever the status.
void TopBar::updateStoreSwitcher()
{
    const bool several = SharedStates::get<SignedInUserState>()->userData.entityStores.size() >= 2;
    m_storeDropdown->setVisible(several && SessionContext::currentMigrationStatus == QLatin1String("completed"));
}

// Only the exact value "prod" leaves the label blank. The label is emptied rather than hidden, and
// its box keeps the minimum width from applySizes.
void TopBar::updateEnvironment()
{
    const bool prod = ApiConstants::prodDBHeaders().value(QStringLiteral("environment")) == QLatin1String("prod");
    m_environment->setText(prod ? QString() : QStringLiteral("TEST"));
}

// A sum of zero hides the badge.
void TopBar::updateBadge()
{
    const qint64 sum = notificationSum();
    m_badge->setText(sum > 0 ? QString::number(sum) : QString());
    m_badge->setVisible(sum > 0);
    // Puts the badge in the bell's upper right corner: a bell 48 wide gives x = 28.
    m_badge->move(m_bell->width() - m_badge->width(), 0);
    m_badge->raise();
}

// Switches between two looks: white text straight on the green box while empty, black text on a
// white field once something is typed. Even a single space counts as text here, though
// submitSearch would not search for it.
void TopBar::updateSearchLook()
{
    const bool hasText = !m_searchField->text().isEmpty();
    m_fieldArea->setFill(hasText ? QColor(Qt::white) : QColor(Qt::transparent));
    QPalette palette = m_searchField->palette();
    palette.setColor(QPalette::Text, hasText ? QColor(Qt::black) : QColor(Qt::white));
    QColor hint = hasText ? QColor(AppColors::grey) : QColor(Qt::white);
    if (!hasText)
        hint.setAlphaF(0.7);
    palette.setColor(QPalette::PlaceholderText, hint);
    m_searchField->setPalette(palette);
    // The dividers beside the field keep their room but vanish while there is text.
    const QColor divider = hasText ? QColor(Qt::transparent) : QColor(Qt::white);
    paintDivider(m_leftDivider, divider);
    paintDivider(m_rightDivider, divider);
    // Hidden widgets take no room in the row, so an empty field gets the full width.
    m_clearDivider->setVisible(hasText);
    m_clear->setVisible(hasText);
}

// Every change of the flag goes through rebuild, with its effect on the Inventory field.
void TopBar::setSearchOpen(bool open)
{
    m_isSearchOpen = open;
    rebuild();
}

// Climbs to the ancestor that sits directly in a Navigator: the page carrying this bar, even if
// another page lies on top. A bar outside any Navigator falls back to the global one's current
// page, and the result can be null.
QWidget *TopBar::hostPage() const
{
    for (const QWidget *w = this; w; w = w->parentWidget())
        if (qobject_cast<const Navigator *>(w->parentWidget()))
            return const_cast<QWidget *>(w);
    Navigator *nav = GlobalKeyService::navigator();
    return nav ? nav->currentPage() : nullptr;
}

// The nearest enclosing Navigator wins over the global one. The result can be null, so callers
// check it.
Navigator *TopBar::navigator() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    return GlobalKeyService::navigator();
}

// Tries the cases in order: leave a search page or a page opened from a result, pop an ordinary
// page, reset the search on Inventory when there is nothing to pop, and otherwise show a warning.
void TopBar::goBack()
{
    QWidget *page = hostPage();
    Navigator *nav = navigator();
    if (Navigator::routeName(page) == kSearchRoute || marksGlobalSearch(page)) {
        // Cleared before the pop, since the bar may go together with its page.
        m_searchField->clear();
        if (nav)
            nav->pop();
        return;
    }
    if (nav && nav->canPop()) {
        nav->pop();
        return;
    }
    if (m_screenName == kInventory) {
        SharedStates::get<InventorySearch>()->resetState();
        m_searchField->clear();
        return;
    }
    showWarningFlashBar(this, QStringLiteral("No previous activity found"));
}

// Serves both Enter and the search button. Surrounding spaces are cut off, and a query of spaces
// alone does nothing.
void TopBar::submitSearch()
{
    const QString query = m_searchField->text().trimmed();
    if (query.isEmpty())
        return;
    _triggerGlobalSearch(query);
}

void TopBar::clearSearch()
{
    // Read before clear(), because that triggers updateSearchLook, which hides the button and so
    // takes its focus away.
    const bool hadFocus = m_clear->hasFocus();
    m_searchField->clear();
    if (m_screenName == kInventory)
        SharedStates::get<InventorySearch>()->resetState();
    updateSearchLook();
    // The clear button has just gone; the keyboard continues in the field.
    if (hadFocus)
        m_searchField->setFocus(Qt::OtherFocusReason);
}

// Pushes the search page, or swaps the one already open for a new one. The query is held by value
// because the field it came from may be emptied on the way.
void TopBar::_triggerGlobalSearch(QString query)
{
    log(QStringLiteral("TOPBAR: Triggering global search for: ") + query + QStringLiteral(", currentState: ")
        + flag(m_isSearchOpen));
    // Set before focus is dropped and before navigation starts. On Inventory this already empties
    // the field.
    setSearchOpen(true);
    m_searchField->clearFocus();

    Navigator *nav = navigator();
    const QString routeName = Navigator::routeName(hostPage());
    const bool onSearchPage = routeName == kSearchRoute;
    log(QStringLiteral("TOPBAR: Current route name: ") + routeName + QStringLiteral(", isOnGlobalSearch: ")
        + flag(onSearchPage));
    // The flag is taken back here; left set, it would make _onSearchFocusChange keep pushing focus
    // out of the field.
    if (!nav) {
        log(QStringLiteral("TOPBAR: No navigator to open the search page"));
        setSearchOpen(false);
        return;
    }
    // The steps below can outlast the bar, so they get a guarded pointer instead of this.
    const QPointer<TopBar> self(this);
    if (!onSearchPage) {
        log(QStringLiteral("TOPBAR: Not on search page, pushing new search view"));
        pushSearchPage(self, nav, query, m_screenName);
        return;
    }

    log(QStringLiteral("TOPBAR: Already on search page, replacing via pop+push"));
    setSearchOpen(false);
    // Copied while the bar surely exists; after the pop no member of this is touched.
    const QString screenName = m_screenName;
    nav->pop();
    // This bar goes with the page it stood on; the new page is pushed only
    // while the stack is still as the pop left it (the user has not moved on).
    const QPointer<Navigator> navigator(nav);
    const QPointer<QWidget> beneath(nav->currentPage());
    // The timer hangs on the navigator and not on the bar: it lapses if the navigator goes, but
    // still runs when the bar is gone.
    QTimer::singleShot(kSearchReplaceDelayMs, nav, [self, navigator, beneath, query, screenName] {
        // If another page has been opened during the delay, currentPage() is no longer beneath and
        // the search is dropped.
        if (!navigator || !beneath || navigator->currentPage() != beneath)
            return;
        const bool barMounted = self && GlobalKeyService::isMounted(QPointer<QWidget>(self.data()));
        if (barMounted)
            self->setSearchOpen(true);
        log(QStringLiteral("TOPBAR: After pop+delay, pushing new search view"));
        // A bar that is gone or no longer mounted is passed as null: the page still opens, but no
        // bar waits for it to close.
        pushSearchPage(barMounted ? self : QPointer<TopBar>(), navigator, query, screenName);
    });
}

// Uses nothing of a bar except through the guarded pointer, so the delayed push can call it after
// the bar has gone.
void TopBar::pushSearchPage(const QPointer<TopBar> &bar, Navigator *navigator, const QString &query,
                            const QString &screenName)
{
    // The arguments are positional: query, originating screen, then the map with the mark that
    // marksGlobalSearch finds.
    QWidget *page = navigator->pushNamed(kSearchRoute, {query, screenName, QVariantMap{{kGlobalSearchKey, true}}});
    if (!bar)
        return;
    // Waiting for the page's destruction covers every way of closing it. With the bar as context,
    // the connection ends if the bar goes first.
    connect(page, &QObject::destroyed, bar.data(), [bar] {
        if (!bar || !GlobalKeyService::isMounted(QPointer<QWidget>(bar.data())))
            return;
        log(QStringLiteral("TOPBAR: Search navigation completed, resetting state"));
        bar->setSearchOpen(false);
        bar->m_searchField->clear();
    });
}

// Runs on focus in and focus out alike; the hasFocus() test below lets only a gain have an effect.
void TopBar::_onSearchFocusChange()
{
    if (SearchFocusHooks::focusBypassActive()) {
        log(QStringLiteral("TOPBAR: Focus bypass active, allowing focus during F2"));
        return;
    }
    if (m_isSearchOpen && m_searchField->hasFocus()) {
        log(QStringLiteral("TOPBAR: Preventing focus while global search is open"));
        // Not inside the focus change itself: Qt is still handing the focus over.
        QTimer::singleShot(0, m_searchField, [this] {
            // Everything is tested again, since the search may have closed, focus moved on or the
            // bypass begun before the timer fires.
            if (m_isSearchOpen && m_searchField->hasFocus() && !SearchFocusHooks::focusBypassActive())
                m_searchField->clearFocus();
        });
    }
}

// After the await only the local guard is used, not this. The dialog is a child of the bar and may
// have been deleted with it by then.
QCoro::Task<void> TopBar::_showCustomDialog()
{
    auto *dialog = new TopBarNotificationsDialog(this);
    const QPointer<TopBarNotificationsDialog> guard(dialog);
    // Keeps the badge in step while the dialog is still open.
    connect(dialog, &TopBarNotificationsDialog::valuesChanged, this, &TopBar::rebuild);
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}

// Acts on the first show only, so returning to the page later does not move the focus.
void TopBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstShown)
        return;
    m_firstShown = true;
    // The field takes the focus when first shown, unless a control of its page already has it.
    QTimer::singleShot(0, this, [this] {
        QWidget *page = hostPage();
        QWidget *scope = page ? page : window();
        QWidget *focused = QApplication::focusWidget();
        // Focus counts as taken only on a descendant of the page. The page itself, a widget
        // elsewhere or one marked bindsNoKeys does not keep the field from getting it.
        const bool taken = focused && focused != scope && scope->isAncestorOf(focused)
                           && !focused->property("bindsNoKeys").toBool();
        if (!taken)
            FocusHelper::requestFocusSafely(m_searchField);
    });
}

// The sizes follow the window width, so they are worked out again here.
void TopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applySizes();
}

// Only watches: the events are passed on through the base class, so field and bell still handle
// them as usual.
bool TopBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        _onSearchFocusChange();
    else if (watched == m_bell && event->type() == QEvent::Resize)
        m_badge->move(m_bell->width() - m_badge->width(), 0);
    return QWidget::eventFilter(watched, event);
}
