/*
 * Fills an upward triangle over the whole widget, rebuilding the path from the current size at
 * each paint; clicks pass through to what lies beneath.
 */
#include "inventory/home/views/triangle_painter.h"

#include <QPainter>
#include <QPaintEvent>

namespace InventoryHome {

TrianglePainter::TrianglePainter(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setObjectName(QStringLiteral("trianglePainter"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPainterPath TrianglePainter::path(const QSizeF &size)
{
    QPainterPath triangle;
    // For 20 × 10 the corners are (10, 0), (0, 10) and (20, 10).
    triangle.moveTo(size.width() / 2, 0);
    triangle.lineTo(0, size.height());
    triangle.lineTo(size.width(), size.height());
    triangle.closeSubpath();
    return triangle;
}

void TrianglePainter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(QSizeF(size())), m_color);
}

} // namespace InventoryHome
