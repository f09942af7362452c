#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class CommonStructureView;
class InventoryTransferSideView;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TableHeader;
class TableRowWidget;
class TotalFooter;
class TransferInventoryProvider;
class TransferToHeader;

// The navigable cells of a transfer row, in traversal order.
enum class TransferGridCol { itemName, batch, qtyBulk, qtyLoose };

// One navigable cell, built afresh whenever the cells are needed.
struct TransferGridCellRef {
    qsizetype row = 0;
    TransferGridCol col = TransferGridCol::itemName;
    QWidget *focusNode = nullptr;
    QString rowKey() const { return QStringLiteral("row_") + QString::number(row); }
};

// The transfer order page: the store picker, the grid, the total and the error strip, with
// the day's transfers beside them. The order lives in the provider, so it survives this page;
// the page keeps only the keyboard and focus state.
class CreateTransferInventoryScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kScreenName = QStringLiteral("CreateTransferInventoryScreen");
    static inline const QString kTrackingName = QStringLiteral("InventoryTransfer");

    explicit CreateTransferInventoryScreen(TransferInventoryProvider &provider, QWidget *parent = nullptr);
    ~CreateTransferInventoryScreen() override;

    // The visible navigable cells, row by row in column order.
    QList<TransferGridCellRef> visibleCellRefs() const;
    std::optional<TransferGridCellRef> currentCellRef(const QList<TransferGridCellRef> &cells) const;
    void moveGridNext();
    void moveGridPrev();
    void moveGridVertical(bool down);
    void focusOnFirstEmptyRow();
    void focusOnTransferTo();
    // The keyboard icon's text over the template's bindings.
    static QString shortcutsTooltipMessage();

    TransferInventoryProvider &provider() const { return m_provider; }
    TransferToHeader *storeHeader() const { return m_storeHeader; }
    TableHeader *tableHeader() const { return m_tableHeader; }
    TotalFooter *footer() const { return m_footer; }
    QList<TableRowWidget *> rows() const { return m_rows; }
    TableRowWidget *rowAt(qsizetype index) const;
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *shortcutsButton() const { return m_shortcuts; }
    QWidget *saveButton() const { return m_save; }
    QWidget *progressIndicator() const { return m_progress; }
    QWidget *gridArea() const;
    // The error strip's texts; empty while it is not shown.
    QStringList shownErrors() const { return m_shownErrors; }
    QWidget *errorStrip() const { return m_errorStrip; }
    InventoryTransferSideView *sideView() const { return m_side; }
    QWidget *content() const { return m_content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTopIconsRow();
    void rebuild();
    void syncRows();
    bool handleKey(QKeyEvent *key);
    bool handleFixedBinding(QKeyEvent *key);
    void becomeTracked();
    void applicationStateChanged(Qt::ApplicationState state);
    void moveToFirstCellFrom(QWidget *from);

    TransferInventoryProvider &m_provider;
    CommonStructureView *m_scaffold = nullptr;
    QWidget *m_content = nullptr;
    TransferToHeader *m_storeHeader = nullptr;
    TableHeader *m_tableHeader = nullptr;
    TotalFooter *m_footer = nullptr;
    QStackedWidget *m_gridStack = nullptr;
    QWidget *m_progress = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<TableRowWidget *> m_rows;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_shortcuts = nullptr;
    QWidget *m_save = nullptr;
    QWidget *m_errorSlot = nullptr;
    QWidget *m_errorStrip = nullptr;
    QStringList m_shownErrors;
    InventoryTransferSideView *m_side = nullptr;
    QPointer<QWidget> m_lastFocused;
    bool m_firstShowDone = false;
    bool m_sidebarCollapsedAtOpen = false;
};
