#include "widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// Draws on a 24 × 24 design grid.
void drawKind(QPainter &p, AppIcons::Kind kind, const QColor &color)
{
    QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    using K = AppIcons::Kind;
    switch (kind) {
    case K::Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case K::Delete: {
        p.drawLine(QPointF(5, 7), QPointF(19, 7));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        QPainterPath can;
        can.moveTo(7, 7);
        can.lineTo(8, 20);
        can.lineTo(16, 20);
        can.lineTo(17, 7);
        p.drawPath(can);
        p.drawLine(QPointF(10.5, 10), QPointF(10.5, 17));
        p.drawLine(QPointF(13.5, 10), QPointF(13.5, 17));
        break;
    }
    case K::Add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case K::ArrowBack:
        p.drawLine(QPointF(19, 12), QPointF(5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
        break;
    case K::ArrowForward:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    case K::ChevronLeft:
        p.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
        break;
    case K::ChevronRight:
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        break;
    case K::ChevronDown:
        p.drawPolyline(QPolygonF({QPointF(5, 9), QPointF(12, 16), QPointF(19, 9)}));
        break;
    case K::ChevronUp:
        p.drawPolyline(QPolygonF({QPointF(5, 15), QPointF(12, 8), QPointF(19, 15)}));
        break;
    case K::Truck:
        p.drawRect(QRectF(2, 7, 12, 9));
        p.drawPolyline(QPolygonF({QPointF(14, 10), QPointF(18.5, 10), QPointF(22, 13.5), QPointF(22, 16), QPointF(14, 16)}));
        p.setBrush(color);
        p.drawEllipse(QPointF(6.5, 18), 1.8, 1.8);
        p.drawEllipse(QPointF(17.5, 18), 1.8, 1.8);
        break;
    case K::Search:
        p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
        p.drawLine(QPointF(14, 14), QPointF(20, 20));
        break;
    case K::Print:
        p.drawRect(QRectF(7, 3, 10, 5));
        p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case K::Edit:
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15), QPointF(16, 4), QPointF(20, 8), QPointF(9, 19)}));
        break;
    case K::Save:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawRect(QRectF(7, 13, 10, 7));
        break;
    case K::Check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    case K::Warning: {
        QPainterPath tri;
        tri.moveTo(12, 3);
        tri.lineTo(22, 20);
        tri.lineTo(2, 20);
        tri.closeSubpath();
        p.drawPath(tri);
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    }
    }
}
} // namespace

QPixmap AppIcons::pixmap(Kind kind, const QColor &color, int size)
{
    QPixmap pm(qMax(1, size), qMax(1, size));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pm.width() / 24.0, pm.height() / 24.0);
    drawKind(p, kind, color);
    return pm;
}

QIcon AppIcons::icon(Kind kind, const QColor &color)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(pixmap(kind, color, size));
    return icon;
}
