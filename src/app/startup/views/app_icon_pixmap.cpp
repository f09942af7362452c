/*
 * Draws the SVG icon into a pixmap allocated in device pixels.
 */
#include "startup/views/app_icon_pixmap.h"

#include <QPainter>
#include <QSvgRenderer>

QPixmap appIconPixmap(QSize size, qreal devicePixelRatio)
{
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/assets/images/app_icon.svg"));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    // Set after painting: 24 x 24 at ratio 2 is painted as 48 x 48.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
