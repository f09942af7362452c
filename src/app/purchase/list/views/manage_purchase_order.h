#pragma once

#include "purchase/list/controllers/purchase_list_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class BusySpinner;
class CommonSearchBase;
class CommonStructureView;
class PurchaseListRows;
class PurchaseOrderPanel;
class PurchaseViewModel;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The purchase list panel: the heading with the search box and the bulk
// actions, the rows, "Add row" and the "Saved for later" list.
class PurchaseListPanel : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseListPanel(PurchaseListController &controller, QWidget *parent = nullptr);

    PurchaseListRows *rows() const { return m_rows; }
    PurchaseListRows *buyLaterRows() const { return m_laterRows; }
    QCheckBox *headingTick() const { return m_headingTick; }
    QLineEdit *searchBox() const { return m_searchBox; }
    QToolButton *searchToggle() const { return m_searchOpen; }
    QToolButton *filterButton() const { return m_filter; }
    QPushButton *addRowButton() const { return m_addRow; }
    QLabel *buyLaterLabel() const { return m_laterLabel; }
    bool showsLoading() const;
    void refresh();

Q_SIGNALS:
    void filterRequested();

protected:
    // Tab runs heading, rows, "Add row", saved-for-later rows, whatever the order the row widgets were made in.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeading();
    QWidget *loadingPicture();

    PurchaseListController &m_controller;
    QCheckBox *m_headingTick = nullptr;
    QWidget *m_skuHeading = nullptr;
    QWidget *m_searchRow = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QToolButton *m_searchOpen = nullptr;
    QToolButton *m_searchClose = nullptr;
    QToolButton *m_filter = nullptr;
    QToolButton *m_headingMove = nullptr;
    QStackedWidget *m_listArea = nullptr;
    QStackedWidget *m_laterArea = nullptr;
    PurchaseListRows *m_rows = nullptr;
    PurchaseListRows *m_laterRows = nullptr;
    QPushButton *m_addRow = nullptr;
    QLabel *m_laterLabel = nullptr;
};

// "Manage Purchases: Create Purchase Order": the purchase list and the
// purchase order in two tabs, over the session's working list.
class ManagePurchaseOrder : public QWidget {
    Q_OBJECT
public:
    // Tests pass their own services and short timers.
    explicit ManagePurchaseOrder(QWidget *parent = nullptr);
    ManagePurchaseOrder(PurchaseViewModel &model, PurchaseListController::Services services,
                        PurchaseListController::Intervals intervals, QWidget *parent = nullptr);
    // The screen's services: the standard ones with the OK-only warning for a row without a supplier.
    static PurchaseListController::Services standardServices();
    ~ManagePurchaseOrder() override;

    PurchaseListController *controller() const { return m_controller; }
    PurchaseListPanel *listPanel() const { return m_listPanel; }
    PurchaseOrderPanel *orderPanel() const { return m_orderPanel; }
    int currentTab() const;
    void setCurrentTab(int index);
    QPushButton *tabButton(int index) const;
    QLabel *badge(int index) const;
    QToolButton *exportButton() const { return m_export; }
    QToolButton *refreshButton(int index) const;
    QToolButton *saveButton() const { return m_save; }
    QWidget *savingIndicator() const { return m_saving; }
    QLabel *bottomMessage() const { return m_message; }

    // Asks before the list is loaded again, dropping unsaved changes.
    QCoro::Task<void> showRefreshWarning();
    // The supplier filter dialog; onFilter runs when "Filter" is pressed.
    static QCoro::Task<void> filterDialog(QWidget *context, PurchaseViewModel &model, std::function<void()> onFilter);
    // The OK-only warning for a row moved without a supplier.
    static QCoro::Task<void> showPopup(QWidget *context, int rowNumber);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build(PurchaseViewModel &model, PurchaseListController::Services services,
               PurchaseListController::Intervals intervals);
    QWidget *buildTabs();
    void rebuild();

    PurchaseListController *m_controller = nullptr;
    CommonStructureView *m_scaffold = nullptr;
    QStackedWidget *m_pages = nullptr;
    PurchaseListPanel *m_listPanel = nullptr;
    PurchaseOrderPanel *m_orderPanel = nullptr;
    QPushButton *m_tabs[2] = {};
    QLabel *m_badges[2] = {};
    QToolButton *m_refresh[2] = {};
    QToolButton *m_export = nullptr;
    QToolButton *m_save = nullptr;
    QWidget *m_saving = nullptr;
    QLabel *m_message = nullptr;
};
