#pragma once

#include "sales/model/alternative_medicine_data.h"
#include "widgets/app_icons.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CircleWithText;
class ElidedLabel;
class QScrollArea;
class QKeyEvent;
class QToolButton;
class QSpacerItem;
class QVBoxLayout;
struct SalesGridData;

// One indicator icon of an alternate tile: green when its property holds,
// light grey when it does not.
class IndicatorIcon : public QLabel {
    Q_OBJECT
public:
    IndicatorIcon(AppIcons::Kind kind, bool holds, const QString &toolTip, int size, QWidget *parent = nullptr);

    AppIcons::Kind kind() const { return m_kind; }
    bool holds() const { return m_holds; }
    QColor color() const;

private:
    AppIcons::Kind m_kind;
    bool m_holds;
};

// One alternate of the row's item: name and MRP, marketer and the two bulk
// prices, and a line of indicators ending in the replace button.
class AlternateTile : public QFrame {
    Q_OBJECT
public:
    // inventoryIn24Hours: the focused row's SKU is one of those whose stock
    // comes within a day (the "Inventory in 24 Hours" marker is green).
    AlternateTile(const AlternativeMedicineData &alternate, int index, bool inventoryIn24Hours, double height,
                  double width, std::function<void(int)> onReplace, QWidget *parent = nullptr);

    int index() const { return m_index; }
    ElidedLabel *nameLabel() const { return m_name; }
    QString nameToolTip() const;
    QLabel *mrpLabel() const { return m_mrp; }
    ElidedLabel *marketerLabel() const { return m_marketer; }
    QLabel *regularBulkLabel() const { return m_regular; }
    QLabel *premiumBulkLabel() const { return m_premium; }
    IndicatorIcon *profitIndicator() const { return m_profit; }
    IndicatorIcon *userFriendlyIndicator() const { return m_userFriendly; }
    // The stock marker; its tooltip and colour tell the stock.
    QWidget *stockIndicator() const { return m_stock; }
    // The stock tray or, for stock within a day, the tray with the clock.
    IndicatorIcon *stockIcon() const { return m_stockIcon; }
    // The count badge of the available packs; null for stock within a day.
    CircleWithText *stockBadge() const { return m_badge; }
    IndicatorIcon *expiryIndicator() const { return m_expiry; }
    QToolButton *replaceButton() const { return m_replace; }

    // Whether the keys are on this alternate (its replace button has them).
    bool hasKeys() const;

protected:
    // The line under the tile, drawn rather than styled: a style sheet over
    // each tile's parts costs more than the whole tile; with the keys on the
    // tile, a frame of the focus colour round it.
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_index;
    QWidget *m_nameBox = nullptr;
    ElidedLabel *m_name = nullptr;
    QLabel *m_mrp = nullptr;
    ElidedLabel *m_marketer = nullptr;
    QLabel *m_regular = nullptr;
    QLabel *m_premium = nullptr;
    IndicatorIcon *m_profit = nullptr;
    IndicatorIcon *m_userFriendly = nullptr;
    QWidget *m_stock = nullptr;
    IndicatorIcon *m_stockIcon = nullptr;
    CircleWithText *m_badge = nullptr;
    IndicatorIcon *m_expiry = nullptr;
    QToolButton *m_replace = nullptr;
};

// The alternates of a bill row's item (other SKUs of its salt), each with a
// button that puts it into the row in place of the item. It shows the values
// it was built with and keeps nothing between builds. Tiles are made as they
// scroll into view: a salt may have fifty alternates and the panel shows ten.
// By keys: Down and Up move the keys from one alternate to the next, Enter
// puts the one that has them into the row (as its replace button does),
// Escape gives them back to whoever offered the list (keysReturned).
class AlternateView : public QFrame {
    Q_OBJECT
public:
    static constexpr QRgb kHolds = 0xFF769B64;
    static constexpr QRgb kDoesNotHold = 0xFFBFBFBF;
    static constexpr QRgb kItemNameColor = 0xFFC55A11;

    // SKUs whose stock can be had within a day.
    static const QStringList &inventoryIn24HoursSkus();
    // A price as written on a tile: its decimal part always shown (45 as "45.0").
    static QString priceText(double value);

    // height: the most the panel may take; width: the window's. With
    // alternatesOnly the panel stands alone and offers a minimise button.
    AlternateView(double height, double width, const SalesGridData &row, bool alternatesOnly,
                  std::function<void(int)> onReplace, std::function<void()> onMinimise, QWidget *parent = nullptr);

    // The title as text: "Alternatives of " and the item name, uncut.
    QString titleText() const { return m_title; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *saltLabel() const { return m_salt; }
    // Null when the row has alternates.
    QLabel *emptyLabel() const { return m_empty; }
    // The tiles made so far, in order: those in view and one screen's worth
    // beyond; the rest come as the list scrolls.
    QList<AlternateTile *> tiles() const { return m_tiles; }
    int alternateCount() const { return int(m_alternates.size()); }
    QScrollArea *tileList() const { return m_scroll; }
    // Null unless the panel shows the alternates alone.
    QToolButton *minimiseButton() const { return m_minimise; }

    // Gives the keys to alternate number index, its tile made and scrolled
    // into view; false when there is no such alternate.
    bool focusAlternate(int index);
    // The alternate that has the keys, or -1.
    int focusedAlternate() const;

Q_SIGNALS:
    // Escape on an alternate: the keys go back where they came from.
    void keysReturned();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appendTile();
    // The keys on an alternate's replace button; true when taken.
    bool alternateKey(int index, QKeyEvent *event);
    // Makes the tiles that the list's visible part and the next screen reach.
    void makeTilesInView();

    QString m_title;
    QList<AlternativeMedicineData> m_alternates;
    bool m_inventoryIn24Hours = false;
    double m_height = 0;
    double m_width = 0;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_tileLayout = nullptr;
    QSpacerItem *m_notYetMade = nullptr;
    int m_tileHeight = 0;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_salt = nullptr;
    QLabel *m_empty = nullptr;
    QToolButton *m_minimise = nullptr;
    QList<AlternateTile *> m_tiles;
    std::function<void(int)> m_onReplace;
    std::function<void()> m_onMinimise;
};
