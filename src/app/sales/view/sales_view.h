#pragma once

#include "sales/model/sales_item_search_model.h"
#include "shortcuts/helpers/sales_shortcuts_helper.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <memory>

class BottomErrorBox;
class CommonStructureView;
class CustomerSection;
class DraftsDropDownWidget;
class ItemSearchPause;
class MainSalesControllers;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QTimer;
class QVBoxLayout;
class SalesGridSection;
class SalesSideView;
class SalesTabModel;
class SalesTabProviderWrapper;
class TabsSection;
class TopActionButton;
struct SalesGridData;

// The main billing screen: one bill tab (the current one when the screen
// was made) with its tool row, bill-to section, grid, messages and tab row,
// and the side view in the page's collapsible panel. A tab change makes a
// new screen; the bill itself lives in the tab.
class SalesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDebounceMs = 500;
    static constexpr int kFocusDelayMs = 50;
    static constexpr int kResumeFocusDelayMs = 100;

    // What the screen opens; tests put their own in place.
    struct Seams {
        std::function<void(QWidget *context, const QString &text)> warn;
        std::function<QCoro::Task<bool>(QWidget *context, QString title, QString message)> confirm;
        // The payment dialog; done when it closes.
        std::function<QCoro::Task<void>(std::shared_ptr<SalesTabModel> tab, bool isReturn, QWidget *context)>
            openPaymentDialog;
        // The bill-to popup with its "Next" and customer-chosen handlers.
        std::function<void(std::shared_ptr<SalesTabModel> tab, std::function<void()> onNext,
                           std::function<void()> onCustomerSelected, QWidget *context)>
            openCustomerPopup;
        std::function<void(QWidget *context)> print;
    };

    explicit SalesView(QWidget *parent = nullptr);
    ~SalesView() override;

    std::shared_ptr<SalesTabModel> tab() const { return m_tab; }
    Seams &seams() { return m_seams; }
    int currentRowIndex() const { return m_currentRowIndex; }
    void setCurrentRowIndex(int index) { m_currentRowIndex = index; }

    // Brings every part up to date with the tab.
    void buildView();

    // Tool row (null while not shown).
    TopActionButton *saveButton() const;
    TopActionButton *editButton() const;
    TopActionButton *updateButton() const;
    TopActionButton *printButton() const { return m_print; }
    QWidget *refreshButton() const { return m_refresh; }
    QWidget *keyboardButton() const { return m_keyboard; }
    DraftsDropDownWidget *draftsList() const { return m_drafts; }
    QCheckBox *auxBox() const { return m_aux; }
    QWidget *spinner() const { return m_spinner; }
    QLabel *titleLabel() const { return m_title; }
    CustomerSection *customerSection() const { return m_customer; }
    SalesGridSection *gridSection() const { return m_grid; }
    SalesSideView *sideView() const { return m_side; }
    TabsSection *tabsSection() const { return m_tabs; }
    // Null while the tab has no messages.
    BottomErrorBox *errorBox() const { return m_errorBox; }

    QString buildShortcutsTooltipMessage() const;
    void showShortcutsHelpDialog();
    int findFocusedRowIndex() const;
    SalesShortcutCallbacks shortcutCallbacks();

    // Tool row actions.
    QCoro::Task<void> saveDraft();
    QCoro::Task<void> onEdit();
    QCoro::Task<void> onUpdate();
    QCoro::Task<void> onPrint();
    QCoro::Task<void> onSelectDraft(int index);
    void onRefresh();

    // Grid hand-offs.
    void onSearchTextChanged(const QString &text, int rowNumber);
    QCoro::Task<void> onSelectItem(std::shared_ptr<SalesGridData> row, SalesItemSearchModel suggestion, int rowNumber);
    void openPaymentDetailsDialog();
    bool isSearchPending() const;

    // Shortcut handlers.
    void onNewTab();
    void onCloseTab();
    void onNextTab();
    void onPreviousTab();
    void onOpenTab(int number);
    void onRefreshScreen();
    void onReturnRow();
    QCoro::Task<void> onDeleteRow();
    void onMoveToFirstRow();
    void onToggleCustomer();
    void onPrintBill();
    QCoro::Task<void> onSaveDraftShortcut();
    void onCustomerPayment();

    // Application state handling (paused: remember the focus; resumed: give it back).
    void onApplicationStateChanged(Qt::ApplicationState state);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void buildToolRow();
    void rebuildErrorBox();
    void openingSteps();
    QCoro::Task<void> loadDraftsController();
    QCoro::Task<void> checkMobileVersionCompatibility();
    QCoro::Task<void> runSearch(QString text, int rowNumber);
    QCoro::Task<void> openPaymentDialogTask(bool isReturn);
    void clearBill(const QString &logLine);
    void warn(const QString &text);
    bool runGuarded(const QString &failureLog, const QString &failureWarning, const std::function<void()> &body);
    double windowHeight() const;
    double windowWidth() const;

    std::shared_ptr<SalesTabModel> m_tab;
    QPointer<MainSalesControllers> m_mainSalesCtrl;
    Seams m_seams;
    int m_currentRowIndex = 0;
    ItemSearchPause *m_itemSearchPause = nullptr;
    QPointer<QWidget> m_lastFocused;

    CommonStructureView *m_scaffold = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_title = nullptr;
    QHBoxLayout *m_toolLayout = nullptr;
    // What the tool row's buttons were made for: Update, Edit or Save, and the window size.
    int m_toolMode = -1;
    QSizeF m_toolWindow;
    QWidget *m_toolRow = nullptr;
    QWidget *m_refresh = nullptr;
    QWidget *m_keyboard = nullptr;
    TopActionButton *m_save = nullptr;
    TopActionButton *m_edit = nullptr;
    TopActionButton *m_update = nullptr;
    TopActionButton *m_print = nullptr;
    DraftsDropDownWidget *m_drafts = nullptr;
    QCheckBox *m_aux = nullptr;
    QWidget *m_spinner = nullptr;
    CustomerSection *m_customer = nullptr;
    SalesTabProviderWrapper *m_gridWrapper = nullptr;
    SalesGridSection *m_grid = nullptr;
    QVBoxLayout *m_bottomLayout = nullptr;
    BottomErrorBox *m_errorBox = nullptr;
    TabsSection *m_tabs = nullptr;
    SalesSideView *m_side = nullptr;
};
