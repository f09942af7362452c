#pragma once

#include "inventory/home/models/inventory_home_model.h"
#include "inventory/home/views/pressable_card.h"

#include <QCoroTask>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>

class BusySpinner;
class CollapseProvider;
class CommonStructureView;
class InventoryHomeController;
class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace InventoryHome {

class ExpiryWidget;
class InventoryPlusOptionsMenu;

// What the home calls of stock transfer, which stands above the inventory: set by the
// root at start.
struct InventoryHomeHooks {
    // Loads the stores of the entity that stock can be transferred to.
    std::function<QCoro::Task<void>(QWidget *context)> fetchTransferStores;
};

// A value card of the home: its title, an info icon, and "Rs. " with the value, or a
// spinner while the value is 0 and the card has no rows.
class InventoryValueCard : public PressableCard {
    Q_OBJECT
public:
    InventoryValueCard(const QString &title, const QString &info, const QColor &colour, QWidget *parent = nullptr);

    void setValue(double value, bool hasRows);
    QLabel *titleLabel() const { return m_title; }
    QLabel *valueLabel() const { return m_value; }
    QLabel *infoIcon() const { return m_info; }
    BusySpinner *spinner() const { return m_spinner; }
    bool showsSpinner() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_info;
    QLabel *m_value;
    BusySpinner *m_spinner;
};

// The inventory home: four value cards over the strip of months of expiry; each card
// opens the table of its batches, and the home loads again when that table is closed.
class InventoryHomeView : public QWidget {
    Q_OBJECT
public:
    explicit InventoryHomeView(QWidget *parent = nullptr);
    ~InventoryHomeView() override;

    static void setHooks(InventoryHomeHooks hooks);
    static const InventoryHomeHooks &hooks();

    // The month cards' colours, left group first.
    static const QList<QColor> &monthColours();

    // The value cards' row for a window of size W × H ("wide" from 1200).
    struct CardGeometry {
        double sideMargin = 0;
        double topMargin = 0;
        double gap = 0;
        double cardHeight = 0;
    };
    static CardGeometry cardGeometryFor(const QSizeF &window);

    // The cards in row order: current, expired, expiring this month, slow moving; empty
    // for a role without "total_inventory_value".
    QList<InventoryValueCard *> valueCards() const { return m_cards; }
    QWidget *valueCardRow() const { return m_row; }
    ExpiryWidget *expiryWidget() const { return m_expiry; }
    CommonStructureView *scaffold() const { return m_scaffold; }
    bool isDataLoaded() const { return m_isDataLoaded; }
    // The scaffold's options icon, which opens the "+" menu, shows for a role with
    // "inventory_plus_icon"; the menu is null without it.
    bool showAddButton() const { return m_showAddButton; }
    InventoryPlusOptionsMenu *plusMenu() const { return m_plusMenu; }

    // Empties the strip and the card entries and loads again.
    void refreshInventoryData();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void afterFirstFrame();
    void buildView();
    void applySizes();
    void openCard(int index);
    void updateShowAddButton();
    void togglePlusMenu();
    void closePlusMenu();
    void openFromPlusMenu(const QString &screenClass);

    QPointer<InventoryHomeController> m_ctrl;
    QPointer<CollapseProvider> m_collapseProvider;
    bool m_isDataLoaded = false;
    bool m_showAddButton = false;
    InventoryPlusOptionsMenu *m_plusMenu = nullptr;
    bool m_shown = false;
    CommonStructureView *m_scaffold = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QWidget *m_gap = nullptr;
    QHBoxLayout *m_stripLayout = nullptr;
    QWidget *m_sideBox = nullptr;
    QList<InventoryValueCard *> m_cards;
    ExpiryWidget *m_expiry = nullptr;
};

} // namespace InventoryHome
