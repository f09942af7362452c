#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace InventoryHome {

// A card of the home that opens something: a click, Enter or Space presses it;
// it takes the focus by Tab and then shows a cyan ring.
class PressableCard : public QWidget {
    Q_OBJECT
public:
    PressableCard(const QColor &colour, double radius, QWidget *parent = nullptr);

    QColor colour() const { return m_colour; }

Q_SIGNALS:
    void pressed();

protected:
    // The rounded card in its colour, and the focus ring while focused; a subclass
    // paints its own parts after calling this.
    void paintCard(QPainter &painter);
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_colour;
    double m_radius;
};

} // namespace InventoryHome
