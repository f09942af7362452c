#pragma once

#include "inventory/by_expiry/models/inventory_model.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace InventoryByExpiry {

class InventoryTableModel;

// One cell of the sales column: which discount and price of the record it shows.
struct SalesCell {
    enum Kind { RegularLoose, RegularBulk, PremiumLoose, PremiumBulk };
    Kind kind;
    QString hint;
    QString discountTooltip;
    QString priceTooltip;

    // regular loose, regular bulk, premium loose, premium bulk for a batch sold
    // loose, else regular bulk and premium bulk.
    static QList<SalesCell> cellsFor(const InventoryModel &record);
    static QString &discountOf(InventoryModel &record, Kind kind);
    static const QString &discountOf(const InventoryModel &record, Kind kind);
    // With one decimal, "0.0" when the record has no such price.
    static QString priceText(const InventoryModel &record, Kind kind);
};

// Each row's line: its background and the thin grey line under it.
class InventoryCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a sales cell's discount (upper) and price (lower) are drawn in a cell of two lines.
    static QRect discountRect(const QRect &cell);
    static QRect priceRect(const QRect &cell);

protected:
    static void paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    static void paintRowLine(QPainter *painter, const QRect &rect);
};

// The discount fields and prices of one editable row: the fields write the
// record's own discount texts, so what is typed survives scrolling.
class SalesDiscountEditor : public QWidget {
    Q_OBJECT
public:
    SalesDiscountEditor(InventoryRecordPtr record, std::function<void(const InventoryRecordPtr &)> onChanged,
                        QWidget *parent = nullptr);

    InventoryRecordPtr record() const { return m_record; }
    // Shows another record (or none): editors are kept for the rows scrolled into view next.
    void setRecord(InventoryRecordPtr record);
    // The fields of the record's cells.
    QList<QLineEdit *> fields() const { return m_fields.mid(0, m_cells.size()); }
    const QList<SalesCell> &cells() const { return m_cells; }
    // The prices drawn under the fields, as shown now.
    QStringList priceTexts() const;
    // Where the price of a cell is drawn.
    QRect priceRect(int position) const;
    // Shows the record's texts and prices as they are now; a field keeps its
    // cursor when its text did not change.
    void refresh();

    // The longest leading part of the text that is a number with at most two
    // decimals: "12.345" gives "12.34", "5.5.5" "5.5", "7a" "7".
    static QString limitDiscountText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    void edited(int position, const QString &text);
    QRect cellRect(int position, bool upper) const;

    InventoryRecordPtr m_record;
    std::function<void(const InventoryRecordPtr &)> m_onChanged;
    QList<SalesCell> m_cells;
    QList<QLineEdit *> m_fields;
};

// The sales column: the framed box of discounts over prices, drawn for rows
// in view mode; an editable row gets a SalesDiscountEditor while it is in view.
class SalesDiscountDelegate : public InventoryCellDelegate {
    Q_OBJECT
public:
    SalesDiscountDelegate(InventoryTableModel *model, std::function<void(const InventoryRecordPtr &)> onChanged,
                          QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // A closed editor waits, hidden, for the next row that scrolls into view.
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

private:
    InventoryTableModel *m_model;
    std::function<void(const InventoryRecordPtr &)> m_onChanged;
    mutable QList<QPointer<SalesDiscountEditor>> m_spare;
};

// The row's two actions, return and purchase, drawn in the closing column.
class RowActionsDelegate : public InventoryCellDelegate {
    Q_OBJECT
public:
    enum class Button { None, Return, Purchase };

    RowActionsDelegate(InventoryTableModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the buttons lie in a cell; the return button's place stays empty
    // for a batch without status or already being returned.
    static QRect returnRect(const QRect &cell);
    static QRect purchaseRect(const QRect &cell);
    static bool showsReturn(const InventoryModel &record);
    static Button buttonAt(const InventoryModel &record, const QRect &cell, const QPoint &pos);

    void setHovered(int row, Button button);
    int hoveredRow() const { return m_hoveredRow; }
    Button hoveredButton() const { return m_hovered; }

private:
    InventoryTableModel *m_model;
    int m_hoveredRow = -1;
    Button m_hovered = Button::None;
};

} // namespace InventoryByExpiry
