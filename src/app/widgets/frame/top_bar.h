#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class BackendStatusIndicator;
class Navigator;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class RoundedFrame;
class StoreDropdown;

// The band across the top of every working screen: word mark and store
// switcher, global search box, environment label, backend badge and the
// notifications bell. It redraws in place whenever the top bar controller or
// the signed-in user's record changes, so typed text and focus survive (on
// the "Inventory" screen every such redraw empties the search text).
//
// A search pushes "GlobalSearchViewWrapper", built with the arguments
// (query, screenName, {"isGlobalSearch": true}); the map marks the page as
// one the back button closes.
class TopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchBoxHeight = 40;
    static constexpr int kSearchReplaceDelayMs = 150;

    TopBar(QString screenName, bool isSidePanelCollapsed, QWidget *parent = nullptr);
    ~TopBar() override;

    QString screenName() const { return m_screenName; }
    bool isSidePanelCollapsed() const { return m_isSidePanelCollapsed; }
    // The scaffold passes its side panel's state on every collapse change.
    void setSidePanelCollapsed(bool collapsed);

    bool isSearchOpen() const { return m_isSearchOpen; }
    // The badge's number: both order counts and the drafts.
    static qint64 notificationSum();

    // Redraws the whole bar from the shared state.
    void rebuild();

    // The controls, for the page scaffold's focus chain and for tests.
    QLineEdit *searchField() const { return m_searchField; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *filterButton() const { return m_filter; }
    QToolButton *searchButton() const { return m_search; }
    QToolButton *bellButton() const { return m_bell; }
    QLabel *badge() const { return m_badge; }
    QLabel *environmentLabel() const { return m_environment; }
    StoreDropdown *storeDropdown() const { return m_storeDropdown; }
    QWidget *searchBox() const;
    BackendStatusIndicator *backendStatus() const { return m_backendStatus; }

    // The back button's rules.
    void goBack();
    // Enter and the search button: the trimmed text, when anything remains.
    void submitSearch();
    void clearSearch();
    void _triggerGlobalSearch(QString query);
    // Opens the notifications dialog and waits until it closes.
    QCoro::Task<void> _showCustomDialog();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildView();
    void applyLayout();
    void applySizes();
    void updateSearchLook();
    void updateBadge();
    void updateStoreSwitcher();
    void updateEnvironment();
    void setSearchOpen(bool open);
    void _onSearchFocusChange();
    // Pushes the search page and, when it closes, resets the bar (if it is still mounted).
    static void pushSearchPage(const QPointer<TopBar> &bar, Navigator *navigator, const QString &query,
                               const QString &screenName);

    // The navigator page that holds the bar, else the navigator's current page.
    QWidget *hostPage() const;
    Navigator *navigator() const;

    QString m_screenName;
    bool m_isSidePanelCollapsed = false;
    bool m_isSearchOpen = false;
    bool m_firstShown = false;

    QHBoxLayout *m_row = nullptr;
    QWidget *m_identityArea = nullptr;
    QWidget *m_searchArea = nullptr;
    QWidget *m_rightArea = nullptr;
    QWidget *m_searchGap = nullptr;
    StoreDropdown *m_storeDropdown = nullptr;
    RoundedFrame *m_searchBox = nullptr;
    QToolButton *m_back = nullptr;
    QFrame *m_leftDivider = nullptr;
    RoundedFrame *m_fieldArea = nullptr;
    QLineEdit *m_searchField = nullptr;
    QFrame *m_clearDivider = nullptr;
    QToolButton *m_clear = nullptr;
    QFrame *m_rightDivider = nullptr;
    QToolButton *m_filter = nullptr;
    QFrame *m_searchDivider = nullptr;
    QToolButton *m_search = nullptr;
    QWidget *m_environmentBox = nullptr;
    QLabel *m_environment = nullptr;
    QWidget *m_environmentGapBefore = nullptr;
    QWidget *m_environmentGapAfter = nullptr;
    BackendStatusIndicator *m_backendStatus = nullptr;
    QToolButton *m_bell = nullptr;
    QLabel *m_badge = nullptr;
};
