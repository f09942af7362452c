/*
 * Builds a settings panel, a column of section buttons beside a stack of pages, and keeps it in
 * step with state shared with the rest of the program. The constructor makes the widgets, starts
 * the loads still needed and subscribes to change signals; from then on buildView copies the
 * current state into the widgets. Controls change a field or start a coroutine and leave the
 * display to buildView. In the shortcut browser, activeModule links the tab strip to the scrolled
 * list, and isProgrammaticScroll keeps a scroll begun by a tab click from choosing another tab on
 * its way.
 */
#include "widgets/frame/settings_widget.h"

#include "core/controllers/settings_controller.h"
#include "core/controllers/top_bar_controller.h"
#include "core/logging/logger.h"
#include "core/models/shortcut_catalogue.h"
#include "core/network/api_constants.h"
#include "core/platform/platform_services.h"
#include "core/platform/start_at_sign_in.h"
#include "core/session/log_mail_settings.h"
#include "core/session/session_providers.h"
#include "core/session/session_utils.h"
#include "core/session/signed_in_user_state.h"
#include "core/session/user_profile_image.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/responsive.h"
#include "widgets/rounded_frame.h"
#include "widgets/rounded_shadow_effect.h"
#include "widgets/styles.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb kNavSelected = 0xFFC5E0B4;
constexpr QRgb kNavPale = 0xFFF2F8EE;
constexpr QRgb kTabSelected = 0xFF548235;
constexpr QRgb kTabPlain = 0xFFE6E6E6;
constexpr QRgb kTabText = 0xFF333333;
constexpr QRgb kBorder = 0xFFD9D9D9;
constexpr QRgb kGroupHeader = 0xFF7F7F7F;
// The 8 pixels taken off come back as the layout spacing in buildShortcuts, so the left edges of
// neighbouring tabs lie exactly kTabPitch apart; _scrollToActiveModule counts on that.
constexpr int kTabWidth = SettingsWidget::kTabPitch - 8;

const QString kLogoutMessage = QStringLiteral("Thank you for using Brivana. You are logged out now.");

// The on/off switch of the General section.
class ToggleSwitch : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
    {
        // A checkable button flips itself before it emits clicked, and buildView then sets it from
        // startAtLogin, so that field and not the button decides what is shown.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {44, 24}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // At the hinted 44 by 24 the track is 42 by 18 with ends of radius 9. The knob is 22
        // across and stands at x = 1 when off and at 44 - 22 - 1 = 21 when on, overhanging the
        // track by 2 above and below.
        const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? QColor(kTabSelected) : QColor(AppColors::hintGrey));
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double d = height() - 2.0;
        const double x = isChecked() ? width() - d - 1 : 1;
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(0, 0, 0, 40), 1));
        p.drawEllipse(QRectF(x, 1, d, d));
    }
};

// A round picture with a thin border: the profile image, else a person icon.
class Avatar : public QWidget {
public:
    explicit Avatar(QWidget *parent) : QWidget(parent) { setFixedSize(80, 80); }
    // A null pixmap is a valid argument: it drops the earlier picture and brings back the person
    // icon.
    void setImage(const QPixmap &image) { m_image = image; update(); }
    bool showsImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath clip;
        clip.addEllipse(circle);
        p.fillPath(clip, QColor(AppColors::pageGreen));
        if (showsImage()) {
            p.setClipPath(clip);
            p.drawPixmap(circle.toRect(), m_image.scaled(circle.size().toSize(), Qt::KeepAspectRatioByExpanding,
                                                         Qt::SmoothTransformation));
            // The clip ends before the border is drawn, since half of the line's width lies
            // outside the circle and would be cut away.
            p.setClipping(false);
        } else {
            const int size = 44;
            p.drawPixmap((width() - size) / 2, (height() - size) / 2,
                         AppIcons::pixmap(AppIcons::Kind::Person, size, QColor(AppColors::grey), devicePixelRatioF()));
        }
        p.setPen(QPen(QColor(AppColors::grey), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }

private:
    QPixmap m_image;
};

QLabel *textLabel(const QString &text, const TextStyle &style, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    style.applyTo(label);
    // The panel's width follows the window and the pages have no horizontal scroll bar, so a long
    // text has to wrap to stay readable.
    label->setWordWrap(true);
    return label;
}

// The thin-bordered boxes of the sections.
RoundedFrame *borderedBox(QWidget *parent)
{
    auto *box = new RoundedFrame(parent);
    box->setBorder(QColor(kBorder), 1);
    box->setRadius(8);
    return box;
}

QString envOr(const char *name, const QString &fallback)
{
    // A variable that is unset, empty or only blanks gives the fallback, and blanks round a real
    // value are dropped.
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? fallback : value;
}

// The Logout, link and tab controls: flat buttons that never take focus.
QPushButton *flatButton(const QString &text, QWidget *parent = nullptr)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

SettingsWidget::SettingsWidget(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("settingsWidget"));

    // The page state: the controllers, the switch as registered now, and the two loads.
    m_settingsController = SharedStates::get<SettingsController>();
    m_userState = SharedStates::get<SignedInUserState>();
    // Read before the first buildView, which puts the answer on the switch. Without a
    // StartAtSignIn instance the field keeps its initial value.
    if (StartAtSignIn *start = StartAtSignIn::instance())
        startAtLogin = start->isEnabled(QCoreApplication::applicationName(), QCoreApplication::applicationFilePath());

    // Has to come before everything below: buildView and contentScrollController use the widgets
    // made here, and a QCoro task starts running as soon as it is called, so a load that finishes
    // without waiting may reach buildView at once.
    buildPanel();

    // Each at most once per page state, and not at all once its result is there.
    if (m_userState && !m_userState->userData.userID.isEmpty() && !m_userState->userData.isLoaded)
        fireAndForget(loadUserData(), QStringLiteral("loading the user in settings"));
    if (LogMailSettings::mailID.isEmpty() && m_settingsController)
        fireAndForget(m_settingsController->getMailDetails(this), QStringLiteral("loading the mail details"));

    auto *provider = SharedStates::get<SettingProvider>();
    connect(provider, &ChangeNotifier::changed, this, [this] {
        // The provider's flag alone shows and hides the panel. The view is rebuilt on each change
        // too, so it is current when it opens again.
        setVisible(SharedStates::get<SettingProvider>()->showSettingsPage);
        buildView();
    });
    if (m_settingsController)
        connect(m_settingsController, &ChangeNotifier::changed, this, &SettingsWidget::buildView);
    if (m_userState)
        connect(m_userState, &ChangeNotifier::changed, this, &SettingsWidget::buildView);

    // Movement by wheel, by bar and by m_contentAnimation all arrives here; _onScroll tells the
    // last one apart by isProgrammaticScroll.
    connect(contentScrollController(), &QScrollBar::valueChanged, this, [this] { _onScroll(); });
    setVisible(provider->showSettingsPage);
    buildView();
}

SettingsWidget::~SettingsWidget() = default;

QRect SettingsWidget::panelGeometry(const QSizeF &window)
{
    // The panel stands 2.5% in from the left and 6% above the bottom of the window. For 1920 by
    // 1080 the width is 595.2, the height 540, the left 48 and the top 1080 - 64.8 - 540 = 475.2,
    // which rounds to a rectangle at (48, 475) of 595 by 540.
    const double width = window.width() * (0.10 + 0.21);
    const double height = window.height() * 0.5;
    const double left = window.width() * 0.025;
    const double top = window.height() - window.height() * 0.06 - height;
    return QRect(qRound(left), qRound(top), qRound(width), qRound(height));
}

QString SettingsWidget::sectionTitle(Section section)
{
    switch (section) {
    case Section::General:
        return QStringLiteral("General");
    case Section::Account:
        return QStringLiteral("Account");
    case Section::Notifications:
        return QStringLiteral("Notifications");
    case Section::Shortcuts:
        return QStringLiteral("Shortcuts");
    case Section::RefreshSettings:
        return QStringLiteral("Refresh Settings");
    case Section::Help:
        return QStringLiteral("Help");
    }
    // Reached only by a value that has no case above. The switch has no default, so a compiler can
    // warn about a section without a title.
    return {};
}

QString SettingsWidget::supportEmail()
{
    return envOr("BRIVANA_SUPPORT_EMAIL", QStringLiteral("support@brivana.in"));
}

QString SettingsWidget::supportPhone()
{
    return envOr("BRIVANA_SUPPORT_PHONE", QStringLiteral("+91 80 4719 0900"));
}

QString SettingsWidget::moduleLabel(const QString &module)
{
    // Turns a catalogue name into the text on tabs and group headers: "sales_order" becomes "SALES
    // ORDER". Lookups go on using the unchanged name.
    return module.toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));
}

QScrollBar *SettingsWidget::contentScrollController() const
{
    // Usable only after buildShortcuts has made m_listArea; the strip's bar below depends on
    // m_tabArea in the same way.
    return m_listArea->verticalScrollBar();
}

QScrollBar *SettingsWidget::tabScrollController() const
{
    return m_tabArea->horizontalScrollBar();
}

QWidget *SettingsWidget::moduleGroup(const QString &module) const
{
    // Null for a module that has never been given a group, so callers test the result first.
    return m_moduleKeys.value(module).data();
}

bool SettingsWidget::avatarShowsImage() const
{
    // m_avatar is held as a plain QWidget, but buildAccount puts an Avatar there; this cast and
    // the one in buildView depend on it.
    return static_cast<Avatar *>(m_avatar)->showsImage();
}

QCoro::Task<void> SettingsWidget::loadUserData()
{
    // The panel may be destroyed while the fetch is suspended. The guard is taken before the wait
    // and tested after it, so no member is touched once the widget has gone.
    QPointer<SettingsWidget> self(this);
    QPointer<SettingsController> controller = m_settingsController;
    if (!controller)
        co_return;
    co_await controller->fetchUserDataBasedOnUserID(this, m_userState);
    // The controller does not notify; this page shows what arrived.
    if (self)
        self->buildView();
}

// ---- the panel ----

void SettingsWidget::buildPanel()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 8); // room for the shadow
    m_body = new RoundedFrame(this);
    m_body->setFill(Qt::white);
    m_body->setRadius(12);
    // Its shadow is painted by the panel (paintEvent), not by an effect on
    // the body: an effect round the buttons' own shadow effects draws their
    // faces away from where they stand, leaving the bare shadows in place.
    outer->addWidget(m_body);

    auto *row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *nav = new RoundedFrame(m_body);
    nav->setFill(QColor(kNavPale));
    nav->setRadius(12);
    m_nav = nav;
    auto *navLayout = new QVBoxLayout(m_nav);
    navLayout->setContentsMargins(6, 12, 6, 12);
    navLayout->setSpacing(4);
    // The order of the buttons, the order of the pages below and the numeric values of Section
    // have to agree, because buildView uses int(m_section) as an index into both. A section added
    // or moved in one place must be added or moved in the others.
    for (Section s : {Section::General, Section::Account, Section::Notifications, Section::Shortcuts,
                      Section::RefreshSettings, Section::Help}) {
        QPushButton *entry = flatButton(sectionTitle(s), m_nav);
        entry->setObjectName(QStringLiteral("settingsNav_") + sectionTitle(s));
        connect(entry, &QPushButton::clicked, this, [this, s] { showSection(s); });
        navLayout->addWidget(entry);
        m_navButtons.append(entry);
    }
    navLayout->addStretch(1);
    row->addWidget(m_nav);

    m_pages = new QStackedWidget(m_body);
    // The builders run from left to right, and buildShortcuts creates the scroll areas whose bars
    // the animations below need. A page has no parent until setWidget hands it to its scroll area,
    // which then owns it.
    for (QWidget *page : {buildGeneral(), buildAccount(), buildNotifications(), buildShortcuts(), buildRefresh(),
                          buildHelp()}) {
        auto *scroll = new QScrollArea(m_pages);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(page);
        m_pages->addWidget(scroll);
    }
    row->addWidget(m_pages, 1);

    // An animation writes the bar's value step by step, and each change of value raises
    // valueChanged; for the content bar that leads into _onScroll.
    m_tabAnimation = new QPropertyAnimation(tabScrollController(), "value", this);
    m_contentAnimation = new QPropertyAnimation(contentScrollController(), "value", this);
    for (QPropertyAnimation *animation : {m_tabAnimation, m_contentAnimation}) {
        animation->setDuration(kAnimationMs);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
    }
    // Runs after the pages are in place, since it reaches only the scroll areas that exist by
    // then.
    clearBackgrounds();
    // finished comes when a run reaches its end, not when stop cuts it short. Clicking a second
    // tab while the list is still moving therefore keeps isProgrammaticScroll set until the last
    // run is done.
    connect(m_contentAnimation, &QPropertyAnimation::finished, this, [this] {
        isProgrammaticScroll = false;
        buildView();
    });
}

QWidget *SettingsWidget::sectionPage(const QString &title, QVBoxLayout **body)
{
    // The page is returned without a parent, and its layout goes back through body so that the
    // caller can add content below the title. The title label needs no parent either, as the
    // layout gives it to the page.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(textLabel(title, TextStyle{Qt::black, 18, 700}));
    *body = layout;
    return page;
}

QAbstractButton *SettingsWidget::logoutControl()
{
    QPushButton *button = flatButton(QStringLiteral("Logout"));
    // General and Account each get a button of their own from here, so two widgets bear this
    // object name.
    button->setObjectName(QStringLiteral("settingsLogout"));
    button->setIcon(AppIcons::icon(AppIcons::Kind::Logout, QColor(AppColors::red)));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: 700; }").arg(Styles::cssColor(QColor(AppColors::red))));
    connect(button, &QPushButton::clicked, this, &SettingsWidget::logout);
    return button;
}

QWidget *SettingsWidget::buildGeneral()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = sectionPage(QStringLiteral("General Settings"), &layout);
    RoundedFrame *box = borderedBox(page);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    auto *texts = new QVBoxLayout;
    texts->addWidget(textLabel(QStringLiteral("Start Brivana at Log-in"), TextStyle{Qt::black, 14, 700}));
    texts->addWidget(textLabel(QStringLiteral("Automatically launch Brivana when you start your computer"),
                               TextStyle{QColor(AppColors::grey), 12, 400}));
    boxLayout->addLayout(texts, 1);
    auto *toggle = new ToggleSwitch(box);
    toggle->setObjectName(QStringLiteral("settingsStartAtLogin"));
    // Connected to clicked and not to toggled, because buildView calls setChecked, which emits
    // toggled. A switch found on at start-up would otherwise run the handler during the first
    // build and turn the registration off.
    connect(toggle, &QAbstractButton::clicked, this, &SettingsWidget::onToggleStartAtLogin);
    m_startSwitch = toggle;
    boxLayout->addWidget(toggle, 0, Qt::AlignVCenter);
    layout->addWidget(box);
    layout->addStretch(1);
    layout->addWidget(logoutControl(), 0, Qt::AlignRight);
    return page;
}

QWidget *SettingsWidget::buildAccount()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = sectionPage(QStringLiteral("Account Information"), &layout);
    m_avatar = new Avatar(page);
    m_avatar->setObjectName(QStringLiteral("settingsAvatar"));
    layout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    // Left empty here; buildView fills in the name, the roles and the picture, so the page can
    // exist before the user record has arrived.
    m_userName = textLabel(QString(), TextStyle{Qt::black, 15, 700}, page);
    m_userName->setObjectName(QStringLiteral("settingsUserName"));
    m_userName->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_userName);
    m_userRoles = textLabel(QString(), TextStyle{QColor(AppColors::grey), 13, 400}, page);
    m_userRoles->setObjectName(QStringLiteral("settingsUserRoles"));
    m_userRoles->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_userRoles);
    layout->addStretch(1);
    layout->addWidget(logoutControl(), 0, Qt::AlignRight);
    return page;
}

QWidget *SettingsWidget::buildNotifications()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = sectionPage(QStringLiteral("Notifications"), &layout);
    layout->addWidget(textLabel(QStringLiteral("Keep default setting"), TextStyle{Qt::black, 13, 400}));
    layout->addStretch(1);
    return page;
}

QWidget *SettingsWidget::buildShortcuts()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = sectionPage(QStringLiteral("Shortcuts"), &layout);
    layout->setSpacing(0);

    // This notice and the tabs with their list exclude one another: rebuildShortcutList shows the
    // notice when the catalogue has no modules, and the other two otherwise.
    m_noShortcuts = textLabel(QStringLiteral("No shortcuts available"), TextStyle{QColor(AppColors::grey), 14, 400}, page);
    m_noShortcuts->setObjectName(QStringLiteral("settingsNoShortcuts"));
    m_noShortcuts->setAlignment(Qt::AlignCenter);

    m_tabRow = new QWidget(page);
    auto *tabRow = new QHBoxLayout(m_tabRow);
    tabRow->setContentsMargins(0, 0, 0, 6);
    tabRow->setSpacing(2);
    QPushButton *left = flatButton(QString(), m_tabRow);
    left->setObjectName(QStringLiteral("settingsTabsLeft"));
    left->setIcon(AppIcons::icon(AppIcons::Kind::ChevronLeft));
    connect(left, &QPushButton::clicked, this, [this] { _scrollModuleTabs(false); });
    QPushButton *right = flatButton(QString(), m_tabRow);
    right->setObjectName(QStringLiteral("settingsTabsRight"));
    right->setIcon(AppIcons::icon(AppIcons::Kind::ChevronRight));
    connect(right, &QPushButton::clicked, this, [this] { _scrollModuleTabs(true); });
    m_tabArea = new QScrollArea(m_tabRow);
    m_tabArea->setObjectName(QStringLiteral("settingsTabStrip"));
    m_tabArea->setFrameShape(QFrame::NoFrame);
    // Hiding the bar does not remove it: it still holds the strip's offset, which the arrows and
    // _scrollToActiveModule animate.
    m_tabArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabArea->setWidgetResizable(true);
    m_tabArea->setFixedHeight(36);
    m_tabStrip = new QWidget;
    auto *strip = new QHBoxLayout(m_tabStrip);
    // Tabs stand kTabPitch apart from kTabInset in, as the centring formula assumes.
    strip->setContentsMargins(kTabInset, 2, kTabInset, 2);
    strip->setSpacing(kTabPitch - kTabWidth);
    m_tabArea->setWidget(m_tabStrip);
    tabRow->addWidget(left);
    tabRow->addWidget(m_tabArea, 1);
    tabRow->addWidget(right);

    m_listBox = borderedBox(page);
    auto *boxLayout = new QVBoxLayout(m_listBox);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    m_listArea = new QScrollArea(m_listBox);
    m_listArea->setObjectName(QStringLiteral("settingsShortcutList"));
    m_listArea->setFrameShape(QFrame::NoFrame);
    m_listArea->setWidgetResizable(true);
    m_listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listContent = new QWidget;
    auto *list = new QVBoxLayout(m_listContent);
    list->setContentsMargins(4, 0, 4, 4);
    list->setSpacing(0);
    m_listArea->setWidget(m_listContent);
    boxLayout->addWidget(m_listArea);

    // An empty spacer whose height is a share of the window; applyWindowSizes sets it together
    // with the height of m_listBox.
    m_gap = new QWidget(page);
    layout->addWidget(m_gap);
    layout->addWidget(m_noShortcuts, 1);
    layout->addWidget(m_tabRow);
    layout->addWidget(m_listBox);
    layout->addStretch(0);
    return page;
}

QWidget *SettingsWidget::buildRefresh()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = sectionPage(QStringLiteral("Refresh Settings"), &layout);
    layout->addWidget(textLabel(QStringLiteral("Refresh the backend server to ensure all settings are up to date. "
                                               "This may take a few moments."),
                                TextStyle{Qt::black, 13, 400}));
    m_refreshButton = new RaisedButton(QStringLiteral("Refresh Now"), page);
    m_refreshButton->setObjectName(QStringLiteral("settingsRefreshNow"));
    m_refreshButton->setBackground(QColor(AppColors::teal));
    m_refreshButton->setLabelStyle(TextStyle{Qt::white, 13, 700});
    m_refreshButton->setShowsFocus(false);
    m_refreshButton->setAction([this] {
        // Tested at the press, so a second press during a refresh does nothing. buildView shows
        // the same field as the button's loading state.
        if (isRefreshing)
            return;
        fireAndForget(refreshSettings(), QStringLiteral("the settings refresh"));
    });
    layout->addWidget(m_refreshButton, 0, Qt::AlignRight);
    m_refreshStatus = textLabel(QString(), TextStyle{QColor(AppColors::grey), 12, 400}, page);
    m_refreshStatus->setObjectName(QStringLiteral("settingsRefreshStatus"));
    m_refreshStatus->setAlignment(Qt::AlignRight);
    layout->addWidget(m_refreshStatus);
    layout->addStretch(1);
    return page;
}

QWidget *SettingsWidget::buildHelp()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = sectionPage(QStringLiteral("Help"), &layout);
    RoundedFrame *box = borderedBox(page);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    boxLayout->addWidget(textLabel(QStringLiteral("Contact Support"), TextStyle{Qt::black, 14, 700}));

    auto *mailRow = new QHBoxLayout;
    auto *mailIcon = new QLabel(box);
    mailIcon->setPixmap(AppIcons::pixmap(AppIcons::Kind::Email, 18, QColor(AppColors::darkGreen), devicePixelRatioF()));
    QPushButton *mail = flatButton(supportEmail(), box);
    mail->setObjectName(QStringLiteral("settingsSupportEmail"));
    mail->setStyleSheet(QStringLiteral("QPushButton { color: #1a5fb4; text-decoration: underline; text-align: left; "
                                       "border: none; padding: 0; }"));
    connect(mail, &QPushButton::clicked, this, &SettingsWidget::_launchEmail);
    mailRow->addWidget(mailIcon);
    mailRow->addWidget(mail, 1);
    boxLayout->addLayout(mailRow);

    auto *phoneRow = new QHBoxLayout;
    auto *phoneIcon = new QLabel(box);
    phoneIcon->setPixmap(AppIcons::pixmap(AppIcons::Kind::Phone, 18, QColor(AppColors::darkGreen), devicePixelRatioF()));
    QLabel *phone = textLabel(supportPhone(), TextStyle{Qt::black, 13, 400}, box);
    phone->setObjectName(QStringLiteral("settingsSupportPhone"));
    phoneRow->addWidget(phoneIcon);
    phoneRow->addWidget(phone, 1);
    boxLayout->addLayout(phoneRow);
    layout->addWidget(box);

    QLabel *version = textLabel(ApiConstants::applicationName(), TextStyle{QColor(AppColors::grey), 12, 400}, page);
    version->setObjectName(QStringLiteral("settingsVersion"));
    version->setAlignment(Qt::AlignHCenter);
    layout->addWidget(version);

    auto *buttons = new QHBoxLayout;
    m_updateButton = new RaisedButton(QStringLiteral("Update Brivana"), page);
    m_updateButton->setObjectName(QStringLiteral("settingsUpdate"));
    m_updateButton->setAction([this] {
        // The address is read at the press and not when the page is built. It is tested here
        // although buildView disables the button while it is empty, because the button's state is
        // only as recent as the last buildView.
        if (isDownloading || TopBarValues::updateDownloadUrl.isEmpty())
            return;
        fireAndForget(downloadAndUpdate(TopBarValues::updateDownloadUrl), QStringLiteral("the update download"));
    });
    m_reportButton = new RaisedButton(QStringLiteral("Report Error"), page);
    m_reportButton->setObjectName(QStringLiteral("settingsReportError"));
    m_reportButton->setAction([this] { fireAndForget(sendLogsToEmail(), QStringLiteral("the error report")); });
    for (RaisedButton *button : {m_updateButton, m_reportButton}) {
        button->setBackground(QColor(AppColors::teal));
        button->setDisabledBackground(QColor(AppColors::hintGrey));
        button->setLabelStyle(TextStyle{Qt::white, 13, 700});
        button->setShowsFocus(false);
        buttons->addWidget(button, 1);
    }
    layout->addLayout(buttons);
    layout->addStretch(1);
    return page;
}

void SettingsWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_body)
        return;
    // As an elevation of 8 draws it: blur 16, 8/3 down, black at 70.
    constexpr double kBlur = 16;
    constexpr double kDrop = 8.0 / 3.0;
    const QColor colour(0, 0, 0, 70);
    const QRect body = m_body->geometry();
    const qreal dpr = devicePixelRatioF();
    // The drop of about 2.67 is split: the whole 2 goes into the position at which the image is
    // drawn, and the remaining 0.67 is passed to shadowImage, so the pixmap itself stands at whole
    // coordinates.
    const QPointF part(0, kDrop - std::floor(kDrop));
    // Size and pixel ratio are the only inputs of the shadow that vary, so they make up the key;
    // radius, blur, colour and drop are constants. A repaint at an unchanged size reuses the
    // pixmap, and one that the cache has dropped is made anew.
    const QString key = QStringLiteral("settingsPanelShadow:%1x%2:%3").arg(body.width()).arg(body.height()).arg(dpr);
    QPixmap shadow;
    if (!QPixmapCache::find(key, &shadow)) {
        shadow = QPixmap::fromImage(RoundedShadowEffect::shadowImage(body.size(), 12, kBlur, colour, dpr, part));
        QPixmapCache::insert(key, shadow);
    }
    const int pad = int(std::ceil(kBlur));
    QPainter painter(this);
    // The image starts one blur width above and to the left of the body. For a body at (6, 4) that
    // is (6 - 16, 4 + 2 - 16) = (-10, -10), and the widget's edge cuts off what lies outside.
    // Children are painted after their parent, so the white body covers the middle.
    painter.drawPixmap(QPointF(body.topLeft()) + QPointF(0, std::floor(kDrop)) - QPointF(pad, pad), shadow);
}

// ---- building ----

void SettingsWidget::buildView()
{
    // Navigation and section.
    for (int i = 0; i < m_navButtons.size(); ++i) {
        const bool selected = i == int(m_section);
        m_navButtons[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: 6px; padding: 8px 6px; "
                           "text-align: left; color: #000000; font-weight: %2; }")
                .arg(Styles::cssColor(QColor(selected ? kNavSelected : kNavPale)), selected ? QStringLiteral("700")
                                                                                             : QStringLiteral("400")));
    }
    m_pages->setCurrentIndex(int(m_section));

    // General.
    m_startSwitch->setChecked(startAtLogin);

    // Account: the record is taken again at every build.
    const UserData user = m_userState ? m_userState->userData : UserData();
    m_userName->setText(user.firstName + QLatin1Char(' ') + user.lastName);
    m_userRoles->setText(user.roles.join(QStringLiteral(", ")));
    QPixmap image;
    // The picture is kept as Base64 text. When it is empty or cannot be decoded the pixmap stays
    // null, and the avatar falls back to the person icon.
    if (!UserProfile::userProfileImage.isEmpty())
        image.loadFromData(QByteArray::fromBase64(UserProfile::userProfileImage.toLatin1()));
    static_cast<Avatar *>(m_avatar)->setImage(image);

    // Refresh Settings.
    m_refreshButton->setLoading(isRefreshing);
    m_refreshStatus->setText(refreshStatus);
    m_refreshStatus->setVisible(!refreshStatus.isEmpty());

    // Help.
    m_updateButton->setEnabled(!TopBarValues::updateDownloadUrl.isEmpty());
    m_updateButton->setLoading(isDownloading);

    // Shortcuts.
    rebuildShortcutList();
    updateShortcutTabs();

    refuseFocus();
}

void SettingsWidget::clearBackgrounds()
{
    // The panel paints its own white body; scroll areas would fill in the window's colour.
    for (QScrollArea *area : findChildren<QScrollArea *>()) {
        // QScrollArea::setWidget turns background filling on for the widget it receives, so it is
        // turned off again here, for the viewport and the widget alike.
        area->viewport()->setAutoFillBackground(false);
        if (area->widget())
            area->widget()->setAutoFillBackground(false);
    }
}

void SettingsWidget::showSection(Section section)
{
    // The pages stay alive in the stack, so a section comes back with the scroll offset it was
    // left with.
    m_section = section;
    buildView();
}

void SettingsWidget::refuseFocus()
{
    // The panel lies over a page whose Tab chain must not enter it.
    setFocusPolicy(Qt::NoFocus);
    // Repeated at each buildView, since rebuildShortcutList may have added widgets. Qt's scroll
    // areas accept focus by default, so they need this as much as the buttons do.
    for (QWidget *child : findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
}

void SettingsWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyWindowSizes();
}

void SettingsWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWindowSizes();
}

void SettingsWidget::applyWindowSizes()
{
    // The columns are 10% and 21% of the window width, the list 42% of its height.
    const QSizeF window = Responsive::windowSize(this);
    // The panel itself is 31% of the window wide, so 10/31 of it is 10% of the window: a panel of
    // 595 gives 191.9, rounded to 192. For a window 1080 high the list gets 454 and the gap 22.
    // The lower bounds of 60 and 80 keep both usable in a very small window.
    m_nav->setFixedWidth(qMax(60, qRound(width() * 10.0 / 31.0)));
    m_listBox->setFixedHeight(qMax(80, qRound(window.height() * 0.42)));
    m_gap->setFixedHeight(qRound(window.height() * 0.02));
}

// ---- start at sign-in ----

void SettingsWidget::onToggleStartAtLogin()
{
    // The field is flipped first because both later calls read it: buildView puts it on the
    // switch, and switchStartup takes it as the wanted state.
    startAtLogin = !startAtLogin;
    buildView();
    fireAndForget(switchStartup(), QStringLiteral("start at sign-in"));
}

QCoro::Task<void> SettingsWidget::switchStartup()
{
    // Nothing is awaited in this coroutine, so it runs to its end within the call from
    // onToggleStartAtLogin.
    const QString appName = QCoreApplication::applicationName();
    const QString path = QCoreApplication::applicationFilePath();
    const bool enable = startAtLogin;
    Logger::writeLog(QStringLiteral("App name: ") + appName);
    Logger::writeLog(QStringLiteral("App path: ") + path);
    StartAtSignIn *start = StartAtSignIn::instance();
    if (!start)
        co_return;
    // Asked before the change, so the log shows the earlier registration: switching on from an
    // unregistered state logs "false". The answer decides nothing else; enable or disable is
    // called whatever it says.
    const bool isEnabled = start->isEnabled(appName, path);
    const QString answer = isEnabled ? QStringLiteral("true") : QStringLiteral("false");
    // A failure to write the registration is not reported to the user.
    if (enable) {
        start->enable(appName, path);
        Logger::writeLog(QStringLiteral("value of isEnabled if switch value true: ") + answer);
    } else {
        start->disable(appName);
        Logger::writeLog(QStringLiteral("value of isEnabled if switch value false: ") + answer);
    }
    co_return;
}

// ---- the other controls ----

void SettingsWidget::logout()
{
    fireAndForget(SessionUtils::sessionTimeout(this, kLogoutMessage), QStringLiteral("logout"));
}

void SettingsWidget::_launchEmail()
{
    UrlLauncher *urls = PlatformServices::urls();
    const QUrl link(QStringLiteral("mailto:") + supportEmail());
    // A missing launcher and a failed opening end in the same warning. The pointer is tested
    // first, so openUrl is never called on null.
    if (!urls || !urls->openUrl(link))
        showWarningFlashBar(this, QStringLiteral("Could not launch email app"));
}

// ---- the shortcut browser ----

QString SettingsWidget::highlightedModule() const
{
    const QStringList modules = ShortcutCatalogue::availableModules();
    if (modules.isEmpty())
        return {};
    // A module that has left the catalogue is not cleared from activeModule; the first one is
    // merely shown in its place. With modules A and B, an active B gives B and an active C gives
    // A.
    if (!activeModule.isEmpty() && modules.contains(activeModule))
        return activeModule;
    return modules.first();
}

void SettingsWidget::rebuildShortcutList()
{
    const QStringList modules = ShortcutCatalogue::availableModules();
    QList<QList<QPair<QString, QString>>> entries;
    for (const QString &module : modules) {
        QList<QPair<QString, QString>> list;
        for (const ShortcutListEntry &entry : ShortcutCatalogue::shortcutsForModule(module))
            list.append({entry.description, entry.keyCombination});
        entries.append(list);
    }
    m_noShortcuts->setVisible(modules.isEmpty());
    m_tabRow->setVisible(!modules.isEmpty());
    m_listBox->setVisible(!modules.isEmpty());
    // Visibility has been set by now even when nothing else changes. Unchanged content keeps its
    // widgets, because buildView runs on every tab click and selectModuleTab reads the laid-out
    // position of a group right after it. A catalogue that is empty from the start compares equal
    // as well, so nothing is built for it.
    if (modules == m_builtModules && entries == m_builtEntries)
        return;
    m_builtModules = modules;
    m_builtEntries = entries;

    // Tabs.
    for (const auto &tab : std::as_const(m_tabs))
        delete tab.second;
    m_tabs.clear();
    auto *strip = static_cast<QHBoxLayout *>(m_tabStrip->layout());
    while (QLayoutItem *item = strip->takeAt(0))
        delete item;
    for (const QString &module : modules) {
        QPushButton *tab = flatButton(moduleLabel(module), m_tabStrip);
        tab->setObjectName(QStringLiteral("settingsTab_") + module);
        tab->setFixedSize(kTabWidth, 30);
        // The name is captured by value, as module refers to an element of a list that ends with
        // this call.
        connect(tab, &QPushButton::clicked, this, [this, module] { selectModuleTab(module); });
        strip->addWidget(tab);
        m_tabs.append({module, tab});
    }
    strip->addStretch(1);

    // Groups.
    auto *list = static_cast<QVBoxLayout *>(m_listContent->layout());
    while (QLayoutItem *item = list->takeAt(0)) {
        // takeAt has already removed the item from the layout, so the widget and the item both
        // have to be deleted here. The closing stretch has no widget, and deleting null does
        // nothing.
        delete item->widget();
        delete item;
    }
    QFont chipFont;
    // The first of these families found on the system is used; the style hint asks for a
    // fixed-width font when none of them is there.
    chipFont.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                          QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    chipFont.setStyleHint(QFont::Monospace);
    chipFont.setPixelSize(12);
    for (qsizetype i = 0; i < modules.size(); ++i) {
        auto *group = new QWidget(m_listContent);
        group->setObjectName(QStringLiteral("settingsGroup_") + modules[i]);
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 8, 0, 10); // the 10-point gap under each group
        groupLayout->setSpacing(6);
        groupLayout->addWidget(textLabel(moduleLabel(modules[i]), TextStyle{QColor(kGroupHeader), 13, 700}, group));
        for (const auto &[description, keys] : entries[i]) {
            auto *card = new RoundedFrame(group);
            card->setFill(QColor(0xFFF7F7F7));
            card->setRadius(6);
            auto *cardLayout = new QHBoxLayout(card);
            cardLayout->setContentsMargins(8, 5, 8, 5);
            cardLayout->addWidget(textLabel(description, TextStyle{Qt::black, 12, 400}, card), 1);
            auto *chip = new QLabel(keys, card);
            chip->setObjectName(QStringLiteral("settingsKeyChip"));
            chip->setFont(chipFont);
            chip->setStyleSheet(QStringLiteral("QLabel { background: #ffffff; border: 1px solid #bfbfbf; "
                                               "border-radius: 4px; padding: 2px 6px; color: #333333; }"));
            // The chip keeps the size of its key text, while the description has the stretch,
            // takes the remaining width and wraps.
            chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            cardLayout->addWidget(chip, 0, Qt::AlignVCenter);
            groupLayout->addWidget(card);
        }
        list->addWidget(group);
        // A module keeps its place in the walk for the life of the page.
        m_moduleKeys.insert(modules[i], group);
    }
    // Takes up spare height, so that a few short groups stay at the top instead of spreading over
    // the box.
    list->addStretch(1);
}

void SettingsWidget::updateShortcutTabs()
{
    const QString highlighted = highlightedModule();
    for (const auto &[module, tab] : std::as_const(m_tabs)) {
        const bool on = module == highlighted;
        tab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; font-weight: %3; font-size: 11px; "
                                          "border: none; border-radius: 6px; padding: 0 2px; }")
                               .arg(Styles::cssColor(QColor(on ? kTabSelected : kTabPlain)),
                                    Styles::cssColor(on ? QColor(Qt::white) : QColor(kTabText)),
                                    on ? QStringLiteral("700") : QStringLiteral("400")));
        tab->setProperty("selected", on);
    }
    // With no module chosen yet the first one becomes active after this frame.
    if (activeModule.isEmpty() && !highlighted.isEmpty() && !m_activeModulePending) {
        // Several builds in one turn of the event loop queue a single timer. The test is repeated
        // when it fires, since a click may have set activeModule by then. The buildView called
        // there queues nothing more, because activeModule is no longer empty.
        m_activeModulePending = true;
        QTimer::singleShot(0, this, [this] {
            m_activeModulePending = false;
            const QStringList modules = ShortcutCatalogue::availableModules();
            if (activeModule.isEmpty() && !modules.isEmpty()) {
                activeModule = modules.first();
                buildView();
            }
        });
    }
}

bool SettingsWidget::tabStripLaidOut() const
{
    // isVisible is also false while the panel is hidden or another section is on top of the stack;
    // a scroll target worked out then would rest on sizes that may not be settled.
    return m_tabArea->isVisible() && m_tabArea->viewport()->width() > 0;
}

bool SettingsWidget::listLaidOut() const
{
    return m_listArea->isVisible() && m_listArea->viewport()->height() > 0;
}

void SettingsWidget::animate(QScrollBar *bar, QPropertyAnimation *animation, int target)
{
    // Starting from the bar's present value lets a new run take over from one under way without a
    // jump. The clamp keeps the target reachable: with a maximum of 300, a target of 360 ends at
    // 300 and one of -96 at 0.
    animation->stop();
    animation->setStartValue(bar->value());
    animation->setEndValue(std::clamp(target, 0, bar->maximum()));
    animation->start();
}

void SettingsWidget::_scrollModuleTabs(bool forward)
{
    if (!tabStripLaidOut())
        return;
    QScrollBar *bar = tabScrollController();
    // From where a running animation is heading, so quick presses add up.
    const int from = m_tabAnimation->state() == QAbstractAnimation::Running ? m_tabAnimation->endValue().toInt()
                                                                             : bar->value();
    // With the strip at 0 and room to move, two quick presses forward aim at twice kTabStep
    // instead of little more than one step. A running animation's end value has already been
    // clamped, so presses at either end do not pile up.
    animate(bar, m_tabAnimation, from + (forward ? kTabStep : -kTabStep));
}

void SettingsWidget::selectModuleTab(const QString &module)
{
    activeModule = module;
    // Set before buildView and held for the whole run, so that neither a shift of the bar during a
    // rebuild nor the groups passing by can make _onScroll replace the module just chosen.
    isProgrammaticScroll = true;
    buildView();
    QWidget *group = moduleGroup(module);
    if (group && listLaidOut()) {
        // Only the list moves; the tab strip keeps its place.
        m_contentAnimation->stop();
        // y is measured within the list's content, so it is the offset that brings the group to
        // the top. Near the end of the list the clamp may stop short of that; the clicked module
        // still stays active, because _onScroll ignores the run.
        animate(contentScrollController(), m_contentAnimation, group->y());
        return;
    }
    // No run was started, so no finished signal will come to clear the flag; left set, it would
    // keep _onScroll from following the user's own scrolling.
    isProgrammaticScroll = false;
    buildView();
}

void SettingsWidget::_onScroll()
{
    if (isProgrammaticScroll || !listLaidOut())
        return;
    const QWidget *top = window();
    // The tops of the viewport and of the groups are both taken in window coordinates, which makes
    // them comparable whatever the scroll offset is.
    const int viewportTop = m_listArea->viewport()->mapTo(top, QPoint(0, 0)).y();
    QString candidate;
    for (const QString &module : m_moduleKeys.keys()) {
        const QWidget *group = m_moduleKeys.value(module).data();
        if (!group || !group->isVisible())
            continue;
        const int y = group->mapTo(top, QPoint(0, 0)).y();
        // The walk keeps the last group whose top has reached the line kSelectBelowTop under the
        // viewport's top. With tops at -50, 180 and 400, a viewport top of 200 and an allowance
        // below 200, the second is chosen. Stopping here relies on the keys coming in the order in
        // which the groups stand down the list.
        if (y > viewportTop + kSelectBelowTop)
            break;
        candidate = module;
    }
    // A step within the same group ends here, so the view is rebuilt only when the module changes.
    // candidate is empty when not even the first visible group has reached the line.
    if (candidate.isEmpty() || candidate == activeModule)
        return;
    activeModule = candidate;
    buildView();
    _scrollToActiveModule(candidate);
}

void SettingsWidget::_scrollToActiveModule(const QString &module)
{
    if (!tabStripLaidOut())
        return;
    const qsizetype i = ShortcutCatalogue::availableModules().indexOf(module);
    if (i < 0)
        return;
    // Waiting for the event loop lets the changes made by buildView settle first. The panel may be
    // hidden in the meantime, hence the second test, and with this as the timer's context the call
    // is dropped if the panel is destroyed.
    QTimer::singleShot(0, this, [this, i] {
        if (!tabStripLaidOut())
            return;
        const int viewport = m_tabArea->viewport()->width();
        // The tab's left edge plus half a pitch, less half the viewport, puts the tab in the
        // middle. Taking a pitch of 100, an inset of 4 and a viewport of 300 as an example, tab 3
        // gives 300 + 4 - 150 + 50 = 204, while tab 0 gives -96, which animate raises to 0, so the
        // first tabs stay at the left end.
        const int target = int(i) * kTabPitch + kTabInset - viewport / 2 + kTabPitch / 2;
        animate(tabScrollController(), m_tabAnimation, target);
    });
}
