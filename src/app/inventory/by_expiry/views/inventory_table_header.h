#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class BusySpinner;
class QCheckBox;
class QLabel;
class QToolButton;

namespace InventoryByExpiry {

class InventoryController;

// The return arrow of the header: mirrored to point back, cyan under the pointer.
class HeaderReturnButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HeaderReturnButton(QWidget *parent = nullptr);
    bool isHovered() const { return m_hovered; }
    QColor arrowColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};

// The column heads of the inventory table: select all, the supplier and item
// filters, the sort by expiry and the return of the ticked rows.
class InventoryTableHeader : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(bool)> selectAll;
        std::function<void()> sortByExpiry;
        std::function<void()> openSupplierFilter;
        std::function<void()> resetSupplierFilter;
        std::function<void()> openItemSearch;
        std::function<void()> resetItemSearch;
        std::function<void()> returnSelected;
    };

    InventoryTableHeader(InventoryController *controller, double tableWidth, Callbacks callbacks,
                         QWidget *parent = nullptr);

    // Shares of the table width of each cell by the window's width: 800 and
    // wider, 600 to 800, below 600. The gap after the select-all box is fixed.
    static QList<double> cellShares(double windowWidth);
    static constexpr double kSelectGap = 3.5;

    void setTableWidth(double width);
    double tableWidth() const { return m_tableWidth; }
    // Reads the controller again.
    void refresh();

    QCheckBox *selectAllBox() const { return m_selectAll; }
    QToolButton *supplierButton() const { return m_supplier; }
    QToolButton *itemNameButton() const { return m_itemName; }
    QToolButton *expiryButton() const { return m_expiry; }
    HeaderReturnButton *returnButton() const { return m_return; }
    BusySpinner *returnSpinner() const { return m_spinner; }
    // The icon colour of the supplier and item buttons: cyan while their filter is on.
    QColor supplierIconColor() const;
    QColor itemIconColor() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QLabel *title(const QString &text, const QString &second = {});

    QPointer<InventoryController> m_controller;
    double m_tableWidth;
    Callbacks m_callbacks;
    QCheckBox *m_selectAll = nullptr;
    QToolButton *m_supplier = nullptr;
    QToolButton *m_itemName = nullptr;
    QToolButton *m_expiry = nullptr;
    HeaderReturnButton *m_return = nullptr;
    BusySpinner *m_spinner = nullptr;
    // The cells in order; the return cell holds the button and the spinner.
    QList<QWidget *> m_cells;
    QWidget *m_returnCell = nullptr;
};

} // namespace InventoryByExpiry
