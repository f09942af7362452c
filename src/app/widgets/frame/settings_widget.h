#pragma once

#include "core/calculations/insertion_ordered_map.h"

#include <QCoroTask>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QScrollBar;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;
class RaisedButton;
class RoundedFrame;
class SettingsController;
class SignedInUserState;

// The floating settings panel over the current screen, shown while
// SettingProvider::showSettingsPage is on; it never takes keyboard focus.
class SettingsWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWidget(QWidget *parent = nullptr);
    ~SettingsWidget() override;

    // Where the panel lies in a window of this size (the host places it).
    static QRect panelGeometry(const QSizeF &window);

    // Brings the children up to date from the page state and the shared values.
    void buildView();

    // The actions of the Help and Refresh Settings sections.
    QCoro::Task<void> sendLogsToEmail();
    // Completes when the server accepted the message; throws otherwise.
    static QCoro::Task<void> sendEmailWithMultipleAttachments(QString recipient, QString body, QStringList files);
    QCoro::Task<void> downloadAndUpdate(QString url);
    QCoro::Task<void> refreshSettings();

    bool isRefreshing = false;
    QString refreshStatus;
    bool isDownloading = false;

    enum class Section { General, Account, Notifications, Shortcuts, RefreshSettings, Help };
    static QString sectionTitle(Section section);
    Section section() const { return m_section; }
    // A navigation click: shows that section and hides the others.
    void showSection(Section section);

    // The start-at-login switch; shows the current registration when the page opens.
    bool startAtLogin = false;
    // Registers or unregisters the program to start at sign-in, after the switch flipped.
    QCoro::Task<void> switchStartup();

    // The shortcut browser.
    QString activeModule;
    bool isProgrammaticScroll = false;
    QScrollBar *contentScrollController() const;
    QScrollBar *tabScrollController() const;
    // Tab pitch and inset that the tab centring formula assumes.
    static constexpr int kTabPitch = 120;
    static constexpr int kTabInset = 16;
    static constexpr int kTabStep = 150;
    static constexpr int kAnimationMs = 300;
    static constexpr int kSelectBelowTop = 50;
    // "global_navigation" -> "GLOBAL NAVIGATION".
    static QString moduleLabel(const QString &module);
    // The tab of the highlighted module in this build.
    QString highlightedModule() const;
    void selectModuleTab(const QString &module); // a tab click
    void _onScroll();
    void _scrollToActiveModule(const QString &module);
    void _scrollModuleTabs(bool forward);
    QPropertyAnimation *tabAnimation() const { return m_tabAnimation; }
    QPropertyAnimation *contentAnimation() const { return m_contentAnimation; }
    // The group of the module in the list, null when it is not built.
    QWidget *moduleGroup(const QString &module) const;

    // Support contacts: BRIVANA_SUPPORT_EMAIL / BRIVANA_SUPPORT_PHONE over the defaults.
    static QString supportEmail();
    static QString supportPhone();
    // Opens a mail to the support address; a warning flash bar when mail links cannot be opened.
    void _launchEmail();

    // Whether the avatar shows the decoded profile image (else the person icon).
    bool avatarShowsImage() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The panel's drop shadow round its white body.
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> loadUserData();
    void buildPanel();
    QWidget *buildGeneral();
    QWidget *buildAccount();
    QWidget *buildNotifications();
    QWidget *buildShortcuts();
    QWidget *buildRefresh();
    QWidget *buildHelp();
    QWidget *sectionPage(const QString &title, QVBoxLayout **body);
    QAbstractButton *logoutControl();
    void rebuildShortcutList();
    void updateShortcutTabs();
    void animate(QScrollBar *bar, QPropertyAnimation *animation, int target);
    void refuseFocus();
    void applyWindowSizes();
    void clearBackgrounds();
    bool tabStripLaidOut() const;
    bool listLaidOut() const;
    void onToggleStartAtLogin();
    void logout();

    QPointer<SettingsController> m_settingsController;
    QPointer<SignedInUserState> m_userState;
    Section m_section = Section::General;
    bool m_activeModulePending = false;

    RoundedFrame *m_body = nullptr;
    QWidget *m_nav = nullptr;
    QList<QAbstractButton *> m_navButtons;
    QStackedWidget *m_pages = nullptr;
    QAbstractButton *m_startSwitch = nullptr;
    QWidget *m_avatar = nullptr;
    QLabel *m_userName = nullptr;
    QLabel *m_userRoles = nullptr;
    RaisedButton *m_refreshButton = nullptr;
    QLabel *m_refreshStatus = nullptr;
    RaisedButton *m_updateButton = nullptr;
    RaisedButton *m_reportButton = nullptr;

    QLabel *m_noShortcuts = nullptr;
    QWidget *m_gap = nullptr;
    QWidget *m_tabRow = nullptr;
    QWidget *m_listBox = nullptr;
    QScrollArea *m_tabArea = nullptr;
    QWidget *m_tabStrip = nullptr;
    QScrollArea *m_listArea = nullptr;
    QWidget *m_listContent = nullptr;
    QList<QPair<QString, QAbstractButton *>> m_tabs;
    QStringList m_builtModules;
    QList<QList<QPair<QString, QString>>> m_builtEntries;
    InsertionOrderedMap<QString, QPointer<QWidget>> m_moduleKeys;
    QPropertyAnimation *m_tabAnimation = nullptr;
    QPropertyAnimation *m_contentAnimation = nullptr;

    // Actions
private:
    // A redraw while installer bytes arrive, at most one per interval.
    void redrawDownloadProgress();
    qint64 m_lastDownloadRedrawMs = 0;
};
