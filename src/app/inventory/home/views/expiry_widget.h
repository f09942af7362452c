#pragma once

#include "inventory/home/models/inventory_home_model.h"
#include "inventory/home/views/pressable_card.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QLabel;

namespace InventoryHome {

class MonthCardGroup;

// One month of the strip: its purchase value and its count of SKUs; a press opens it.
class MonthCard : public PressableCard {
    Q_OBJECT
public:
    MonthCard(const InventoryExpiry &month, const QColor &colour, bool light, QWidget *parent = nullptr);

    QLabel *valueLabel() const { return m_value; }
    QLabel *countLabel() const { return m_count; }
    QColor textColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_light;
    QLabel *m_value;
    QLabel *m_count;
};

// The "By Expiry" strip: four months left, the centre mark, four months right. Shows
// "Data Not Found" unless it is given exactly eight months.
class ExpiryWidget : public QWidget {
    Q_OBJECT
public:
    // onRefresh runs after a month's table is closed.
    ExpiryWidget(const QList<InventoryExpiry> &months, const QList<QColor> &colours, std::function<void()> onRefresh,
                 QWidget *parent = nullptr);

    void setMonths(const QList<InventoryExpiry> &months);
    const QList<InventoryExpiry> &months() const { return m_months; }
    bool showsStrip() const;
    QList<MonthCard *> monthCards() const { return m_cards; }
    QLabel *notFoundLabel() const { return m_notFound; }

    // The strip's parts for an available width A: 0.44 A, 0.12 A, 0.44 A.
    struct Geometry {
        double groupWidth = 0;
        double centreWidth = 0;
        double cardHeight = 0; // group width × 0.22
        double cardMargin = 0; // group width × 0.03, each side
        double labelHeight = 0;
        double height = 0;
    };
    static Geometry geometryFor(double width);
    static constexpr QRgb kFrameColour = 0xFF28589C;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void placeParts();
    void openMonth(int index);

    QList<InventoryExpiry> m_months;
    QList<QColor> m_colours;
    std::function<void()> m_onRefresh;
    QLabel *m_notFound = nullptr;
    QWidget *m_strip = nullptr;
    MonthCardGroup *m_left = nullptr;
    MonthCardGroup *m_right = nullptr;
    QWidget *m_centre = nullptr;
    QList<MonthCard *> m_cards;
};

} // namespace InventoryHome
