/*
 * Builds the frame around a screen as layers on one page widget inside a scroller, and places them
 * by shares of the window size. PageScaffoldBase makes the common layers, and a derived
 * constructor adds its own, then calls buildSharedLayers() and relayout(), in that order. Every
 * later change, be it a resize, a show or a notice from the shared settings, collapse or popup
 * state, comes back to relayout(). That asks computeGeometry() for the rectangles, has
 * placeLayers() apply the derived ones, and fixes the stacking by the order of its raise() calls.
 * Since those states are shared, one change lays out all living pages that listen.
 */
#include "widgets/frame/common_structure_view.h"

#include "core/session/session_providers.h"
#include "core/state/shared_states.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/circle_icon_button.h"
#include "widgets/buttons/enter_press.h"
#include "widgets/frame/settings_widget.h"
#include "widgets/frame/side_icons.h"
#include "widgets/frame/top_bar.h"
#include "widgets/mouse_free_flow.h"
#include "widgets/responsive.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QtMath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kTopBand = 0.08;       // of H: the band the top bar lies over
constexpr double kIconsGap = 0.003;     // of W: before the side icons
constexpr double kContentInsetX = 0.006; // of W
constexpr double kContentInsetY = 0.012; // of H
// Equal to kTopBand + kContentInsetY, 0.08 + 0.012, so the side panel starts level with the
// content; change them together.
constexpr double kPanelTop = 0.092;     // of H
constexpr int kOptionsButtonSize = 48;
constexpr int kOptionsGlyphSize = 26;

// With a window 1000 wide this is 3 + SideIcons::kWidth + 6: the icons keep a fixed width while
// the gaps scale.
double contentLeft(double w)
{
    return w * kIconsGap + SideIcons::kWidth + w * kContentInsetX;
}

QRectF sideIconsRect(double w, double h)
{
    return {w * kIconsGap, h * kTopBand, double(SideIcons::kWidth), SideIcons::kTopGap + h * 0.88};
}

// The main column is the band over a row as high as its taller part.
QSizeF pageSize(double w, double h, double contentHeight)
{
    // At h = 1000 and a content height of 908 the row is the larger of 920 and kTopGap + 880. The
    // page is thus exactly 1000 high while kTopGap is at most 40, which is 4% of h; in a lower
    // window the fixed gap outgrows that share, the page becomes taller than the window and
    // relayout() turns the scroll bar on.
    return {w, h * kTopBand + std::max(h * kContentInsetY + contentHeight, SideIcons::kTopGap + h * 0.88)};
}

// The page's scroller: the page never scrolls by keys, so keys that reach
// it go on to the screen.
class PageScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
};

// A box in the page's light green, or white, with only its top-left corner rounded.
class ContentArea : public QWidget {
public:
    // The layout is there for adopt(), which adds the screen's widget through layer->layout() and
    // so needs a layer that has one.
    ContentArea(const QColor &fill, QWidget *parent) : QWidget(parent), m_fill(fill)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        // Capped at half the shorter side so that the arc fits: a box 12 wide gets a radius of 6,
        // an empty one gets 0.
        const double radius = std::min(10.0, std::min(r.width(), r.height()) / 2);
        QPainterPath path;
        path.moveTo(r.left(), r.bottom());
        path.lineTo(r.left(), r.top() + radius);
        // Qt counts angles counter-clockwise from three o'clock, so this runs from 180 (nine
        // o'clock) by -90 to twelve o'clock, joining the left side to the top.
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
        path.lineTo(r.right(), r.top());
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        p.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
};

// The white side panel; the grey line down its left side while asked for.
class SidePanel : public QWidget {
public:
    explicit SidePanel(QWidget *parent) : QWidget(parent)
    {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
    }
    void setLine(bool line)
    {
        if (line == m_line)
            return;
        m_line = line;
        // The child fills the layout and would cover the line painted at x = 0, so one pixel is
        // kept free for it.
        m_layout->setContentsMargins(line ? 1 : 0, 0, 0, 0);
        update();
    }
    bool hasLine() const { return m_line; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (m_line)
            p.fillRect(QRect(0, 0, 1, height()), QColor(AppColors::grey));
    }

private:
    QVBoxLayout *m_layout = nullptr;
    bool m_line = false;
};

// Takes the clicks on its empty parts, so that they do not count as clicks on the page.
class SettingsLayer : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

// Takes presses on the popup's own margin. Passed on, they would reach
// PageScaffoldBase::mousePressEvent(), which clears the popup flag.
class PopupBox : public RoundedFrame {
public:
    using RoundedFrame::RoundedFrame;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

// The tab that collapses (right chevron, at the panel's left edge) or opens
// (left chevron, at the window's right edge) the side panel.
class CollapseTab : public QAbstractButton {
public:
    explicit CollapseTab(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("scaffoldCollapseTab"));
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button, but a click on it leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }
    void setPointsLeft(bool left)
    {
        m_left = left;
        setToolTip(left ? QStringLiteral("Show side panel") : QStringLiteral("Hide side panel"));
        update();
    }
    bool pointsLeft() const { return m_left; }

protected:
    // Keys that clickOnPlainEnter() does not handle, such as Space, keep the usual button
    // behaviour.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!clickOnPlainEnter(this, event))
            QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = hasFocus() ? QColor(AppColors::focus) : QColor(AppColors::darkGreen);
        // Rounded on the side that faces the content.
        const QRectF r = rect();
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        QPainterPath square;
        // Covers the half towards the window's edge or the panel, which squares off its two
        // corners. United with the rounded shape it is filled in one go, with no seam between the
        // halves.
        square.addRect(m_left ? QRectF(r.center().x(), r.top(), r.width() / 2, r.height())
                              : QRectF(r.left(), r.top(), r.width() / 2, r.height()));
        p.fillPath(path.united(square), fill);
        // Tabs are 24 or 22 wide, so the glyph is 20 with a margin of 2 or 1 at each side; a
        // narrower tab shrinks it.
        const int glyph = std::min(width(), 20);
        const QPixmap chevron =
            AppIcons::pixmap(m_left ? AppIcons::Kind::ChevronLeft : AppIcons::Kind::ChevronRight, glyph,
                             hasFocus() ? QColor(Qt::black) : QColor(Qt::white), devicePixelRatioF());
        p.drawPixmap(QRect((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), chevron);
    }

private:
    bool m_left = false;
};

// The light-green page under every layer.
class ScaffoldPage : public QWidget {
public:
    explicit ScaffoldPage(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(AppColors::pageGreen));
        setPalette(pal);
    }
};

// Reparents the screen's own widget into a layer and shows it there.
void adopt(QWidget *widget, QWidget *layer)
{
    if (!widget)
        return;
    // Has to be read before addWidget(), as changing the parent changes the shown state. A widget
    // that was never shown also reports isHidden(); the explicit flag tells it apart from one its
    // screen hid on purpose, and only the latter stays hidden.
    const bool hidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    layer->layout()->addWidget(widget);
    if (!hidden)
        widget->show();
}

} // namespace

// ---------------------------------------------------------------- shared part

PageScaffoldBase::PageScaffoldBase(QString screenName, std::function<void()> onOptionsPressed, bool showOptionsIcon,
                                   const QIcon &optionsIcon, bool topBarCollapsed, QWidget *parent)
    : QWidget(parent), m_screenName(std::move(screenName)), m_onOptionsPressed(std::move(onOptionsPressed)),
      m_showOptionsIcon(showOptionsIcon), m_optionsIcon(optionsIcon)
{
    // Only the common part is built here. Layout waits for the derived class, because
    // computeGeometry() and placeLayers() are virtual and cannot reach the derived versions while
    // this constructor runs.
    setFocusPolicy(Qt::NoFocus);
    m_scroll = new PageScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scaffoldScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // relayout() sizes the page itself, since it can be taller than the viewport; a resizable
    // widget would be fitted by the scroll area instead.
    m_scroll->setWidgetResizable(false);

    m_page = new ScaffoldPage;
    m_page->setObjectName(QStringLiteral("scaffoldPage"));
    m_scroll->setWidget(m_page);

    // The key listener's node: it binds no keys of its own, the screens and
    // the application-wide shortcuts do.
    m_focusNode = new QWidget(m_page);
    m_focusNode->setObjectName(QStringLiteral("scaffoldFocusNode"));
    // It binds no keys: a control that takes the focus by itself may take it from the node.
    m_focusNode->setProperty("bindsNoKeys", true);
    m_focusNode->setFocusPolicy(Qt::ClickFocus);
    // With no area the node can hold the focus without covering anything on the page.
    m_focusNode->setGeometry(0, 0, 0, 0);
    MouseFreeFlow::MultipleFunction(m_page, m_focusNode, [](QKeyEvent *) {}, true);
    // Focus given to the page (the navigator does on push) lands on the node.
    setFocusProxy(m_focusNode);

    m_sideIcons = new SideIcons(m_screenName, m_page);
    m_topBar = new TopBar(m_screenName, topBarCollapsed, m_page);

    connect(SharedStates::get<SettingProvider>(), &ChangeNotifier::changed, this, &PageScaffoldBase::relayout);
    // The top bar is told first, because relayout() uses the bar's size hint for its height.
    connect(SharedStates::get<CollapseProvider>(), &ChangeNotifier::changed, this, [this] {
        collapseChanged();
        relayout();
    });
    connect(&CommonStructureView::optionWidgetNotifier(), &ChangeNotifier::changed, this,
            &PageScaffoldBase::relayout);
}

PageScaffoldBase::~PageScaffoldBase() = default;

// To be called once the derived layers exist: setting m_settingsHost is what lets relayout() run,
// and that goes straight on to placeLayers(). A null optionWidget leaves the popup empty.
void PageScaffoldBase::buildSharedLayers(QWidget *optionWidget)
{
    m_settingsHost = new SettingsLayer(m_page);
    m_settingsHost->setObjectName(QStringLiteral("scaffoldSettingsLayer"));
    m_settingsHost->setFocusPolicy(Qt::NoFocus);
    auto *settingsLayout = new QVBoxLayout(m_settingsHost);
    settingsLayout->setContentsMargins(0, 0, 0, 0);

    auto *popup = new PopupBox(m_page);
    popup->setObjectName(QStringLiteral("scaffoldOptionsPopup"));
    popup->setFill(Qt::white);
    popup->setBorder(QColor(AppColors::darkGreen), 2);
    popup->setRadius(10);
    popup->setElevation(6);
    auto *popupLayout = new QVBoxLayout(popup);
    popupLayout->setContentsMargins(14, 7, 14, 7);
    if (optionWidget) {
        popupLayout->addWidget(optionWidget);
        optionWidget->show();
    }
    m_popup = popup;

    if (m_showOptionsIcon) {
        const QIcon icon =
            m_optionsIcon.isNull() ? AppIcons::icon(AppIcons::Kind::Add, QColor(Qt::white)) : m_optionsIcon;
        m_optionsButton =
            new CircleIconButton(icon, kOptionsGlyphSize, QColor(AppColors::darkGreen), kOptionsButtonSize, m_page);
        m_optionsButton->setObjectName(QStringLiteral("scaffoldOptionsButton"));
        m_optionsButton->setFocusPolicy(Qt::TabFocus);
        connect(m_optionsButton, &QAbstractButton::clicked, this, [this] {
            // Calling an empty std::function throws, so a screen may leave the callback out.
            if (m_onOptionsPressed)
                m_onOptionsPressed();
            // Screens flip the shared popup flag here; show what they chose.
            relayout();
        });
    }
}

// Null when the scaffold was built without the options icon, so callers have to test it.
QAbstractButton *PageScaffoldBase::optionsButton() const
{
    return m_optionsButton;
}

// Take two layers from 0 to 10.4 and from 10.4 to 20.8. They become 0 to 10 and 10 to 21, still
// touching and ending at the rounded outer edge; rounding the second width by itself would give 10
// and end at 20.
QRect PageScaffoldBase::snapped(const QRectF &rect)
{
    // Edges rounded one by one, so that touching layers keep touching.
    const int left = qRound(rect.left());
    const int top = qRound(rect.top());
    return {left, top, qRound(rect.right()) - left, qRound(rect.bottom()) - top};
}

// The geometry is worked out for the full width first, and again without the scroll bar's width if
// the page is too tall. Page heights depend on h alone, so the second pass cannot undo the
// decision to scroll.
void PageScaffoldBase::relayout()
{
    // Placing children and switching the scroll bar can lead back here through resize events or
    // notices; the flag cuts that off. A null m_settingsHost means the layers are not built yet.
    if (m_inRelayout || !m_settingsHost)
        return;
    m_inRelayout = true;
    const double fullWidth = width();
    const double h = height();
    ScaffoldGeometry g = computeGeometry(QSizeF(fullWidth, h));
    // The shares 0.08, 0.012 and 0.908 add up to 1, but their floating-point sum may land just
    // above h; half a pixel of slack avoids a scroll bar for that.
    const bool scrolls = g.page.height() > h + 0.5;
    if (scrolls) {
        // The bar takes its width from the page.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
        g = computeGeometry(QSizeF(std::max(0.0, fullWidth - bar), h));
    }
    // Set explicitly rather than left to the scroll area, so that the bar agrees with the width
    // just calculated.
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setGeometry(rect());
    m_page->resize(qCeil(g.page.width()), qCeil(g.page.height()));

    // The Responsive values are shared by the whole program, so a page hidden beneath another must
    // not overwrite those of the page on screen. It runs before the layers are placed so that size
    // hints can use the new values.
    if (isVisible())
        updateResponsive(g, g.page.width());

    m_sideIcons->setGeometry(snapped(g.sideIcons));
    m_sideIcons->raise();
    placeLayers(g);

    // In a low window the share may be too small: at h = 500 it is 40, and a bar that asks for 60
    // gets 60 and lies over the top of the content.
    const int barHeight = std::max(qRound(g.topBar.height()), m_topBar->sizeHint().height());
    m_topBar->setGeometry(snapped(QRectF(g.topBar.topLeft(), QSizeF(g.topBar.width(), barHeight))));
    m_topBar->raise();

    const bool showSettings = SharedStates::get<SettingProvider>()->showSettingsPage;
    m_settingsHost->setGeometry(snapped(g.settings));
    // The settings page is built the first time it is wanted, not with each screen. Its focus
    // policies are cleared at every layout, since children may have been added since the last one.
    if (showSettings) {
        ensureSettingsWidget();
        m_settingsHost->setVisible(true);
        keepSettingsOutOfFocus();
        m_settingsHost->raise();
    } else {
        m_settingsHost->setVisible(false);
    }

    // Comes after the top bar and the settings layer, which would otherwise cover the collapse
    // tab; the popup and the options button then go above that.
    raiseOverlays();

    m_popup->setGeometry(snapped(g.optionsPopup));
    m_popup->setVisible(CommonStructureView::showOptionWidget);
    m_popup->raise();

    if (m_optionsButton) {
        m_optionsButton->setGeometry(snapped(g.optionsButton));
        m_optionsButton->show();
        m_optionsButton->raise();
    }
    // Stored last, as placeLayers() takes the geometry by reference and may have narrowed the
    // content.
    m_geometry = g;
    m_inRelayout = false;
}

// Creates the settings page if need be, even while it is not shown. The result is null only before
// buildSharedLayers() has run.
SettingsWidget *PageScaffoldBase::settingsWidget()
{
    ensureSettingsWidget();
    return m_settings;
}

void PageScaffoldBase::ensureSettingsWidget()
{
    if (m_settings || !m_settingsHost)
        return;
    m_settings = new SettingsWidget(m_settingsHost);
    m_settingsHost->layout()->addWidget(m_settings);
}

void PageScaffoldBase::keepSettingsOutOfFocus()
{
    // The settings page is reached by the mouse and its shortcut only; Tab never enters it.
    m_settingsHost->setFocusPolicy(Qt::NoFocus);
    // The search covers all descendants, not just direct children. Focus is dropped first, because
    // changing the policy does not take it from a widget that already has it.
    const auto children = m_settingsHost->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (w->hasFocus())
            w->clearFocus();
        w->setFocusPolicy(Qt::NoFocus);
    }
}

void PageScaffoldBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PageScaffoldBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page shown again (the one above it closed) writes the shared sizing anew.
    relayout();
}

// Gets the left presses that no layer accepted, meaning clicks on empty parts of the page. Other
// buttons go to the base class and leave the settings and the popup alone.
void PageScaffoldBase::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    SharedStates::get<SettingProvider>()->updateLoading(false);
    CommonStructureView::setShowOptionWidget(false);
    relayout();
}

// ---------------------------------------------------------------- the full scaffold

CommonStructureView::CommonStructureView(QWidget *child, std::function<void(QJsonObject)> onSearchSelected,
                                         std::function<void()> onOptionsPressed, QString screenName,
                                         bool showOptionsIcon, Options options, QWidget *parent)
    : PageScaffoldBase(std::move(screenName), std::move(onOptionsPressed), showOptionsIcon, options.icon,
                       SharedStates::get<CollapseProvider>()->isCollapsed, parent),
      m_options(std::move(options)), m_child(child)
{
    Q_UNUSED(onSearchSelected)
    m_content = new ContentArea(m_options.isNewTempDesign ? QColor(Qt::white) : QColor(AppColors::pageGreen), m_page);
    m_content->setObjectName(QStringLiteral("scaffoldContent"));
    m_content->setFocusPolicy(Qt::NoFocus);
    adopt(child, m_content);

    auto *panel = new SidePanel(m_page);
    panel->setObjectName(QStringLiteral("scaffoldSidePanel"));
    panel->setFocusPolicy(Qt::NoFocus);
    m_sidePanel = panel;
    // Without a side widget an empty one takes its place, so the panel has content in either case.
    adopt(m_options.sideWidget ? m_options.sideWidget : new QWidget, m_sidePanel);

    buildSharedLayers(m_options.optionWidget);

    if (m_options.isCollapsible) {
        auto *tab = new CollapseTab(m_page);
        // The click changes only the shared state; the new layout comes from the collapse notice
        // connected in the base constructor.
        connect(tab, &QAbstractButton::clicked, this,
                [] { SharedStates::get<CollapseProvider>()->toggleCollapse(); });
        m_collapseTab = tab;
    }
    // The screen about to show lays out with the factor of its own frame.
    Responsive::updateWidthScaleFactor(geometryFor(QSizeF(width(), height()), panelState()).widthScaleFactor);
    // The page is not visible yet, so this places the layers but skips updateResponsive(); that is
    // why the factor was written separately just before, and showEvent() writes it again.
    relayout();
}

// The flag is set before the notice goes out, because the listening pages read it in relayout().
// It is static, so it holds for all pages at once.
void CommonStructureView::setShowOptionWidget(bool show)
{
    showOptionWidget = show;
    optionWidgetNotifier().notifyListeners();
}

// Created on first use, so it is ready whenever the first page connects, whatever the order of
// static initialisation.
ChangeNotifier &CommonStructureView::optionWidgetNotifier()
{
    static ChangeNotifier notifier;
    return notifier;
}

// Depends on its arguments alone. At 1000 by 1000 with the panel open, the content is 685 wide and
// the panel runs from 730 to 1000; closed, the content may take 1000 - 62 - 1 = 937 and the panel
// has no width.
ScaffoldGeometry CommonStructureView::geometryFor(const QSizeF &window, const PanelState &state)
{
    const double w = window.width();
    const double h = window.height();
    ScaffoldGeometry g;
    g.panelOpen = state.showSideWidget && !state.isCollapsed;
    // A view that cannot collapse keeps 1.0 even when it shows no side panel.
    g.widthScaleFactor = state.isCollapsible && !g.panelOpen ? Responsive::kCollapsedFactor : 1.0;
    const double contentHeight = h * 0.908;
    g.page = pageSize(w, h, contentHeight);
    g.sideIcons = sideIconsRect(w, h);
    const double maxWidth = g.panelOpen ? w * 0.685 : w - 62 - w * 0.001;
    // In a window narrower than the fixed 62 the closed width would be negative, hence the floor
    // of 0. The height reaches the bottom exactly: 0.08 + 0.012 + 0.908 = 1.
    g.content = QRectF(contentLeft(w), h * kTopBand + h * kContentInsetY, std::max(0.0, maxWidth), contentHeight);
    const double panelWidth = g.panelOpen ? w * 0.27 : 0.0;
    g.sidePanel = QRectF(w - panelWidth, h * kPanelTop, panelWidth, h * 0.908);
    g.panelLine = g.panelOpen && state.showCollapseToggle;
    g.topBar = QRectF(0, 0, w, h * kTopBand);
    g.settings = SettingsWidget::panelGeometry(QSizeF(w, h));
    g.showsCollapseTab = state.isCollapsible && state.showCollapseToggle;
    g.collapseTabPointsLeft = state.isCollapsed;
    // The tab's top edge is at the middle of the panel: at h = 1000, 92 + 454 = 546. Open, its
    // left edge at 0.73 of w meets the panel, which takes the remaining 0.27; closed, at w = 1000,
    // it runs from 971 to 995.
    const double tabTop = h * kPanelTop + h * 0.908 / 2;
    if (g.showsCollapseTab)
        g.collapseTab = state.isCollapsed ? QRectF(w - w * 0.005 - 24, tabTop, 24, 38) : QRectF(w * 0.73, tabTop, 22, 38);
    // The popup hangs from its bottom right corner and grows up and to the left. At 1000 by 1000
    // with options of 200 by 100 and the panel open, the right edge is 840 and the bottom 960, so
    // it starts at 640, 860.
    const double popupRight = w - (g.panelOpen ? w * 0.16 : w * 0.02);
    g.optionsPopup = QRectF(popupRight - state.options.width(), h - h * 0.04 - state.options.height(),
                            state.options.width(), state.options.height());
    // With the panel open at w = 1000 the button ends at 710, which is 20 short of the panel;
    // closed, it ends at 980.
    const double buttonRight = w - (g.panelOpen ? w * 0.29 : w * 0.02);
    g.optionsButton = QRectF(buttonRight - kOptionsButtonSize, h - h * 0.017 - kOptionsButtonSize, kOptionsButtonSize,
                             kOptionsButtonSize);
    return g;
}

// The values are matched to PanelState's fields by position, so their order here must follow the
// declaration.
CommonStructureView::PanelState CommonStructureView::panelState() const
{
    const auto *collapse = SharedStates::get<CollapseProvider>();
    return {m_options.isCollapsible, m_options.showSideWidget, collapse->isCollapsed, collapse->showCollapseToggle,
            QSizeF(m_options.optionsWidth, m_options.optionsHeight)};
}

// The options size is either in pixels or, with optionsSizeIsWindowShare, a fraction: a width of
// 0.3 in a window of 1000 gives 300. The fraction is taken from the whole window, whereas the
// argument may already lack the scroll bar's width.
ScaffoldGeometry CommonStructureView::computeGeometry(const QSizeF &window) const
{
    PanelState state = panelState();
    if (m_options.optionsSizeIsWindowShare) {
        // Measured at each layout: the window is known only once the page stands in it.
        const QSizeF shown = Responsive::windowSize(this);
        state.options = QSizeF(shown.width() * m_options.optionsWidth, shown.height() * m_options.optionsHeight);
    }
    return geometryFor(window, state);
}

// With the panel closed, a child whose size policy cannot grow, such as Fixed or Maximum, limits
// the content's width. If 937 is allowed, the hint is 600 and the minimum 640, the content gets
// 640; a child that can grow keeps the 937.
void CommonStructureView::placeLayers(ScaffoldGeometry &g)
{
    // While the panel is closed the content is as wide as it needs, up to the most it may take.
    if (!g.panelOpen && m_child && !(m_child->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag))
        g.content.setWidth(
            std::min(g.content.width(), double(std::max(m_child->sizeHint().width(), m_child->minimumWidth()))));
    m_content->setGeometry(snapped(g.content));
    m_content->raise();

    // The constructor stores nothing but a SidePanel here, which makes the cast valid; the same
    // goes for CollapseTab below. The tab is null when the view is not collapsible.
    auto *panel = static_cast<SidePanel *>(m_sidePanel);
    panel->setLine(g.panelLine);
    panel->setGeometry(snapped(g.sidePanel));
    panel->setVisible(g.panelOpen);
    panel->raise();

    if (m_collapseTab) {
        auto *tab = static_cast<CollapseTab *>(m_collapseTab);
        tab->setPointsLeft(g.collapseTabPointsLeft);
        tab->setGeometry(snapped(g.collapseTab));
        tab->setVisible(g.showsCollapseTab);
    }
}

void CommonStructureView::raiseOverlays()
{
    if (m_collapseTab)
        m_collapseTab->raise();
}

// A page that has no size yet has width 0, and then the last width given to Responsive stays in
// force.
void CommonStructureView::updateResponsive(const ScaffoldGeometry &geometry, double windowWidth)
{
    Responsive::updateWidthScaleFactor(geometry.widthScaleFactor);
    if (windowWidth > 0)
        Responsive::init(windowWidth);
}

void CommonStructureView::collapseChanged()
{
    const bool collapsed = SharedStates::get<CollapseProvider>()->isCollapsed;
    if (m_topBar->isSidePanelCollapsed() != collapsed)
        m_topBar->setSidePanelCollapsed(collapsed);
}

// isVisibleTo() asks whether the tab would show if the page did, so the answer does not depend on
// the page being on screen.
QAbstractButton *CommonStructureView::collapseTab() const
{
    return m_collapseTab && m_collapseTab->isVisibleTo(m_page) ? m_collapseTab : nullptr;
}

// Gathers candidates from the window's focus chain, then sorts them by layer. If the chain runs
// panel P1, content C1, P2, C2, the result is C1, C2, P1, P2.
QList<QWidget *> CommonStructureView::tabChain() const
{
    // The page's widgets that Tab may visit, in the window's focus chain order
    // (which keeps the order that fields declare), grouped by layer in reading order.
    const QList<const QWidget *> groups{m_topBar, m_content, m_sidePanel, m_collapseTab, optionsPopup(), optionsButton()};
    // Gives the index of the layer that is or contains the widget. Entries may be null, and a
    // widget in none of them ranks after all the layers.
    auto rankOf = [&groups](const QWidget *w) {
        for (int i = 0; i < groups.size(); ++i)
            if (groups[i] && (groups[i] == w || groups[i]->isAncestorOf(w)))
                return i;
        return int(groups.size());
    };
    QList<QWidget *> chain;
    QWidget *start = window();
    // The focus chain is a ring, so the walk ends on returning to the window it started from.
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        // A widget with a focus proxy is skipped because setting focus on it lands on the proxy,
        // which the walk meets as its own entry.
        if (!m_page->isAncestorOf(w) || w->focusProxy() || !w->isEnabled() || !w->isVisibleTo(m_page))
            continue;
        // TabFocus is one bit of the policy: StrongFocus contains it and passes, while ClickFocus,
        // as on the page's focus node, does not.
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        if (m_sideIcons->isAncestorOf(w) || settingsLayer()->isAncestorOf(w))
            continue;
        chain << w;
    }
    // The sort must be stable, since widgets of one layer compare equal and have to keep their
    // focus chain order.
    std::stable_sort(chain.begin(), chain.end(),
                     [&rankOf](const QWidget *a, const QWidget *b) { return rankOf(a) < rankOf(b); });
    return chain;
}

// Returns true on every path, which tells Qt the key was dealt with, so Tab stays within this
// page. With the focus on no listed widget, as on the focus node, Tab starts at the first entry
// and Backtab at the last.
bool CommonStructureView::focusNextPrevChild(bool next)
{
    const QList<QWidget *> chain = tabChain();
    if (chain.isEmpty())
        return true; // nothing on this page takes Tab; the focus stays
    QWidget *current = QApplication::focusWidget();
    // The chain holds no widgets with a proxy, so the current one is traced to its final target
    // before the lookup.
    while (current && current->focusProxy())
        current = current->focusProxy();
    const int at = chain.indexOf(current);
    int to = 0;
    if (at < 0)
        to = next ? 0 : int(chain.size()) - 1;
    else
        to = int((at + (next ? 1 : chain.size() - 1)) % chain.size());
    // The index wraps round. In a chain of 4, Tab from 3 goes to (3 + 1) % 4 = 0 and Backtab from
    // 0 to (0 + 3) % 4 = 3. The reason passed lets widgets react as to a normal Tab, for instance
    // by selecting their text.
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// ---------------------------------------------------------------- the promotions frame

CommonStructureViewNew::CommonStructureViewNew(QWidget *child, std::function<void(QJsonObject)> onSearchSelected,
                                               std::function<void()> onOptionsPressed, QString heading,
                                               bool showOptionsIcon, QWidget *parent)
    : PageScaffoldBase(QStringLiteral("Promotions"), std::move(onOptionsPressed), showOptionsIcon, QIcon(), false,
                       parent),
      m_heading(std::move(heading)), m_child(child)
{
    Q_UNUSED(onSearchSelected)
    m_box = new ContentArea(QColor(AppColors::pageGreen), m_page);
    m_box->setObjectName(QStringLiteral("scaffoldContent"));
    // The label and the frame are children of the box but not in its layout; placeLayers()
    // positions them by hand.
    m_headingLabel = new QLabel(m_heading, m_box);
    m_headingLabel->setObjectName(QStringLiteral("scaffoldHeading"));
    TextStyle{Qt::black, 20, 700}.applyTo(m_headingLabel);
    m_headingLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_childFrame = new QWidget(m_box);
    m_childFrame->setObjectName(QStringLiteral("scaffoldChildFrame"));
    m_childFrame->setAutoFillBackground(true);
    QPalette white = m_childFrame->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_childFrame->setPalette(white);
    auto *frameLayout = new QVBoxLayout(m_childFrame);
    // Leaves a white border of 10 pixels round the child, as the frame paints its own background.
    frameLayout->setContentsMargins(10, 10, 10, 10);
    adopt(child, m_childFrame);

    // This panel holds only the band and the line, no widget from the screen. Both are its
    // children, so they are placed in the panel's coordinates and move with it.
    m_panel = new QWidget(m_page);
    m_panel->setObjectName(QStringLiteral("scaffoldDecorativePanel"));
    m_panel->setAutoFillBackground(true);
    m_panel->setPalette(white);
    m_panelBand = new QWidget(m_panel);
    m_panelBand->setAutoFillBackground(true);
    QPalette green = m_panelBand->palette();
    green.setColor(QPalette::Window, QColor(AppColors::pageGreen));
    m_panelBand->setPalette(green);
    m_panelLine = new QWidget(m_panel);
    m_panelLine->setAutoFillBackground(true);
    QPalette grey = m_panelLine->palette();
    grey.setColor(QPalette::Window, QColor(AppColors::grey));
    m_panelLine->setPalette(grey);

    // The popup of this frame has no size and no content.
    buildSharedLayers(nullptr);
    relayout();
}

// Takes no panel state, as this frame does not collapse. At 1000 by 1000 the content is 683 wide,
// the panel runs from 708 to 990, and the popup is an empty rectangle at 980, 960.
ScaffoldGeometry CommonStructureViewNew::geometryFor(const QSizeF &window)
{
    const double w = window.width();
    const double h = window.height();
    ScaffoldGeometry g;
    g.page = pageSize(w, h, h * 0.9);
    g.sideIcons = sideIconsRect(w, h);
    g.content = QRectF(contentLeft(w), h * kTopBand + h * kContentInsetY, w * 0.683, h * 0.9);
    g.sidePanel = QRectF(w - w * 0.01 - w * 0.282, h * kPanelTop, w * 0.282, h * 0.9);
    g.topBar = QRectF(0, 0, w, h * kTopBand);
    g.settings = SettingsWidget::panelGeometry(QSizeF(w, h));
    g.optionsPopup = QRectF(w - w * 0.02, h - h * 0.04, 0, 0);
    g.optionsButton = QRectF(w - w * 0.29 - kOptionsButtonSize, h - h * 0.017 - kOptionsButtonSize,
                             kOptionsButtonSize, kOptionsButtonSize);
    return g;
}

ScaffoldGeometry CommonStructureViewNew::computeGeometry(const QSizeF &window) const
{
    return geometryFor(window);
}

// Uses the page's width, which leaves out the scroll bar, but the view's own height: a scrolling
// page is taller than the h the geometry was based on, and the inner parts would no longer fit
// their box.
void CommonStructureViewNew::placeLayers(ScaffoldGeometry &g)
{
    const double w = g.page.width();
    const double h = height();
    m_box->setGeometry(snapped(g.content));
    m_box->raise();
    // Inside the box: a gap, the heading line, then the white frame round the child.
    m_headingLabel->setGeometry(snapped(QRectF(w * 0.01, h * 0.01, g.content.width() - w * 0.01, h * 0.05)));
    // Relative to the box. At 1000 by 1000 the heading runs from 10 to 60 and the frame from 60 to
    // 900, the full height of the box; across, it runs from 20 to 670 of 683.
    m_childFrame->setGeometry(snapped(QRectF(w * 0.02, h * 0.01 + h * 0.05, w * 0.65, h * 0.84)));

    m_panel->setGeometry(snapped(g.sidePanel));
    m_panelBand->setGeometry(snapped(QRectF(0, 0, g.sidePanel.width(), h * 0.06)));
    // Starts where the band ends and reaches the panel's foot: 0.06 + 0.84 = 0.9 of h, the panel's
    // height.
    m_panelLine->setGeometry(snapped(QRectF(0, h * 0.06, 2, h * 0.84)));
    m_panel->raise();
}
