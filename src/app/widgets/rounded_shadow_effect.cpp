#include "widgets/rounded_shadow_effect.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>

namespace {

// The exponential blur of the stock effect, on the alpha channel: a pass
// each way along every row, then along every column.
void expBlurAlpha(QImage &image, double radius)
{
    if (radius <= 0)
        return;
    const double alpha = 1.0 - std::exp(-2.3 / (radius + 1.0));
    const int w = image.width();
    const int h = image.height();
    auto run = [&](int lines, int length, auto at) {
        for (int l = 0; l < lines; ++l) {
            double z = at(l, 0);
            for (int i = 1; i < length; ++i) {
                z += (at(l, i) - z) * alpha;
                at(l, i) = uchar(std::lround(z));
            }
            z = at(l, length - 1);
            for (int i = length - 2; i >= 0; --i) {
                z += (at(l, i) - z) * alpha;
                at(l, i) = uchar(std::lround(z));
            }
        }
    };
    run(h, w, [&](int y, int x) -> uchar & { return image.scanLine(y)[x * 4 + 3]; });
    run(w, h, [&](int x, int y) -> uchar & { return image.scanLine(y)[x * 4 + 3]; });
}

} // namespace

RoundedShadowEffect::RoundedShadowEffect(double cornerRadius, QObject *parent)
    : QGraphicsDropShadowEffect(parent), m_cornerRadius(cornerRadius)
{
}

void RoundedShadowEffect::setCornerRadius(double radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    update();
}

QImage RoundedShadowEffect::shadowImage(const QSize &box, double cornerRadius, double blurRadius, const QColor &color,
                                        qreal devicePixelRatio, const QPointF &shift)
{
    const int pad = int(std::ceil(blurRadius));
    const QSize logical(box.width() + 2 * pad + (shift.x() > 0 ? 1 : 0), box.height() + 2 * pad + (shift.y() > 0 ? 1 : 0));
    QImage image(logical * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(pad, pad) + shift, QSizeF(box)), cornerRadius, cornerRadius);
        p.fillPath(path, Qt::black);
    }
    // The stock blur hardly softens a radius of 2 and falls off within about
    // a quarter of a radius of 8: fitted to it.
    expBlurAlpha(image, std::max(0.0, blurRadius - 2.0) / 3.0 * devicePixelRatio);
    // The colour over the blurred coverage.
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(QRectF(QPointF(0, 0), QSizeF(logical)), color);
    return image;
}

void RoundedShadowEffect::draw(QPainter *painter)
{
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    if (source.isEmpty() || color().alpha() == 0) {
        drawSource(painter);
        return;
    }
    const QSize box = source.size().toSize();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // Whole pixels of the offset move the picture; the part-pixel rest is
    // drawn into it, so the edge blends as the stock effect's does.
    const QPointF whole(std::floor(offset().x()), std::floor(offset().y()));
    const QPointF part = offset() - whole;
    const QString key = QStringLiteral("roundedShadow:%1x%2:%3:%4:%5:%6:%7:%8")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(m_cornerRadius)
                            .arg(blurRadius())
                            .arg(color().rgba())
                            .arg(dpr)
                            .arg(part.x())
                            .arg(part.y());
    QPixmap shadow;
    if (!QPixmapCache::find(key, &shadow)) {
        shadow = QPixmap::fromImage(shadowImage(box, m_cornerRadius, blurRadius(), color(), dpr, part));
        QPixmapCache::insert(key, shadow);
    }
    const int pad = int(std::ceil(blurRadius()));
    painter->drawPixmap(source.topLeft() + whole - QPointF(pad, pad), shadow);
    // The source as a picture, not drawSource: inside a frame that has an
    // effect of its own, drawSource paints the button a second frame offset away.
    QPoint at;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::NoPad);
    painter->drawPixmap(at, picture);
}
