#pragma once

#include "core/change_notifier.h"

#include <QIcon>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>

class CircleIconButton;
class QAbstractButton;
class QLabel;
class QScrollArea;
class SettingsWidget;
class SideIcons;
class TopBar;

// Where the layers of a page scaffold lie for a window of logical size W × H.
// Rectangles are in page coordinates (the page scrolls when it is taller than the window).
struct ScaffoldGeometry {
    QSizeF page;
    QRectF sideIcons;
    QRectF content;   // for the full scaffold: the most the content area may take
    QRectF sidePanel; // 0 wide while closed
    QRectF topBar;
    QRectF settings;
    bool panelOpen = false;
    bool panelLine = false;       // the grey line down the panel's left side
    bool showsCollapseTab = false;
    bool collapseTabPointsLeft = false;
    QRectF collapseTab;
    QRectF optionsPopup;
    QRectF optionsButton;
    double widthScaleFactor = 1.0;
};

// What both page scaffolds share: the scrollable light-green page, the side
// icons, the top bar, the settings page, the options popup and button, the
// click on an empty spot and the key listener.
class PageScaffoldBase : public QWidget {
    Q_OBJECT
public:
    ~PageScaffoldBase() override;

    QString screenName() const { return m_screenName; }
    const ScaffoldGeometry &layoutGeometry() const { return m_geometry; }

    SideIcons *sideIcons() const { return m_sideIcons; }
    TopBar *topBar() const { return m_topBar; }
    // The settings page, made the first time it is shown or asked for: every
    // screen has a scaffold, few of them ever open it.
    SettingsWidget *settingsWidget();
    // The layer holding the settings page (shown while its flag is on).
    QWidget *settingsLayer() const { return m_settingsHost; }
    QWidget *optionsPopup() const { return m_popup; }
    // Null when the scaffold shows no options button.
    QAbstractButton *optionsButton() const;
    QWidget *focusNode() const { return m_focusNode; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *page() const { return m_page; }

    // Positions every layer for the present size and shared state.
    void relayout();

protected:
    PageScaffoldBase(QString screenName, std::function<void()> onOptionsPressed, bool showOptionsIcon,
                     const QIcon &optionsIcon, bool topBarCollapsed, QWidget *parent);

    // Builds the layers every scaffold has; call from the subclass's constructor
    // once its own layers exist, so the stacking and focus order follow the page.
    void buildSharedLayers(QWidget *optionWidget);

    virtual ScaffoldGeometry computeGeometry(const QSizeF &window) const = 0;
    // Places the subclass's own layers and raises those under the top bar.
    virtual void placeLayers(ScaffoldGeometry &geometry) = 0;
    // Raises the subclass's layers that lie over the settings page.
    virtual void raiseOverlays() {}
    // Application-wide sizing written by the scaffold on screen.
    virtual void updateResponsive(const ScaffoldGeometry &geometry, double windowWidth)
    {
        Q_UNUSED(geometry)
        Q_UNUSED(windowWidth)
    }
    virtual void collapseChanged() {}

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Reached only by a click that no control took.
    void mousePressEvent(QMouseEvent *event) override;

    static QRect snapped(const QRectF &rect);

    QWidget *m_page = nullptr;
    SideIcons *m_sideIcons = nullptr;
    TopBar *m_topBar = nullptr;

private:
    void keepSettingsOutOfFocus();
    void ensureSettingsWidget();

    QString m_screenName;
    std::function<void()> m_onOptionsPressed;
    bool m_showOptionsIcon = false;
    QIcon m_optionsIcon;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_focusNode = nullptr;
    QWidget *m_settingsHost = nullptr;
    SettingsWidget *m_settings = nullptr;
    QWidget *m_popup = nullptr;
    CircleIconButton *m_optionsButton = nullptr;
    ScaffoldGeometry m_geometry;
    bool m_inRelayout = false;
};

// The named parameters of CommonStructureView.
struct CommonStructureViewOptions {
    QIcon icon;                     // of the options button; null: the add icon
    bool isCollapsible = false;     // the side panel collapses and the width factor follows it
    bool isNewTempDesign = false;   // content area white instead of the page's light green
    QWidget *optionWidget = nullptr; // content of the options popup; null: an empty box
    double optionsHeight = 0;       // of the options popup, in pixels
    double optionsWidth = 0;        // in pixels
    bool optionsSizeIsWindowShare = false; // the two above are shares of the window instead
    bool showSideWidget = true;
    QWidget *sideWidget = nullptr; // content of the side panel; null: an empty box
};

// The frame of every working screen: side icons, top bar, the screen's
// content, an optional collapsible side panel, the options button with its
// popup and the settings page over it all. Tab stays within the page.
class CommonStructureView : public PageScaffoldBase {
    Q_OBJECT
public:
    using Options = CommonStructureViewOptions;

    // onSearchSelected is accepted and never run: the top bar offers no suggestions to pick.
    CommonStructureView(QWidget *child, std::function<void(QJsonObject)> onSearchSelected,
                        std::function<void()> onOptionsPressed, QString screenName, bool showOptionsIcon,
                        Options options = {}, QWidget *parent = nullptr);

    // While true every scaffold shows its options popup. Screens with a popup
    // flip it; a click on an empty spot clears it.
    static inline bool showOptionWidget = false;
    // Sets the flag and tells every scaffold.
    static void setShowOptionWidget(bool show);
    static ChangeNotifier &optionWidgetNotifier();

    struct PanelState {
        bool isCollapsible = false;
        bool showSideWidget = true;
        bool isCollapsed = false;
        bool showCollapseToggle = true;
        QSizeF options;
    };
    static ScaffoldGeometry geometryFor(const QSizeF &window, const PanelState &state);

    QWidget *child() const { return m_child; }
    QWidget *contentArea() const { return m_content; }
    QWidget *sidePanel() const { return m_sidePanel; }
    // Null while no tab is offered.
    QAbstractButton *collapseTab() const;
    bool isCollapsible() const { return m_options.isCollapsible; }

protected:
    ScaffoldGeometry computeGeometry(const QSizeF &window) const override;
    void placeLayers(ScaffoldGeometry &geometry) override;
    void raiseOverlays() override;
    void updateResponsive(const ScaffoldGeometry &geometry, double windowWidth) override;
    void collapseChanged() override;
    // One Tab chain per page: top bar, content, side panel, collapse tab, popup, options button.
    bool focusNextPrevChild(bool next) override;

private:
    PanelState panelState() const;
    QList<QWidget *> tabChain() const;

    Options m_options;
    QPointer<QWidget> m_child;
    QWidget *m_content = nullptr;
    QWidget *m_sidePanel = nullptr;
    QAbstractButton *m_collapseTab = nullptr;
};

// The fixed frame of the promotions screens: a heading over a framed content
// box and an empty decorative panel on the right; no collapse.
class CommonStructureViewNew : public PageScaffoldBase {
    Q_OBJECT
public:
    CommonStructureViewNew(QWidget *child, std::function<void(QJsonObject)> onSearchSelected,
                           std::function<void()> onOptionsPressed, QString heading, bool showOptionsIcon,
                           QWidget *parent = nullptr);

    static ScaffoldGeometry geometryFor(const QSizeF &window);

    QWidget *child() const { return m_child; }
    QString heading() const { return m_heading; }
    QLabel *headingLabel() const { return m_headingLabel; }
    QWidget *contentBox() const { return m_box; }
    QWidget *childFrame() const { return m_childFrame; }
    QWidget *decorativePanel() const { return m_panel; }

protected:
    ScaffoldGeometry computeGeometry(const QSizeF &window) const override;
    void placeLayers(ScaffoldGeometry &geometry) override;

private:
    QString m_heading;
    QPointer<QWidget> m_child;
    QWidget *m_box = nullptr;
    QLabel *m_headingLabel = nullptr;
    QWidget *m_childFrame = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_panelBand = nullptr;
    QWidget *m_panelLine = nullptr;
};
