#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class CommonSearchBase;
class PurchaseListController;
class PurchaseListRow;
class QScrollBar;

// The rows of the purchase list or of "Saved for later". Only the rows on
// screen have widgets; they are bound anew to items as the list scrolls or
// changes, so a list of thousands opens and filters at once. Tab walks the
// cells and buttons of the listed rows in visual order, scrolling as it goes.
class PurchaseListRows : public QWidget {
    Q_OBJECT
public:
    enum class Kind { PurchaseList, BuyLater };
    // The stops of a row, in the order Tab visits them.
    enum Cell { Tick, SkuName, BuyingQty, Supplier, BuyLaterOrNow, Delete, Move, CellCount };
    // Layout columns, shared with the heading so both line up.
    enum Column { ColTick, ColSNo, ColInfo, ColSku, ColCurrent, ColBuying, ColSupplier, ColBuyLater, ColDelete,
                  ColMove, ColumnCount };
    static int stretchOf(Column column);
    static constexpr int kRowHeight = 44;

    PurchaseListRows(PurchaseListController &controller, Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The rows listed now.
    int count() const;
    // The position shown in the top row.
    int firstShown() const;
    QScrollBar *scrollBar() const { return m_scroll; }
    // The row widget showing a listed position, scrolled into view first; null for none.
    PurchaseListRow *rowFor(int position);
    QWidget *cellWidget(int position, Cell cell);
    bool focusCell(int position, Cell cell, Qt::FocusReason reason);
    static const QList<Cell> &cellsOf(Kind kind);
    // Binds the rows on screen to the items they show now.
    void refresh();
    // Focuses the first or the last stop of the listed rows; false when none is listed.
    bool enter(bool first);
    // Where Tab goes past the first or last stop: the owner's choice, else the next
    // control outside `outside` in the window's chain.
    std::function<bool(bool forward)> onLeave;
    void setLeaveOutside(QWidget *outside) { m_outside = outside; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QList<int> &positions() const;
    void ensureRowWidgets();
    void place();
    std::optional<std::pair<int, Cell>> cellOf(const QWidget *widget) const;
    bool moveTab(int position, Cell cell, bool forward);
    void leave(bool forward);

    PurchaseListController &m_controller;
    Kind m_kind;
    QWidget *m_body = nullptr;
    QScrollBar *m_scroll = nullptr;
    QList<PurchaseListRow *> m_rows;
    bool m_placing = false;
    QPointer<QWidget> m_outside;
};

// One row on screen; what it shows is set by bind().
class PurchaseListRow : public QWidget {
    Q_OBJECT
public:
    PurchaseListRow(PurchaseListController &controller, PurchaseListRows::Kind kind, QWidget *parent);

    int position() const { return m_position; }
    void bind(int position);
    // The widget that takes the keys for a stop; null when the row has none.
    QWidget *stop(PurchaseListRows::Cell cell) const;
    CommonSearchBase *skuSearch() const { return m_skuSearch; }
    CommonSearchBase *supplierSearch() const { return m_supplierSearch; }
    // The info icon's tooltip for an item.
    static QString infoText(const struct PurchaseOrderModel &item);
    // An ISO 8601 date-time as "d MMM yyyy" (5 Mar 2025); text that is no date is kept as it is.
    static QString formatDate(const QString &isoText);

private:
    PurchaseListController &m_controller;
    PurchaseListRows::Kind m_kind;
    int m_position = -1;
    QWidget *m_stops[PurchaseListRows::CellCount] = {};
    class QCheckBox *m_tick = nullptr;
    class QLabel *m_sNo = nullptr;
    class QLabel *m_info = nullptr;
    CommonSearchBase *m_skuSearch = nullptr;
    class QLabel *m_skuLabel = nullptr;
    class QLabel *m_current = nullptr;
    class QLineEdit *m_buying = nullptr;
    class QLabel *m_buyingLabel = nullptr;
    CommonSearchBase *m_supplierSearch = nullptr;
    class QLabel *m_supplierLabel = nullptr;
};
