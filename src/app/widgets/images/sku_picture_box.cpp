/*
 * Paints an image from SkuImageCache inside a rounded frame of fixed size. The image is fetched
 * when the box is made or given a new text, so painting never decodes Base64; a null image selects
 * the placeholder at paint time.
 */
#include "widgets/images/sku_picture_box.h"

#include "widgets/images/sku_image_cache.h"
#include "widgets/styles.h"

#include <QPainter>
#include <QPainterPath>

SkuPictureBox::SkuPictureBox(const QString &base64, QSize size, QWidget *parent)
    : QFrame(parent), m_image(SkuImageCache::image(base64))
{
    setFixedSize(size);
    setObjectName(QStringLiteral("skuPictureBox"));
}

void SkuPictureBox::setPicture(const QString &base64)
{
    m_image = SkuImageCache::image(base64);
    update();
}

void SkuPictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset puts the 1px outline on pixel centres, which keeps its straight edges
    // sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(frame, 6, 6);
    painter.save();
    painter.setClipPath(clip);
    const QRect inner = rect().adjusted(3, 3, -3, -3);
    if (m_image.isNull()) {
        painter.drawPixmap(inner, SkuImageCache::notFoundPixmap(inner.size(), devicePixelRatioF()));
    } else {
        // A 200 by 100 picture in a 100 by 100 box has 94 by 94 to fill, so it is drawn 94 by 47
        // and centred.
        QSizeF shown = QSizeF(m_image.size()).scaled(QSizeF(inner.size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(), shown);
        target.moveCenter(QRectF(inner).center());
        painter.drawImage(target, m_image);
    }
    painter.restore();
    // Drawn after the clip is lifted, which would otherwise cut off the outer half of the line.
    painter.setPen(QPen(QColor(AppColors::hintGrey), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(clip);
}
