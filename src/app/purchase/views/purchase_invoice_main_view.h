#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class AdditionalCostChips;
class CommonStructureView;
class DraftsDropDownWidget;
class ErrorIndicatorIcon;
class FocusableButton;
class PurchaseInvoiceItemsTable;
class PurchaseInvoiceMultiProvider;
class PurchaseInvoiceProvider;
class PurchaseInvoiceSidePanel;
class PurchaseInvoiceSupplierSection;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QToolButton;
class ScreenSwitchingDropdown;
class TopActionButton;

// The purchase invoice screen: tool row, supplier section, item grid and totals
// bar around the screen's own bundle of state objects, with the day's purchases
// in the side panel. It keeps no invoice data of its own: every action goes to
// the bundle's invoice state or a controller, and the screen redraws when the
// invoice or the item state notifies.
class PurchaseInvoiceMainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFocusDelayMs = 50;
    static constexpr int kChipScrollStep = 120;

    // draftID: a draft the service made from an uploaded supplier invoice, or empty.
    explicit PurchaseInvoiceMainView(QString draftID = QString(), QWidget *parent = nullptr);
    ~PurchaseInvoiceMainView() override;

    PurchaseInvoiceMultiProvider *bundle() const { return m_bundle; }
    PurchaseInvoiceProvider *invoice() const;

    // Controls, for tests.
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *keyboardButton() const { return m_keyboard; }
    TopActionButton *modeButton() const { return m_mode; }
    TopActionButton *additionalCostButton() const { return m_addCost; }
    TopActionButton *printButton() const { return m_print; }
    DraftsDropDownWidget *draftsDropdown() const { return m_drafts; }
    ScreenSwitchingDropdown *goToDropdown() const { return m_goTo; }
    FocusableButton *submitButton() const { return m_submit; }
    QLabel *totalLabel() const { return m_total; }
    QLabel *costCountLabel() const { return m_costCount; }
    QToolButton *chipsLeftButton() const { return m_chipsLeft; }
    QToolButton *chipsRightButton() const { return m_chipsRight; }
    QScrollArea *chipsArea() const { return m_chipsArea; }
    ErrorIndicatorIcon *errorIndicator() const { return m_errors; }
    PurchaseInvoiceSupplierSection *supplierSection() const { return m_supplier; }
    PurchaseInvoiceItemsTable *grid() const { return m_grid; }
    PurchaseInvoiceSidePanel *sidePanel() const { return m_side; }
    QWidget *busyIndicator() const { return m_busy; }
    QWidget *content() const { return m_content; }

    // "Keyboard Shortcuts:\n• keys: description\n..." or "No keyboard shortcuts configured".
    static QString shortcutsTooltip();
    // The mode button's label for the invoice's modes: "Edit", "Update" or "Save".
    static QString modeLabel(bool isViewMode, bool isPurchaseEdit);

    // The actions of the tool row, the totals bar and the shortcuts.
    QCoro::Task<void> submit();
    QCoro::Task<void> update();
    void edit();
    // How a print ended: stopped by a check (its warning shown), no bill file
    // made or opened, or the file handed to the system.
    enum class PrintResult { Stopped, Failed, Opened };
    QCoro::Task<PrintResult> print(bool viaShortcut = false);
    QCoro::Task<void> submitShortcut();
    void deleteCurrentRow();
    void toggleSupplier();
    void moveToFirstRow();
    void scrollChips(int step);
    // The chips' arrows follow the scroll position.
    void updateChipsScrollState();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolRow(QWidget *parent);
    QWidget *buildTotalsBar();
    void rebuild();
    bool handleShortcut(QKeyEvent *event);
    QCoro::Task<void> loadDraftAt(int index);
    // Runs a shortcut's action with its log lines and, on an error, its warning.
    void runShortcut(const QString &started, const QString &done, const QString &errorText, const QString &warning,
                     const std::function<void()> &action);
    // The same for an action that runs on: its end or its error is known when it has finished.
    QCoro::Task<void> runShortcutAwaited(QString started, QString done, QString errorText, QString warning,
                                         std::function<QCoro::Task<void>()> action);

    PurchaseInvoiceMultiProvider *m_bundle = nullptr;
    CommonStructureView *m_scaffold = nullptr;
    QWidget *m_content = nullptr;
    PurchaseInvoiceSidePanel *m_side = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_keyboard = nullptr;
    TopActionButton *m_mode = nullptr;
    DraftsDropDownWidget *m_drafts = nullptr;
    TopActionButton *m_addCost = nullptr;
    TopActionButton *m_print = nullptr;
    ScreenSwitchingDropdown *m_goTo = nullptr;
    PurchaseInvoiceSupplierSection *m_supplier = nullptr;
    PurchaseInvoiceItemsTable *m_grid = nullptr;
    ErrorIndicatorIcon *m_errors = nullptr;
    QToolButton *m_chipsLeft = nullptr;
    QToolButton *m_chipsRight = nullptr;
    QScrollArea *m_chipsArea = nullptr;
    AdditionalCostChips *m_chips = nullptr;
    QLabel *m_costCount = nullptr;
    QLabel *m_total = nullptr;
    FocusableButton *m_submit = nullptr;
    QWidget *m_busy = nullptr;
    bool m_canScrollChipsLeft = false;
    bool m_canScrollChipsRight = false;
    bool m_firstShowDone = false;
    bool m_submitting = false;
};
