/*
 * Runs a table column's header: a label, an optional sort button and a menu button, with a popup
 * menu built anew each time it opens. Sorting can start at the button, which steps through the
 * states, or in the menu, which names one; both store the state, run the matching callback and
 * then refresh the icon. Filter values return through handleFilterApply and are kept to preselect
 * the next menu. The header sorts and filters nothing itself; the callbacks in m_params do that.
 */
#include "widgets/menus/column_header_options.h"

#include "widgets/dropdowns/dropdown_layer.h"
#include "widgets/menus/column_options_modal.h"
#include "widgets/responsive.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kBlue(0xFF2196F3);
const QColor kGrey600(0xFF757575);
constexpr int kActiveIconSize = 25;
constexpr int kIdleIconSize = 16;
constexpr int kPanelPadding = 12;

QToolButton *iconButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // Clicking a header button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 4px; padding: 0px; }"
                                         "QToolButton:hover { background: rgba(0, 0, 0, 20); }"));
    return button;
}
} // namespace

ColumnHeaderOptions::ColumnHeaderOptions(ColumnHeaderParams params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_sortState(m_params.initialSortState)
{
    setObjectName(QStringLiteral("columnHeaderOptions"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    // The header takes the caller's label over, or makes an empty one. The pointer in m_params is
    // then cleared, leaving m_label as the one reference to it here.
    m_label = m_params.label ? m_params.label : new QLabel(this);
    m_params.label = nullptr;
    m_label->setParent(this);
    m_label->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its presses are caught in eventFilter.
    m_label->installEventFilter(this);
    row->addWidget(m_label, 1);

    if (m_params.isSortable) {
        m_sortButton = iconButton(this);
        m_sortButton->setObjectName(QStringLiteral("sortIndicator"));
        connect(m_sortButton, &QToolButton::clicked, this, &ColumnHeaderOptions::handleSortTap);
        row->addWidget(m_sortButton);
    }
    m_menuButton = iconButton(this);
    m_menuButton->setObjectName(QStringLiteral("columnMenuButton"));
    m_menuButton->setIcon(AppIcons::icon(AppIcons::Kind::MoreVert, kGrey600));
    m_menuButton->setIconSize(QSize(kIdleIconSize, kIdleIconSize));
    connect(m_menuButton, &QToolButton::clicked, this, &ColumnHeaderOptions::showCustomMenu);
    row->addWidget(m_menuButton);
    updateIndicator();
}

ColumnHeaderOptions::~ColumnHeaderOptions()
{
    // An open menu goes with its header. It is deleted at once, not deferred as in closeMenu,
    // because the resize handler connected in showCustomMenu uses this header.
    if (m_layer)
        delete m_layer.data();
}

AppIcons::Kind ColumnHeaderOptions::sortIconKind() const
{
    switch (m_sortState) {
    case SortState::ascending:
        return AppIcons::Kind::ArrowUpwardSmall;
    case SortState::descending:
        return AppIcons::Kind::ArrowDownwardSmall;
    case SortState::none:
        break;
    }
    return AppIcons::Kind::UnfoldMore;
}

int ColumnHeaderOptions::sortIconSize() const
{
    return m_sortActive ? kActiveIconSize : kIdleIconSize;
}

QColor ColumnHeaderOptions::sortColor() const
{
    return m_sortActive ? kBlue : kGrey600;
}

void ColumnHeaderOptions::updateIndicator()
{
    // A column that is not sortable has no sort button, so there is nothing to refresh.
    if (!m_sortButton)
        return;
    const int size = sortIconSize();
    m_sortButton->setIcon(AppIcons::icon(sortIconKind(), sortColor()));
    m_sortButton->setIconSize(QSize(size, size));
    // A QIcon does not tell which symbol it was made from, so the name is kept as a property that
    // can be read back.
    m_sortButton->setProperty("iconName", AppIcons::name(sortIconKind()));
}

// Each callback is optional; without one, the header still changes its state and icon, but nothing
// is reported.
void ColumnHeaderOptions::runSortCallback(SortState state)
{
    switch (state) {
    case SortState::none:
        if (m_params.onClearSort)
            m_params.onClearSort();
        break;
    case SortState::ascending:
        if (m_params.onSortAscending)
            m_params.onSortAscending();
        break;
    case SortState::descending:
        if (m_params.onSortDescending)
            m_params.onSortDescending();
        break;
    }
}

void ColumnHeaderOptions::handleSortTap()
{
    if (!m_params.isSortable)
        return;
    // Three taps from none give ascending, descending and none again, and the third runs
    // onClearSort.
    SortState next = SortState::none;
    switch (m_sortState) {
    case SortState::none:
        next = SortState::ascending;
        break;
    case SortState::ascending:
        next = SortState::descending;
        break;
    case SortState::descending:
        next = SortState::none;
        break;
    }
    m_sortState = next;
    m_sortActive = next != SortState::none;
    // The callback may delete this header, for instance by rebuilding the table. The state is
    // therefore stored before the call, and members are touched afterwards only if the header
    // still exists.
    QPointer<ColumnHeaderOptions> self(this);
    runSortCallback(next);
    if (self)
        updateIndicator();
}

// Unlike a tap, the menu sets the given state directly, so choosing the current one again still
// runs its callback.
void ColumnHeaderOptions::handleSortFromModal(SortState state)
{
    if (!m_params.isSortable)
        return;
    m_sortState = state;
    m_sortActive = state != SortState::none;
    QPointer<ColumnHeaderOptions> self(this);
    runSortCallback(state);
    if (self)
        updateIndicator();
}

void ColumnHeaderOptions::handleFilterApply(const QStringList &values)
{
    // Passed as initialSelection when the menu is next opened. All work on the header is done
    // before the callback, so no check that it survived is needed.
    m_applied = values;
    update();
    if (m_params.onFilterApply)
        m_params.onFilterApply(values);
}

void ColumnHeaderOptions::showCustomMenu()
{
    // At most one menu is open per header; opening again replaces the old one.
    closeMenu();

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("columnMenuPanel"));
    panel->setFocusPolicy(Qt::StrongFocus);
    panel->setStyleSheet(QStringLiteral("#columnMenuPanel { background: white; border-radius: 8px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 90));
    panel->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    auto *scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    column->addWidget(scroll);

    // The menu's callbacks hold a guarded pointer, so a call that comes after the header is gone
    // does nothing.
    QPointer<ColumnHeaderOptions> self(this);
    ColumnOptionsModalParams params;
    params.showSort = m_params.isSortable;
    params.showFilter = m_params.isFilterable;
    params.showSearch = m_params.isSearchable;
    // The sort state and the applied values are copied as the menu opens; later changes in the
    // header do not reach an open menu through these parameters.
    params.currentSortState = m_sortState;
    params.filterOptions = m_params.filterOptions;
    params.initialSelection = m_applied;
    params.onSort = [self](SortState state) {
        if (self)
            self->handleSortFromModal(state);
    };
    params.onFilterApply = [self](const QStringList &values) {
        if (self)
            self->handleFilterApply(values);
    };
    params.onSearch = [self](const QString &text) {
        if (self && self->m_params.onSearch)
            self->m_params.onSearch(text);
    };
    params.onClose = [self] {
        if (self)
            self->closeMenu();
    };
    auto *modal = new ColumnOptionsModal(std::move(params));
    scroll->setWidget(modal);
    m_menu = modal;

    // Fits the panel to its contents, up to 40% of the window height. In a window 800 high the
    // limit is 320: contents of 200 want 200 + 24 + 2 = 226 and show no scroll bar, while contents
    // of 400 want 426, are cut to 320 and scroll.
    auto fitPanel = [panel, modal, scroll, this] {
        const double maxHeight = Responsive::windowSize(this).height() * 0.4;
        modal->setFixedWidth(kMenuWidth - 2 * kPanelPadding - 2);
        const int wanted = modal->sizeHint().height() + 2 * kPanelPadding + 2;
        panel->setFixedSize(kMenuWidth, qMax(2 * kPanelPadding, qMin(wanted, int(maxHeight))));
        scroll->setVerticalScrollBarPolicy(wanted > maxHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    };
    // The panel gets its size before it is handed to the layer.
    fitPanel();
    m_layer = new DropdownLayer(this, panel, DropdownLayer::belowLeft(0), /*barrier=*/true);
    connect(m_layer.data(), &DropdownLayer::outsideClicked, this, &ColumnHeaderOptions::closeMenu);
    // The layer is the connection's context, so the handler and its raw pointers are dropped when
    // the layer is destroyed. The panel is resized first, so that reposition works with the new
    // size.
    connect(modal, &ColumnOptionsModal::contentResized, m_layer.data(), [layer = m_layer, fitPanel] {
        fitPanel();
        if (layer)
            layer->reposition();
    });
    // Key presses that a focused child leaves unhandled travel up to the panel, where eventFilter
    // can see Escape. The search field gets the filter directly, which sees its keys before the
    // field does.
    panel->installEventFilter(this);
    if (modal->searchField()) {
        modal->searchField()->installEventFilter(this);
        modal->searchField()->setFocus(Qt::PopupFocusReason);
    } else if (modal->filterList()) {
        // Without a search field the arrows work in the values at once.
        modal->filterList()->setFocus(Qt::PopupFocusReason);
    } else {
        // With neither a search field nor a value list, the panel takes the focus itself so that
        // Escape still arrives.
        panel->setFocus(Qt::PopupFocusReason);
    }
}

void ColumnHeaderOptions::closeMenu()
{
    if (m_layer) {
        // This can run inside a signal or event of the menu being closed, such as outsideClicked
        // or Escape. It is hidden at once but deleted only when control is back in the event loop,
        // so the sender outlives its own handler.
        m_layer->hide();
        m_layer->deleteLater();
    }
    // Cleared without waiting for the deletion, so a new menu can open straight away and
    // menuLayer() and menu() no longer return the old one.
    m_layer = nullptr;
    m_menu = nullptr;
}

bool ColumnHeaderOptions::eventFilter(QObject *watched, QEvent *event)
{
    // The menu opens on the press, not the release, and the event ends here; other mouse buttons
    // pass through.
    if (watched == m_label && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            showCustomMenu();
            return true;
        }
    }
    // Applies only while a menu is open and not to keys on the label. Returning true keeps Escape
    // from going further, where it could close a surrounding dialog.
    if (event->type() == QEvent::KeyPress && m_layer && watched != m_label) {
        // Escape leaves the menu without a choice.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            closeMenu();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Null once closeMenu has run, even while the old layer still awaits deletion.
DropdownLayer *ColumnHeaderOptions::menuLayer() const
{
    return m_layer;
}

ColumnOptionsModal *ColumnHeaderOptions::menu() const
{
    return m_menu;
}
