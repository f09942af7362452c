/*
 * Decodes Base64 text into images and keeps the results in a process-wide cache. A lookup in
 * image() goes to the cache first and calls decode() only on a miss, storing whatever comes back,
 * even a null image. The placeholder takes a separate path: it is rendered from SVG and kept in
 * QPixmapCache, which clear() does not touch.
 */
#include "widgets/images/sku_image_cache.h"

#include "core/logging/logger.h"

#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace {

QCache<QString, QImage> &cache()
{
    static QCache<QString, QImage> pictures(SkuImageCache::kMaxCostKb);
    return pictures;
}

qint64 &decodes()
{
    static qint64 count = 0;
    return count;
}

} // namespace

QImage SkuImageCache::image(const QString &base64)
{
    if (base64.isEmpty())
        return {};
    const QString key = cacheKey(base64);
    // The cache owns the object and may delete it on a later insert, so a copy is returned; QImage
    // shares its pixels, which keeps that cheap.
    if (const QImage *known = cache().object(key))
        return *known;
    QImage decoded = decode(base64);
    const qsizetype bytes = decoded.isNull() ? 0 : decoded.sizeInBytes();
    // The cost is in KiB, at least 1, so failed texts also count against the limit. A 1000 by 1000
    // picture at 4 bytes a pixel costs 4000000 / 1024 = 3906.
    cache().insert(key, new QImage(decoded), int(qMax<qsizetype>(1, bytes / 1024)));
    return decoded;
}

bool SkuImageCache::contains(const QString &base64)
{
    // Also true for a text remembered as unreadable, so this does not promise a picture.
    return cache().contains(cacheKey(base64));
}

qint64 SkuImageCache::decodeCount()
{
    return decodes();
}

void SkuImageCache::clear()
{
    cache().clear();
    decodes() = 0;
}

QImage SkuImageCache::decode(const QString &base64)
{
    // Counted before any check, so failed attempts are included.
    ++decodes();
    // Stored text may be wrapped over lines.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString compact = base64;
    // The strict decoding below rejects any character outside the Base64 alphabet, line breaks
    // included.
    compact.remove(whitespace);
    const auto bytes = QByteArray::fromBase64Encoding(compact.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.isEmpty()) {
        Logger::writeLog(QStringLiteral("The SKU picture is no Base64 text"));
        return {};
    }
    QByteArray data = *bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is process-wide; it is lowered only while a SKU picture is
    // read, so a picture sent with huge dimensions cannot exhaust memory.
    const int previousLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    QImage picture = reader.read();
    QImageReader::setAllocationLimit(previousLimit);
    if (picture.isNull())
        Logger::writeLog(QStringLiteral("The SKU picture cannot be read: ") + reader.errorString());
    return picture;
}

QPixmap SkuImageCache::notFoundPixmap(QSize size, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Size in device pixels, at least 1 by 1 before scaling: 40 by 30 at ratio 1.5 gives 60 by 45.
    const QSize device = (QSizeF(size.expandedTo(QSize(1, 1))) * ratio).toSize();
    const QString key = QStringLiteral("sku-not-found:%1x%2").arg(device.width()).arg(device.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(device);
        pixmap.fill(Qt::transparent);
        QSvgRenderer renderer(notFoundResource());
        // If the drawing cannot be loaded, the transparent pixmap is cached and returned.
        if (renderer.isValid()) {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // Kept square and centred in the box.
            const int side = qMin(device.width(), device.height());
            renderer.render(&painter, QRectF((device.width() - side) / 2.0, (device.height() - side) / 2.0, side, side));
        }
        QPixmapCache::insert(key, pixmap);
    }
    // Set after the lookup because the key holds device pixels only: 40 by 30 at ratio 2 and 80 by
    // 60 at ratio 1 share one entry.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}
