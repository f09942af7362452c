#pragma once

#include <QColor>
#include <QPainterPath>
#include <QSizeF>
#include <QWidget>

namespace InventoryHome {

// The by-expiry strip's centre mark: a filled triangle pointing up.
class TrianglePainter : public QWidget {
    Q_OBJECT
public:
    explicit TrianglePainter(const QColor &color = Qt::white, QWidget *parent = nullptr);

    // From the top centre to the bottom left and the bottom right corner, closed.
    static QPainterPath path(const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace InventoryHome
