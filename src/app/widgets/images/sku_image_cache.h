#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// SKU pictures as the stock panel gets them: Base64 text. Each text is
// decoded once and kept, under its text followed by "!0", in a bounded
// in-memory cache (least recently used go first); a text that holds no
// readable picture is remembered as such, so it is not decoded again.
class SkuImageCache {
public:
    // Decoding refuses pictures that would take more memory than this.
    static constexpr int kAllocationLimitMb = 32;
    // What the cache may hold, in KiB of decoded pictures.
    static constexpr int kMaxCostKb = 32 * 1024;

    static QString cacheKey(const QString &base64) { return base64 + QStringLiteral("!0"); }

    // The picture of the text; a null image when the text is empty or is not
    // a picture we can read.
    static QImage image(const QString &base64);
    static bool contains(const QString &base64);
    // Decodes done since start (or the last clear).
    static qint64 decodeCount();
    static void clear();

    // "assets/images/sku-not-found.svg" drawn at the size, for a screen of
    // the given device pixel ratio.
    static QPixmap notFoundPixmap(QSize size, qreal devicePixelRatio = 1.0);
    static QString notFoundResource() { return QStringLiteral(":/assets/images/sku-not-found.svg"); }

private:
    static QImage decode(const QString &base64);
};
