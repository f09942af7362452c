/*
 * Builds the purchase screen as two tab pages over one controller and its model, and redraws both
 * pages from that model. Clicks go to the controller or open a dialog, and the controller's
 * changed signal brings control back through rebuild() into each panel's refresh(). build() has to
 * create the controller before the panels, which take a reference to it, and opens it before
 * connecting that signal. The dialogs are coroutines that can still be waiting when the screen is
 * gone, so what they use after a wait is held through guarded pointers.
 */
#include "purchase/list/views/manage_purchase_order.h"

#include "core/logging/logger.h"
#include "core/navigation/screen_factory.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "purchase/list/views/purchase_list_rows.h"
#include "purchase/list/views/supplier_content.h"
#include "purchase/models/purchase_view_model.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/dialog_card.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/focus_helper.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/responsive.h"
#include "widgets/rounded_frame.h"
#include "widgets/search/common_search.h"
#include "widgets/styles.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("PURCHASE   | ");

// Turns a colour into style sheet text. The mask drops the alpha byte and the padding keeps six
// digits, so 0xFF00800A becomes "#00800a"; without the mask the alpha would add two digits, and
// without the padding the leading zeros would be lost.
QString hex(QRgb colour)
{
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// StrongFocus lets the button take the keys by click as well as by Tab, and the style sheet paints
// the focused state, since an auto-raised button has no frame of its own at rest.
QToolButton *toolIcon(AppIcons::Kind kind, const QString &name, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(AppIcons::icon(kind, QColor(AppColors::brown)));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(QStringLiteral("QToolButton:focus { background: %1; border-radius: 4px; }")
                              .arg(hex(AppColors::focus)));
    return button;
}

QLabel *bold(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Constructed during static initialisation, so it needs no call from elsewhere. The factory
// ignores its arguments and returns a screen without a parent, which the caller has to place or
// delete.
const ScreenRegistration purchaseListRegistration(QStringLiteral("managePurchaseOrder"),
                                                  [](const QVariantList &) { return new ManagePurchaseOrder; });

} // namespace

// ---- the purchase list panel ----

PurchaseListPanel::PurchaseListPanel(PurchaseListController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("purchaseListPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(buildHeading());

    // Page 0 holds the rows and page 1 the loading picture, in both stacks. showsLoading() and
    // refresh() address the pages by these numbers, so the order of the addWidget calls matters.
    m_listArea = new QStackedWidget(this);
    m_rows = new PurchaseListRows(m_controller, PurchaseListRows::Kind::PurchaseList, m_listArea);
    m_listArea->addWidget(m_rows);
    m_listArea->addWidget(loadingPicture());
    // The stretch of 3 here against 2 for the saved rows splits the spare height: of 500 pixels
    // the upper list gets about 300 and the lower one about 200.
    column->addWidget(m_listArea, 3);

    m_addRow = new QPushButton(AppIcons::icon(AppIcons::Kind::Add, QColor(AppColors::darkGreen)),
                               QStringLiteral("Add row"), this);
    m_addRow->setObjectName(QStringLiteral("addRow"));
    m_addRow->setFocusPolicy(Qt::StrongFocus);
    m_addRow->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                           " padding: 6px 16px; } QPushButton:focus { border: 2px solid %4; }")
                                .arg(hex(AppColors::addRowGrey), hex(AppColors::darkGreen), hex(AppColors::grey),
                                     hex(AppColors::focus)));
    connect(m_addRow, &QPushButton::clicked, this, [this] { m_controller.addRow(); });
    auto *addLine = new QHBoxLayout;
    addLine->addWidget(m_addRow);
    addLine->addStretch();
    column->addLayout(addLine);

    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setStyleSheet(QStringLiteral("color: %1;").arg(hex(AppColors::hintGrey)));
    column->addWidget(separator);
    m_laterLabel = new QLabel(this);
    m_laterLabel->setObjectName(QStringLiteral("buyLaterLabel"));
    QFont underlined = m_laterLabel->font();
    underlined.setUnderline(true);
    m_laterLabel->setFont(underlined);
    column->addWidget(m_laterLabel);

    m_laterArea = new QStackedWidget(this);
    m_laterRows = new PurchaseListRows(m_controller, PurchaseListRows::Kind::BuyLater, m_laterArea);
    m_laterArea->addWidget(m_laterRows);
    m_laterArea->addWidget(loadingPicture());
    column->addWidget(m_laterArea, 2);

    // The second of the two filtered widgets; buildHeading() installs the filter on the move
    // button. Each sits next to a row list, where eventFilter() takes over the Tab keys.
    m_addRow->installEventFilter(this);
    // The way out of the rows, matching the way in through eventFilter(): forwards to "Add row",
    // backwards to the last heading button. Returning true reports that the focus has been placed.
    m_rows->onLeave = [this](bool forward) {
        if (forward)
            m_addRow->setFocus(Qt::TabFocusReason);
        else
            m_headingMove->setFocus(Qt::BacktabFocusReason);
        return true;
    };
    // Going back leads to "Add row". Going forward there is no further widget in this panel to
    // name, so the callback sets no focus and returns false.
    m_laterRows->onLeave = [this](bool forward) {
        if (forward)
            return false;
        m_addRow->setFocus(Qt::BacktabFocusReason);
        return true;
    };
    m_laterRows->setLeaveOutside(this);
    // Runs last because it touches widgets made throughout the constructor. Until then both the
    // SKU title and the search box count as visible and the saved-for-later label has no text.
    refresh();
}

// Handles Tab only at the edges of the two row lists. The result of enter() becomes the filter's
// result: true swallows the key, false lets Qt move the focus in its usual order. While loading,
// the rows lie on a hidden page, so the keys are left to Qt.
bool PurchaseListPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier, so both forms are
    // accepted. The plain Tab test below excludes them, otherwise the second form would count as
    // both directions.
    const bool backtab = key->key() == Qt::Key_Backtab
        || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    const bool tab = !backtab && key->key() == Qt::Key_Tab;
    if (watched == m_headingMove && tab && !showsLoading())
        return m_rows->enter(true);
    if (watched == m_addRow && tab && !showsLoading())
        return m_laterRows->enter(true);
    if (watched == m_addRow && backtab && !showsLoading())
        return m_rows->enter(false);
    return false;
}

// Called once for each stack, because a widget can have only one parent and the two pictures are
// shown together. The stack takes over the label when it is added, and the movie belongs to the
// label. The movie is not started here; refresh() does that when loading begins.
QWidget *PurchaseListPanel::loadingPicture()
{
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("loadingPicture"));
    label->setAlignment(Qt::AlignCenter);
    auto *movie = new QMovie(QStringLiteral(":/assets/images/loadingGif.gif"), QByteArray(), label);
    movie->setScaledSize(QSize(60, 60));
    label->setMovie(movie);
    return label;
}

// Creates the heading widgets that refresh() and eventFilter() later use, so it has to run before
// either. Each cell takes its stretch from PurchaseListRows, which keeps the column proportions in
// one place instead of repeating them here.
QWidget *PurchaseListPanel::buildHeading()
{
    auto *heading = new QWidget(this);
    heading->setObjectName(QStringLiteral("purchaseListHeading"));
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(4, 2, 4 + 14, 2);
    row->setSpacing(6);
    using R = PurchaseListRows;
    auto add = [row](QWidget *w, R::Column column) { row->addWidget(w, R::stretchOf(column)); };

    m_headingTick = new QCheckBox(heading);
    m_headingTick->setObjectName(QStringLiteral("headingTick"));
    // Uses clicked, which setChecked() does not emit, so only a real click changes the ticks of
    // the rows; refresh() can copy the model's state into the box without starting a bulk change.
    connect(m_headingTick, &QCheckBox::clicked, this, [this](bool on) {
        m_controller.makeAllCheckBoxValueChangeLeft(on);
    });
    add(m_headingTick, R::ColTick);
    add(bold(QStringLiteral("S.No."), heading), R::ColSNo);
    // An empty cell that takes up the stretch of the info column. Without it all the headings
    // after it would shift left.
    add(new QWidget(heading), R::ColInfo);

    // "SKU Name" with its search icon, or the search box in its place.
    auto *skuCell = new QWidget(heading);
    auto *skuStack = new QHBoxLayout(skuCell);
    skuStack->setContentsMargins(0, 0, 0, 0);
    m_skuHeading = new QWidget(skuCell);
    auto *titleRow = new QHBoxLayout(m_skuHeading);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(bold(QStringLiteral("SKU Name"), m_skuHeading));
    m_searchOpen = toolIcon(AppIcons::Kind::Search, QStringLiteral("openSearch"), QStringLiteral("Search"), m_skuHeading);
    // The keys follow the box: into it when it opens, back to its icon when it closes (the
    // clicked icon is hidden, which would otherwise pass them on to the top bar).
    connect(m_searchOpen, &QToolButton::clicked, this, [this] {
        // The open state is read after the toggle, so it names the new state. The cast gives both
        // branches of the conditional the common type QWidget*. m_searchBox is created further
        // down, which works because the lambda captures this and reads the member at the click.
        m_controller.toggleSkuSearch();
        FocusHelper::requestFocusSafely(m_controller.model().skuSearchOpen() ? static_cast<QWidget *>(m_searchBox)
                                                                             : m_searchOpen);
    });
    titleRow->addWidget(m_searchOpen);
    titleRow->addStretch();
    skuStack->addWidget(m_skuHeading);
    m_searchRow = new QWidget(skuCell);
    auto *searchLine = new QHBoxLayout(m_searchRow);
    searchLine->setContentsMargins(0, 0, 0, 0);
    m_searchBox = new QLineEdit(m_searchRow);
    m_searchBox->setObjectName(QStringLiteral("skuSearchBox"));
    m_searchBox->setPlaceholderText(QStringLiteral("Search SKU..."));
    // A quarter of the window width at the time the panel is built, cut to whole pixels: 1366
    // gives 341. The width is fixed, so resizing the window later does not change it.
    m_searchBox->setFixedWidth(int(Responsive::windowSize(this).width() / 4));
    // textEdited reports typing but not setText(), so the text refresh() writes into the box does
    // not start another search. The query is stored before the search runs; a refresh caused by
    // the search then finds box and model equal and leaves the text being typed alone.
    connect(m_searchBox, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_controller.model().skuSearchQuery() = text;
        m_controller.searchSkuInPurchaseList(text);
    });
    m_searchClose = toolIcon(AppIcons::Kind::Close, QStringLiteral("closeSearch"), QStringLiteral("Close"), m_searchRow);
    connect(m_searchClose, &QToolButton::clicked, this, [this] {
        m_controller.toggleSkuSearch();
        FocusHelper::requestFocusSafely(m_controller.model().skuSearchOpen() ? static_cast<QWidget *>(m_searchBox)
                                                                             : m_searchOpen);
    });
    searchLine->addWidget(m_searchBox);
    searchLine->addWidget(m_searchClose);
    searchLine->addStretch();
    skuStack->addWidget(m_searchRow);
    add(skuCell, R::ColSku);

    add(bold(QStringLiteral("Current Quantity"), heading), R::ColCurrent);
    add(bold(QStringLiteral("Buying Quantity"), heading), R::ColBuying);
    auto *supplierCell = new QWidget(heading);
    auto *supplierLine = new QHBoxLayout(supplierCell);
    supplierLine->setContentsMargins(0, 0, 0, 0);
    supplierLine->addWidget(bold(QStringLiteral("Supplier"), supplierCell));
    m_filter = toolIcon(AppIcons::Kind::FilterList, QStringLiteral("supplierFilter"), QStringLiteral("Filter"), supplierCell);
    // One button with two meanings: with a filter applied it removes it, otherwise it asks for the
    // dialog by signal. The panel does not open the dialog itself; ManagePurchaseOrder connects to
    // filterRequested and does so.
    connect(m_filter, &QToolButton::clicked, this, [this] {
        if (m_controller.model().supplierFilterApplied())
            m_controller.undoFilterList();
        else
            Q_EMIT filterRequested();
    });
    supplierLine->addWidget(m_filter);
    supplierLine->addStretch();
    add(supplierCell, R::ColSupplier);

    auto *later = new QPushButton(QStringLiteral("Buy Later"), heading);
    later->setObjectName(QStringLiteral("headingBuyLater"));
    later->setFocusPolicy(Qt::StrongFocus);
    later->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 3px;"
                                        " padding: 2px 6px; font-size: 11px; } QPushButton:focus { border: 2px solid %2; }")
                             .arg(hex(AppColors::grey), hex(AppColors::focus)));
    connect(later, &QPushButton::clicked, this, [this] { m_controller.onBuyLaterSelected(); });
    add(later, R::ColBuyLater);
    QToolButton *remove = toolIcon(AppIcons::Kind::Delete, QStringLiteral("headingDelete"), QStringLiteral("Delete"), heading);
    // Replaces the brown icon that toolIcon() has just set with a grey one.
    remove->setIcon(AppIcons::icon(AppIcons::Kind::Delete, QColor(AppColors::grey)));
    connect(remove, &QToolButton::clicked, this, [this] { m_controller.parentDeleteFun(); });
    add(remove, R::ColDelete);
    QToolButton *move = toolIcon(AppIcons::Kind::ArrowForward, QStringLiteral("headingMove"),
                                 QStringLiteral("Move to purchase order"), heading);
    connect(move, &QToolButton::clicked, this, [this] { m_controller.moveTickedRows(); });
    add(move, R::ColMove);
    // Kept as a member because this is the last heading control: Tab from here enters the rows,
    // and leaving the rows backwards returns here. A button added after it would have to take over
    // both roles.
    m_headingMove = move;
    move->installEventFilter(this);
    return heading;
}

// Asking the upper stack is enough, since refresh() switches both stacks by the same flag.
bool PurchaseListPanel::showsLoading() const
{
    return m_listArea->currentIndex() == 1;
}

// Copies the model's state into the widgets and can be called at any time after construction. It
// redraws everything instead of working out what changed, so each write below must be harmless
// when nothing did.
void PurchaseListPanel::refresh()
{
    PurchaseViewModel &model = m_controller.model();
    {
        // Keeps the tick box silent while it takes over the model's value, so that no listener
        // mistakes the redraw for a user's choice. The inner braces end the blocking right after
        // it.
        const QSignalBlocker blocker(m_headingTick);
        m_headingTick->setChecked(model.selectAllTicked());
    }
    const bool searching = model.skuSearchOpen();
    m_skuHeading->setVisible(!searching);
    m_searchRow->setVisible(searching);
    // Writes only on a difference, because setText() moves the cursor to the end and clears the
    // undo history, which would disturb someone typing in the middle of the text.
    if (m_searchBox->text() != model.skuSearchQuery())
        m_searchBox->setText(model.skuSearchQuery());
    m_filter->setIcon(AppIcons::icon(AppIcons::Kind::FilterList,
                                     QColor(model.supplierFilterApplied() ? AppColors::orange : AppColors::brown)));
    m_filter->setProperty("highlighted", model.supplierFilterApplied());

    const bool loading = model.purchaseListLoading();
    // Both lists follow one loading flag. The movie runs only while its page is shown; stopping it
    // saves the timer and the decoding of frames nobody sees. The cast and the movie() test skip a
    // page 1 that is not an animated label.
    for (QStackedWidget *area : {m_listArea, m_laterArea}) {
        area->setCurrentIndex(loading ? 1 : 0);
        if (auto *picture = qobject_cast<QLabel *>(area->widget(1)); picture && picture->movie()) {
            if (loading)
                picture->movie()->start();
            else
                picture->movie()->stop();
        }
    }
    m_laterLabel->setText(QStringLiteral("Saved for later (") + QString::number(model.buyLaterList().size())
                          + QStringLiteral(" items)"));
    m_rows->refresh();
    m_laterRows->refresh();
}

// ---- the screen ----

PurchaseListController::Services ManagePurchaseOrder::standardServices()
{
    PurchaseListController::Services services = PurchaseListController::Services::standard();
    // The service is a plain callback and cannot wait, so fireAndForget takes the dialog's task
    // and the controller carries on while the notice is open.
    services.showMissingSupplier = [](QWidget *context, int rowNumber) {
        fireAndForget(showPopup(context, rowNumber), QStringLiteral("showPopup"));
    };
    return services;
}

// Works on the model shared by the session, so the working list is not tied to the life of one
// screen. The empty braces leave the timer intervals at the defaults of their type.
ManagePurchaseOrder::ManagePurchaseOrder(QWidget *parent) : QWidget(parent)
{
    build(PurchaseViewModel::session(), standardServices(), {});
}

ManagePurchaseOrder::ManagePurchaseOrder(PurchaseViewModel &model, PurchaseListController::Services services,
                                         PurchaseListController::Intervals intervals, QWidget *parent)
    : QWidget(parent)
{
    build(model, std::move(services), intervals);
}

// A widget can be deleted without ever receiving a close event, so the controller is closed here
// too. After an ordinary close this is the second call for the same controller, which means
// close() has to accept being called twice.
ManagePurchaseOrder::~ManagePurchaseOrder()
{
    if (m_controller)
        m_controller->close();
}

void ManagePurchaseOrder::closeEvent(QCloseEvent *event)
{
    m_controller->close();
    QWidget::closeEvent(event);
}

// The shared part of both constructors; it runs once per screen. The controller comes first,
// because both panels bind to it in their constructors. The tab strip can be made before the pages
// since its handlers read m_pages and the panels only on a click.
void ManagePurchaseOrder::build(PurchaseViewModel &model, PurchaseListController::Services services,
                                PurchaseListController::Intervals intervals)
{
    setObjectName(QStringLiteral("managePurchaseOrder"));
    setProperty("screenClass", QStringLiteral("managePurchaseOrder"));
    m_controller = new PurchaseListController(model, std::move(services), intervals, this, this);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("purchaseListContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    auto *title = bold(QStringLiteral("Manage Purchases: Create Purchase Order"), content);
    title->setObjectName(QStringLiteral("screenHeading"));
    column->addWidget(title);
    column->addWidget(buildTabs());

    // The page order must match the tab order in buildTabs(): 0 for the purchase list, 1 for the
    // purchase order. setCurrentTab() uses one index for both.
    m_pages = new QStackedWidget(content);
    m_pages->setObjectName(QStringLiteral("tabPages"));
    m_listPanel = new PurchaseListPanel(*m_controller, m_pages);
    m_orderPanel = new PurchaseOrderPanel(*m_controller, m_pages);
    m_pages->addWidget(m_listPanel);
    m_pages->addWidget(m_orderPanel);
    column->addWidget(m_pages, 1);
    connect(m_listPanel, &PurchaseListPanel::filterRequested, this, [this] {
        // The callback runs after the dialog has closed, and the controller may be gone by then.
        // It therefore captures a guarded pointer, not this, and does nothing once that is null.
        const QPointer<PurchaseListController> controller(m_controller);
        fireAndForget(filterDialog(this, m_controller->model(),
                                   [controller] {
                                       if (controller)
                                           controller->filterList();
                                   }),
                      QStringLiteral("filterDialog"));
    });

    m_message = new QLabel(content);
    m_message->setObjectName(QStringLiteral("bottomMessage"));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(hex(AppColors::darkRed)));
    m_message->hide();
    column->addWidget(m_message);

    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.isNewTempDesign = true;
    m_scaffold = new CommonStructureView(content, [](QJsonObject) {}, [] {}, QStringLiteral("Purchase"), false,
                                         options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Opened before the screen listens: the list is read and drawn once, not at each step.
    m_controller->open();
    connect(m_controller, &ChangeNotifier::changed, this, &ManagePurchaseOrder::rebuild);
    // Draws the state that open() left behind; its change signals had no listener yet, so the
    // badges, the message and the save button would otherwise stay unset until the next change.
    rebuild();
}

// Builds both tabs in one loop, filling slot i of m_tabs, m_badges and m_refresh. The export
// button, the save button and the saving indicator exist for tab 0 alone, so they are single
// members. The strip has no parent until the caller adds it to a layout.
QWidget *ManagePurchaseOrder::buildTabs()
{
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("purchaseTabs"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QStringList labels{QStringLiteral("Purchase List"), QStringLiteral("Purchase Order")};
    for (int i = 0; i < 2; ++i) {
        auto *tab = new QWidget(strip);
        tab->setObjectName(i == 0 ? QStringLiteral("purchaseListTab") : QStringLiteral("purchaseOrderTab"));
        auto *line = new QHBoxLayout(tab);
        line->setContentsMargins(8, 4, 8, 4);
        m_tabs[i] = new QPushButton(labels[i], tab);
        m_tabs[i]->setObjectName(QStringLiteral("tabButton%1").arg(i));
        m_tabs[i]->setCheckable(true);
        m_tabs[i]->setFlat(true);
        m_tabs[i]->setFocusPolicy(Qt::StrongFocus);
        // The unchecked state already reserves a transparent 3 pixel line below the text. Checking
        // a tab changes only colours, so the label does not jump.
        m_tabs[i]->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; border-bottom: 3px solid transparent;"
                                                " padding: 4px; font-weight: bold; }"
                                                " QPushButton:checked { color: %2; border-bottom-color: %3; }"
                                                " QPushButton:focus { background: %4; }")
                                     .arg(hex(AppColors::brown), hex(AppColors::lightBrown), hex(AppColors::orange),
                                          hex(AppColors::focus)));
        // Clicking a checkable button flips it, so a click on the current tab unchecks it first.
        // setCurrentTab() then sets both buttons explicitly and the tab stays checked.
        connect(m_tabs[i], &QPushButton::clicked, this, [this, i] { setCurrentTab(i); });
        line->addWidget(m_tabs[i]);
        m_badges[i] = new QLabel(tab);
        m_badges[i]->setObjectName(QStringLiteral("badge%1").arg(i));
        m_badges[i]->setAlignment(Qt::AlignCenter);
        m_badges[i]->setMinimumWidth(24);
        m_badges[i]->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 10px; padding: 1px 6px;")
                                       .arg(hex(AppColors::teal)));
        line->addWidget(m_badges[i]);
        if (i == 0) {
            m_export = toolIcon(AppIcons::Kind::FileDownload, QStringLiteral("exportReport"),
                                QStringLiteral("Export Report"), tab);
            connect(m_export, &QToolButton::clicked, this, [this] {
                fireAndForget(m_controller->exportReport(), QStringLiteral("exportReport"));
            });
            line->addWidget(m_export);
        }
        m_refresh[i] = toolIcon(AppIcons::Kind::Refresh, QStringLiteral("refresh%1").arg(i), QStringLiteral("Refresh"), tab);
        // Both refresh buttons lead to the same question and the same reload. The index matters
        // only for the log, which records the click on the purchase order tab.
        connect(m_refresh[i], &QToolButton::clicked, this, [this, i] {
            if (i == 1)
                Logger::writeLog(kTag + QStringLiteral("refreshing button click"));
            fireAndForget(showRefreshWarning(), QStringLiteral("showRefreshWarning"));
        });
        line->addWidget(m_refresh[i]);
        if (i == 0) {
            m_save = toolIcon(AppIcons::Kind::Save, QStringLiteral("saveList"), QStringLiteral("Save"), tab);
            connect(m_save, &QToolButton::clicked, this, [this] {
                // rebuild() hides this button during a save, but that depends on a redraw having
                // happened. Asking the controller at the click keeps a second save from starting
                // meanwhile.
                if (!m_controller->isSaving())
                    fireAndForget(m_controller->savePurchaseList(), QStringLiteral("savePurchaseList"));
            });
            line->addWidget(m_save);
            // Takes the place of the save button during a save; rebuild() shows exactly one of the
            // two.
            m_saving = new QWidget(tab);
            m_saving->setObjectName(QStringLiteral("savingIndicator"));
            auto *savingLine = new QHBoxLayout(m_saving);
            savingLine->setContentsMargins(0, 0, 0, 0);
            savingLine->addWidget(new BusySpinner(14, QColor(AppColors::brown), 2, m_saving));
            savingLine->addWidget(new QLabel(QStringLiteral("Saving..."), m_saving));
            line->addWidget(m_saving);
        }
        row->addWidget(tab);
    }
    row->addStretch();
    // Matches page 0, which a new stack shows first. setCurrentTab() cannot be used here, because
    // the pages and the order panel do not exist yet.
    m_tabs[0]->setChecked(true);
    return strip;
}

int ManagePurchaseOrder::currentTab() const
{
    return m_pages->currentIndex();
}

// Keeps the page, the tab buttons and the order panel's active state in step, so tabs should be
// switched through here and not on m_pages. The index has to be 0 or 1: for 2 the stack would keep
// its page while both tabs became unchecked.
void ManagePurchaseOrder::setCurrentTab(int index)
{
    m_pages->setCurrentIndex(index);
    for (int i = 0; i < 2; ++i)
        m_tabs[i]->setChecked(i == index);
    m_orderPanel->setActive(index == 1);
}

// The index goes straight into a two-element array, so it must be 0 or 1. The same holds for
// badge() and refreshButton().
QPushButton *ManagePurchaseOrder::tabButton(int index) const
{
    return m_tabs[index];
}

QLabel *ManagePurchaseOrder::badge(int index) const
{
    return m_badges[index];
}

QToolButton *ManagePurchaseOrder::refreshButton(int index) const
{
    return m_refresh[index];
}

// Runs on each changed signal of the controller. Both panels are redrawn whichever tab is showing,
// which is why setCurrentTab() can switch pages without refreshing anything.
void ManagePurchaseOrder::rebuild()
{
    const PurchaseViewModel &model = m_controller->model();
    m_badges[0]->setText(QString::number(model.purchaseOrderList1().size()));
    m_badges[1]->setText(QString::number(model.totalNumberOfItemsInpurchaseOrder()));
    const bool saving = m_controller->isSaving();
    m_save->setVisible(!saving);
    m_saving->setVisible(saving);
    m_message->setText(m_controller->bottomMessage());
    // An empty message hides the label, so no blank line is left at the bottom of the screen.
    m_message->setVisible(!m_controller->bottomMessage().isEmpty());
    m_listPanel->refresh();
    m_orderPanel->refresh();
}

QCoro::Task<void> ManagePurchaseOrder::showRefreshWarning()
{
    // Taken before the wait, because the screen can be destroyed while the question is open. After
    // co_await, this may no longer be valid and must be reached through self.
    const QPointer<ManagePurchaseOrder> self(this);
    const QSizeF area = Responsive::windowSize(this);
    auto *dialog = new WarningDialog(area.height(), area.width(),
                                     QStringLiteral("Once list is refreshed unsaved changes can not be retrieved."),
                                     QStringLiteral("Do you want to refresh the list?"), QStringLiteral("Yes"), this);
    dialog->setObjectName(QStringLiteral("refreshWarning"));
    dialog->cancelButton()->setText(QStringLiteral("No"));
    const QPointer<WarningDialog> guard(dialog);
    const std::optional<int> code = co_await awaitDialog(dialog);
    // The dialog is a child of the screen and may have been deleted with it, hence the guard.
    // deleteLater() postpones the deletion to the event loop, so a dialog still inside its own
    // signal is not destroyed under it.
    if (guard)
        guard->deleteLater();
    // self is tested first, since nothing of the screen may be touched without it. Only an
    // explicit yes goes on: both an answer of false and an empty optional differ from
    // optional(true) and end the task.
    if (!self || WarningDialog::answerFor(code) != std::optional<bool>(true))
        co_return;
    co_await self->m_controller->refreshPurchaseList();
}

// The number goes into the text as given, so the caller must pass the number shown in the S.No.
// column, not an index from 0. Row number 4 gives "Supplier is empty in item at S.No. 4. Please
// add first then move the item."
QCoro::Task<void> ManagePurchaseOrder::showPopup(QWidget *context, int rowNumber)
{
    co_await WarningDialog::showNotice(context, QStringLiteral("Warning"),
                                       QStringLiteral("Supplier is empty in item at S.No. ") + QString::number(rowNumber)
                                           + QStringLiteral(". Please add first then move the item."),
                                       QStringLiteral("missingSupplierWarning"));
}

// Picking a name writes it to the model at once, while onFilter waits until the dialog has been
// accepted. onFilter is taken by value and so lives in the coroutine across the wait; the model
// reference is used only before it, and the handlers go through modelGuard.
QCoro::Task<void> ManagePurchaseOrder::filterDialog(QWidget *context, PurchaseViewModel &model,
                                                     std::function<void()> onFilter)
{
    const QPointer<PurchaseViewModel> modelGuard(&model);
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(QStringLiteral("filterDialog"));
    DialogCard card = DialogCard::raised(QStringLiteral("filterCard"), QColor(Qt::white), 8, QMargins(16, 12, 16, 16), 12);
    card.card->setMinimumWidth(360);
    auto *title = new QLabel(QStringLiteral("Enter supplier name"));
    title->setObjectName(QStringLiteral("filterTitle"));
    QToolButton *close = card.addClosableTitle(title, QStringLiteral("closeFilter"));
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);

    // A copy taken when the dialog opens. The search below works on it alone, so it does not need
    // the model, and suppliers added meanwhile do not appear.
    const QStringList suppliers = model.supplierSuggestions();
    auto *search = new CommonSearch<QString>(
        [suppliers](QString text) -> QCoro::Task<QList<QString>> {
            QList<QString> options;
            // Matches anywhere in the name and ignores case, so "AB" finds "Cable". An empty text
            // is contained in every name and offers the whole list.
            for (const QString &name : suppliers)
                if (name.contains(text, Qt::CaseInsensitive))
                    options.append(name);
            co_return options;
        },
        [](const QString &name) { return name; },
        [modelGuard](const QString &name) {
            if (modelGuard)
                modelGuard->supplierNameToFilter() = name;
        },
        QStringLiteral("\x01none"), {}, {}, card.card);
    search->setObjectName(QStringLiteral("filterSearch"));
    search->field()->setObjectName(QStringLiteral("filterField"));
    search->field()->setPlaceholderText(QStringLiteral("Supplier name"));
    QObject::connect(search->field(), &QLineEdit::textEdited, dialog, [modelGuard](const QString &text) {
        // Emptying the box empties the filter's name; typing alone leaves it.
        if (text.isEmpty() && modelGuard)
            modelGuard->supplierNameToFilter().clear();
    });
    card.column->addWidget(search);
    auto *filter = new QPushButton(QStringLiteral("Filter"), card.card);
    filter->setObjectName(QStringLiteral("filterButton"));
    filter->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 18px; border-radius: 4px; }"
                                         " QPushButton:focus { border: 2px solid %2; }")
                              .arg(hex(AppColors::teal), hex(AppColors::focus)));
    // Accepting is what sets this button apart from the close button, which rejects; the code
    // after the wait tells them apart by the result.
    QObject::connect(filter, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(filter);
    card.column->addLayout(buttons);
    dialog->setCard(card.card);
    // Done after the card has been handed to the dialog and before the wait, so typing can start
    // as soon as the dialog is open.
    search->field()->setFocus();

    const QPointer<OverlayDialog> guard(dialog);
    const std::optional<int> code = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    // An empty result compares unequal to Accepted, so a dialog that ended without an answer does
    // not filter. onFilter is tested as well, because calling an empty std::function throws.
    if (code == QDialog::Accepted && onFilter)
        onFilter();
}
