#pragma once

#include "sales/view/item_search_pause.h"

#include <QCoroTask>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>

class BottomErrorBox;
class BusySpinner;
class CommonStructureView;
class QLabel;
class QToolButton;
class QTimer;
class QVBoxLayout;
class SalesSideView;
class SmallSalesGridSection;
class SmallSalesModel;
class TabsSection;
struct SalesItemSearchModel;

// The billing screen of the compact-sales tab (tab 0 while compact sales is
// on): the tool row, the compact grid, the error lines, the tab row and the
// side view of the row at sideViewRowIndex. Each row is sold by itself, so
// the screen has no customer, payment or draft controls of its own.
class SmallSalesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemSearchPauseMs = 500;
    static constexpr int kResumeFocusDelayMs = 100;
    static constexpr int kDeleteFocusDelayMs = 50;

    explicit SmallSalesView(QWidget *parent = nullptr);
    ~SmallSalesView() override;

    std::shared_ptr<SmallSalesModel> tabModel() const { return m_tab; }
    int currentRowIndex() const { return m_currentRowIndex; }

    // Brings the parts up to date from the tab (the screen's rebuild).
    void buildView();

    // --- Tool row ---
    // Clears the tab; asks "Data Loss!" first when rows were not sold yet,
    // and then also deletes the stored auto-drafts.
    QCoro::Task<void> onRefresh();
    // "Keyboard Shortcuts:" and one line per binding of the store's template.
    static QString buildShortcutsTooltipMessage();
    void showShortcutsHelpDialog();

    // --- Item search and choice (n is the grid's 1-based row number) ---
    void onSearchTextChanged(const QString &text, int n);
    QCoro::Task<void> onSelectItem(SalesItemSearchModel item, int n);

    // 0-based index of the first row holding the focus, -1 when none.
    int findFocusedRowIndex() const;

    // --- Screen shortcuts ---
    void onNewTab();
    void onCloseTab();
    void onNextTab();
    void onPreviousTab();
    void onOpenTab(int n);
    QCoro::Task<void> onDeleteRow();
    QCoro::Task<void> onRefreshByShortcut();
    void onMoveToFirstRow();

    // Parts, for the tests.
    SmallSalesGridSection *grid() const { return m_grid; }
    TabsSection *tabsSection() const { return m_tabs; }
    SalesSideView *sideView() const { return m_sideView; }
    BottomErrorBox *errorBox() const { return m_errorBox; }
    BusySpinner *spinner() const { return m_spinner; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *keyboardButton() const { return m_keyboard; }
    QLabel *titleLabel() const { return m_title; }
    CommonStructureView *scaffold() const { return m_scaffold; }
    QTimer *itemSearchDebounce() const { return m_itemSearchPause->timer(); }
    QWidget *lastFocusedNode() const { return m_lastFocused; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QSizeF screenSize() const;
    bool hasUnsavedRows() const;
    static QCoro::Task<bool> askDataLoss(QWidget *context);
    void clearTabAndFocus();
    void focusItemCell(int index, int delayMs);
    void rebuildErrorBox();
    void placeSpinner();
    void applicationStateChanged(Qt::ApplicationState state);
    void functionsToCallAtInit();
    QCoro::Task<void> runSearch(QString text, int n);
    QCoro::Task<void> closeCurrentTab();

    std::shared_ptr<SmallSalesModel> m_tab;
    int m_currentRowIndex = 0;
    bool m_shownOnce = false;
    ItemSearchPause *m_itemSearchPause = nullptr;
    QPointer<QWidget> m_lastFocused;

    CommonStructureView *m_scaffold = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_errorHost = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_keyboard = nullptr;
    QLabel *m_title = nullptr;
    SmallSalesGridSection *m_grid = nullptr;
    BottomErrorBox *m_errorBox = nullptr;
    TabsSection *m_tabs = nullptr;
    BusySpinner *m_spinner = nullptr;
    SalesSideView *m_sideView = nullptr;
};
