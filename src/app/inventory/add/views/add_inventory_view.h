#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AddInventoryProvider;
class CommonStructureView;
class QLabel;
class QToolButton;
class TopActionButton;

namespace InventoryAdd {

class AddInventoryModel;
class InventoryGridSection;

// The screen's row of icons: Refresh, the keyboard shortcuts and Save Draft / Edit Draft.
class TopIconsRowAddInventory : public QWidget {
    Q_OBJECT
public:
    TopIconsRowAddInventory(AddInventoryProvider *provider, InventoryGridSection *grid, QWidget *parent = nullptr);

    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *keyboardButton() const { return m_keyboard; }
    TopActionButton *draftButton() const { return m_draft; }

    // "Keyboard Shortcuts:\n• keys: description\n..." or "No shortcuts configured".
    static QString buildShortcutsTooltipMessage();
    void showShortcutsHelpDialog();
    // Refresh of the top row: acts also while a file's rows come in.
    void handleRefresh();
    void handleEditDraft();

private:
    void follow();

    QPointer<AddInventoryProvider> m_provider;
    QPointer<InventoryGridSection> m_grid;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_keyboard = nullptr;
    TopActionButton *m_draft = nullptr;
};

// The add-inventory screen: the path, the top icons, the bulk-upload panel (when that
// screen part is in the build) and the entry grid, inside the application's frame.
// Opening it loads the store's draft and, when missing, the suppliers.
class AddInventoryView : public QWidget {
    Q_OBJECT
public:
    // The bulk-upload panel is made by name through the screen factory, with this screen
    // as its argument, when something registered it.
    static const QString kBulkUploadPanel;

    explicit AddInventoryView(QWidget *parent = nullptr);
    ~AddInventoryView() override;

    AddInventoryModel *page() const;
    AddInventoryProvider *provider() const { return m_provider; }
    InventoryGridSection *grid() const { return m_grid; }
    TopIconsRowAddInventory *topIcons() const { return m_icons; }
    QWidget *bulkUploadPanel() const { return m_bulkPanel; }
    QWidget *busyIndicator() const { return m_busy; }
    QLabel *pathLabel() const { return m_path; }

    // The "move_to_first_row" shortcut: the item cell of the first row without a SKU.
    void moveToFirstRow();
    // Ctrl+B: the bulk-upload panel opened or closed, the focus to its format choice or
    // to the first row's item cell.
    void toggleBulkUpload();
    // The focus kept when the application is left and given back when it returns.
    void applicationStateChanged(Qt::ApplicationState state);
    // Redraws what follows the provider and the page after the panel filled the rows.
    void rebuild();

    QCoro::Task<void> functionToCall();
    QCoro::Task<void> fetchDrafts();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void focusItemCellOf(int row, int delayMs);

    QPointer<AddInventoryModel> m_page;
    AddInventoryProvider *m_provider = nullptr;
    CommonStructureView *m_scaffold = nullptr;
    QLabel *m_path = nullptr;
    TopIconsRowAddInventory *m_icons = nullptr;
    QWidget *m_bulkPanel = nullptr;
    InventoryGridSection *m_grid = nullptr;
    QWidget *m_busy = nullptr;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_lastFocused;
};

} // namespace InventoryAdd
