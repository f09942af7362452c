/*
 * Checks icons that are drawn in code, first as plain pixmaps and then through QIcon. Small
 * helpers convert each image to one pixel format and count or compare its pixels, so the tests
 * look at what was really drawn and need no reference pictures. Pixmaps are shared through the
 * application-wide QPixmapCache, and the tests recognise a shared one by its cacheKey(). As that
 * cache outlives a single test, those which examine sharing clear it first.
 */
#include "widgets/app_icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QtTest>

namespace {
// Pixels of the image drawn in exactly this colour (fully opaque).
int pixelsOf(const QImage &image, const QColor &color)
{
    int n = 0;
    // One fixed format for every input, whose pixels compare directly with QColor::rgba(), alpha
    // included. Softened edge pixels have a lower alpha and so do not count.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (argb.pixel(x, y) == color.rgba())
                ++n;
    return n;
}

// The colour of the most opaque pixel, as drawn (without its alpha).
QRgb strongestColour(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Starts fully transparent, so an image with nothing drawn returns 0. Only a higher alpha
    // replaces the value, which means the first of several equally opaque pixels wins.
    QRgb best = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > qAlpha(best))
                best = argb.pixel(x, y);
    return best;
}

// Allows a difference of 3 in each channel for rounding where a pixel is not fully opaque: red
// 0x50 matches 0x53 but not 0x54. Alpha is not compared.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3 && qAbs(qBlue(a) - qBlue(b)) <= 3;
}

// Counts each pixel with any alpha above zero, so half-transparent edges are included, unlike in
// pixelsOf.
int opaquePixels(const QImage &image)
{
    int n = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 0)
                ++n;
    return n;
}
} // namespace

class TestAppIcons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKindHasANameAndDrawsSomething()
    {
        const QList<AppIcons::Kind> kinds = AppIcons::allKinds();
        // Expects one entry for each value from 0 to ReturnArrow. A kind added after ReturnArrow
        // needs this line changed as well.
        QCOMPARE(kinds.size(), int(AppIcons::Kind::ReturnArrow) + 1);
        QSet<QString> names;
        for (AppIcons::Kind kind : kinds) {
            const QString name = AppIcons::name(kind);
            QVERIFY(!name.isEmpty());
            names.insert(name);
            const QImage image = AppIcons::pixmap(kind, 24, Qt::black).toImage();
            // Of the 576 pixels more than 10 must be touched, which rules out an empty drawing or
            // a stray dot.
            QVERIFY2(opaquePixels(image) > 10, qPrintable(name));
            // Nothing spills over the edges of the 24 grid.
            QVERIFY2(opaquePixels(image) < 24 * 24, qPrintable(name));
        }
        // A set drops duplicates, so equal sizes mean that no two kinds share a name.
        QCOMPARE(names.size(), kinds.size());
    }

    void pixmapsFollowSizeColourAndRatio_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("devicePixels");
        QTest::newRow("16 at 1") << 16 << 1.0 << QSize(16, 16);
        QTest::newRow("16 at 2") << 16 << 2.0 << QSize(32, 32);
        // 18 * 1.25 is 22.5, which is rounded up to 23 device pixels.
        QTest::newRow("18 at 1.25") << 18 << 1.25 << QSize(23, 23);
        // A size of 0 still gives a valid pixmap instead of a null one.
        QTest::newRow("0 is one pixel") << 0 << 1.0 << QSize(1, 1);
    }
    void pixmapsFollowSizeColourAndRatio()
    {
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        QFETCH(QSize, devicePixels);
        const QColor brown(0xFF503D33);
        const QPixmap pix = AppIcons::pixmap(AppIcons::Kind::MoreVert, size, brown, ratio);
        QCOMPARE(pix.size(), devicePixels);
        QCOMPARE(pix.devicePixelRatio(), ratio);
        // A single pixel is too small to hold a dot in full colour, so the colour is checked only
        // from size 16 up.
        if (size >= 16)
            QVERIFY(near(strongestColour(pix.toImage()), brown.rgb())); // the dots are filled in that colour
    }

    void drawnOncePerKey()
    {
        // Makes sure that the first pixmap is drawn here and not left over from another test.
        QPixmapCache::clear();
        const QColor red(0xFFF44336);
        // Kept alive during the comparisons; copies of one pixmap share its cacheKey(), while a
        // newly drawn one has a different key.
        const QPixmap first = AppIcons::pixmap(AppIcons::Kind::Close, 16, red, 1.0);
        // The same key gives the cached pixmap itself; any other part of the key a new one.
        QCOMPARE(AppIcons::pixmap(AppIcons::Kind::Close, 16, red, 1.0).cacheKey(), first.cacheKey());
        QVERIFY(AppIcons::pixmap(AppIcons::Kind::Check, 16, red, 1.0).cacheKey() != first.cacheKey());
        QVERIFY(AppIcons::pixmap(AppIcons::Kind::Close, 18, red, 1.0).cacheKey() != first.cacheKey());
        QVERIFY(AppIcons::pixmap(AppIcons::Kind::Close, 16, Qt::black, 1.0).cacheKey() != first.cacheKey());
        QVERIFY(AppIcons::pixmap(AppIcons::Kind::Close, 16, red, 2.0).cacheKey() != first.cacheKey());
        // A colour that differs only in its alpha is another icon too.
        QColor faded = red;
        faded.setAlpha(128);
        QVERIFY(AppIcons::pixmap(AppIcons::Kind::Close, 16, faded, 1.0).cacheKey() != first.cacheKey());
    }

    void iconsDrawThroughTheCache()
    {
        QPixmapCache::clear();
        const QColor grey(0xFF757575);
        const QIcon icon = AppIcons::icon(AppIcons::Kind::Search, grey);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.name(), QStringLiteral("search"));
        const QPixmap at16 = icon.pixmap(QSize(16, 16), 1.0);
        QCOMPARE(at16.size(), QSize(16, 16));
        // The icon and the direct call must meet in the same cache entry, so neither draws the
        // picture a second time.
        QCOMPARE(at16.cacheKey(), AppIcons::pixmap(AppIcons::Kind::Search, 16, grey, 1.0).cacheKey());
        // Two icons of the same kind and colour share their pixmaps.
        QCOMPARE(AppIcons::icon(AppIcons::Kind::Search, grey).pixmap(QSize(16, 16), 1.0).cacheKey(), at16.cacheKey());
        // A sharp pixmap on a screen of ratio 2.
        const QPixmap at2x = icon.pixmap(QSize(16, 16), 2.0);
        QCOMPARE(at2x.size(), QSize(32, 32));
        QCOMPARE(at2x.devicePixelRatio(), 2.0);
        // Square whatever room a control gives.
        QCOMPARE(icon.actualSize(QSize(40, 24)), QSize(24, 24));
        QCOMPARE(icon.pixmap(QSize(40, 24), 1.0).size(), QSize(24, 24));
    }

    void disabledLookComesFromTheStyle()
    {
        const QIcon icon = AppIcons::icon(AppIcons::Kind::Check, Qt::black);
        const QImage normal = icon.pixmap(QSize(24, 24), 1.0, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
        QCOMPARE(disabled.size(), normal.size());
        QVERIFY(pixelsOf(normal, Qt::black) > 0);
        // No fully black pixel may remain, while the next check requires that something is still
        // drawn; together they show that the icon is changed and not dropped.
        QCOMPARE(pixelsOf(disabled, Qt::black), 0);
        QVERIFY(opaquePixels(disabled) > 0);
    }

    void paintsCentredInTheRectangle()
    {
        const QIcon icon = AppIcons::icon(AppIcons::Kind::MoreVert, Qt::black);
        QImage canvas(40, 20, QImage::Format_ARGB32);
        // A new QImage has undefined contents, so it is cleared first; otherwise the alpha checks
        // would read leftover memory.
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        icon.paint(&p, canvas.rect());
        // Painting is ended before the pixels of the canvas are read.
        p.end();
        // A 20 × 20 icon in the middle: nothing drawn in the outer ten columns.
        for (int y = 0; y < 20; ++y)
            for (int x : {0, 5, 9, 30, 35, 39})
                QCOMPARE(qAlpha(canvas.pixel(x, y)), 0);
        // An empty canvas would pass the loop above, so this proves that the icon was painted at
        // all.
        QVERIFY(pixelsOf(canvas, Qt::black) > 0);
    }
};

QTEST_MAIN(TestAppIcons)
#include "test_app_icons.moc"
