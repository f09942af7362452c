#pragma once

#include "purchase/returns/views/purchase_return_grid_model.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <optional>

class CommonSearchBase;
class PurchaseReturnController;
class PurchaseReturnGrid;
class QAbstractButton;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
struct PurchaseReturnSuggestion;

// Makes the editors of the rows on screen and keeps them in step with their rows.
class PurchaseReturnGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    PurchaseReturnGridDelegate(PurchaseReturnGrid *grid, PurchaseReturnGridModel *model);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // Where an open editor stands now (rows move under it); invalid for none.
    QModelIndex indexOfEditor(const QWidget *editor) const { return m_editors.value(editor); }
    QWidget *editorAt(int row, PurchaseReturnGridModel::Column column) const;

protected:
    // The grid handles the editors' keys itself: none of them commits or closes an editor.
    bool eventFilter(QObject *, QEvent *) override { return false; }

private:
    PurchaseReturnGrid *m_grid;
    PurchaseReturnGridModel *m_model;
    mutable QHash<const QWidget *, QPersistentModelIndex> m_editors;
};

// The return's item grid: the heading with the save or edit icon, one line per
// row of the return with its delete button, and "Add row" below. The rows are
// the controller's; the cells edit them directly.
class PurchaseReturnGrid : public QWidget {
    Q_OBJECT
public:
    using Column = PurchaseReturnGridModel::Column;
    static constexpr int kRowHeight = 40;
    static constexpr int kSearchDelayMs = 500;
    static inline const QString kClearingLog = QStringLiteral("Clearing list because input is empty");

    explicit PurchaseReturnGrid(PurchaseReturnController &controller, QWidget *parent = nullptr);

    // Scrolls the row into view, opens its editors and gives back the item cell's
    // field; null when there is no such row.
    QWidget *itemFocus(int row);
    // Gives the row's item cell the keys; false when it cannot take them.
    bool focusItemCell(int row);
    // The screen chains Tab to these: the entry stop hands the keys on to the
    // first cell that takes them (or "Add row"); "Add row" is the last stop.
    QWidget *firstTabStop() const;
    QWidget *lastTabStop() const;
    QAbstractButton *addRowButton() const;
    QAbstractButton *saveEditButton() const;

    QTimer &searchDebounceTimer() { return m_searchTimer; }
    PurchaseReturnGridModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    // The editor of a cell, the row brought into view first; null for a cell without one.
    QWidget *cellEditor(int row, Column column);
    // The cell of a widget of the grid (an editor or a part of one).
    std::optional<std::pair<int, Column>> cellOf(const QWidget *widget) const;

    // Called by the editors.
    QWidget *createEditor(QWidget *parent, Column column);
    void refreshEditor(QWidget *editor, int row, Column column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onChanged();
    void layoutColumns();
    void syncEditors();
    void openRow(int row);
    void closeRow(int row);
    QWidget *focusTarget(QWidget *editor) const;
    bool focusCell(int row, Column column, Qt::FocusReason reason);
    bool moveTab(int row, Column column, bool forward);
    void leaveForward();
    void leaveBackward();
    void cellEdited(QWidget *editor, Column column, const QString &text);
    void itemTextEdited(QWidget *editor, const QString &text);
    void itemChosen(QWidget *editor, const PurchaseReturnSuggestion &suggestion);
    void runSearch();
    void deletePressed(QWidget *button);
    void saveOrEditPressed();
    void addRowPressed();

    PurchaseReturnController &m_controller;
    PurchaseReturnGridModel *m_model = nullptr;
    PurchaseReturnGridDelegate *m_delegate = nullptr;
    QWidget *m_heading = nullptr;
    QList<QWidget *> m_headingCells;
    QLabel *m_qtyInfo = nullptr;
    QToolButton *m_saveEdit = nullptr;
    QTableView *m_view = nullptr;
    QWidget *m_entry = nullptr;
    QPushButton *m_addRow = nullptr;
    QSet<int> m_openRows;
    QTimer m_searchTimer;
    QString m_pendingSearch;
    QPointer<CommonSearchBase> m_searchBox;
    std::optional<bool> m_shownViewMode; // the mode the open editors were made for
};
