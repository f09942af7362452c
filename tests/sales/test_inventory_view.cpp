/*
 * Builds the stock view from hand-made models and checks what it shows and how it answers clicks.
 * Views come from make(), which passes a window of 1280 x 800, so expected pixel sizes can be
 * worked out from fractions of those two numbers. The tests read child widgets through accessors
 * and compare texts, sizes or grabbed pixels, while the margin rule is also called directly as a
 * static function. Pictures go through a cache that outlives the views, so init() empties it
 * before each data row and decode counts start from 0.
 */
#include "sales/view/inventory_view.h"
#include "support/png_base64.h"
#include "widgets/images/sku_image_cache.h"
#include "widgets/images/sku_picture_box.h"
#include "widgets/responsive.h"
#include "widgets/text/elided_label.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImageReader>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <optional>

// Declared before the test's columns name it, so every build sees one definition.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Sizes are fractions of these two, cut to whole pixels by int(): 1280 * 0.3 = 384 is the width of
// the view, 1280 * 0.07 = 89.6 becomes a column of 89.
constexpr double kHeight = 800;
constexpr double kWidth = 1280;

SideViewPoductModel header(const QString &image = QString(), const QString &rack = QStringLiteral("R2"),
                           const QString &box = QStringLiteral("B33"), bool sellLoose = false,
                           std::function<void(bool)> onSellLoose = {})
{
    return SideViewPoductModel{image, QStringLiteral("Parsanvo 500 10 Tablets"), QStringLiteral("Sarvik Drugs"), rack,
                               box,   sellLoose,                                 std::move(onSellLoose)};
}

SideViewInventoryModel line(const QString &batch, double mrp = 100, double cost = 75, qint64 packs = 5, qint64 loose = 3,
                            bool aux = false)
{
    return SideViewInventoryModel{batch, QStringLiteral("May-27"), mrp, cost, packs, loose, aux};
}

QList<SideViewInventoryModel> lines(int n)
{
    QList<SideViewInventoryModel> out;
    for (int i = 0; i < n; ++i)
        out.append(line(QStringLiteral("B%1").arg(i)));
    return out;
}

// Needs an item in each cell of the row: item() returns null for a cell that was not set, and the
// result is used unchecked.
QStringList rowTexts(QTableWidget *table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << table->item(row, c)->text();
    return texts;
}

QString base64Of(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QString::fromLatin1(bytes.toBase64());
}

// The middle is taken from the size of the shot, not of the widget, because on a scaled display
// the shot has more pixels than the widget has units.
QRgb centrePixel(QWidget *widget)
{
    const QImage shot = widget->grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2);
}

} // namespace

// The stock panel of one SKU: header, batch lines with their margins, the
// link to the end of a long table, and the SKU picture with its cache.
class TestInventoryView : public QObject {
    Q_OBJECT

    std::unique_ptr<InventoryView> make(SideViewPoductModel head, QList<SideViewInventoryModel> batches,
                                        std::function<void()> onClose = {},
                                        std::optional<QString> excluded = QStringLiteral("Dummy001"))
    {
        // The caller's unique_ptr owns the view. Locals that a callback captures by reference are
        // declared before it, so they are still there when the view is destroyed.
        return std::make_unique<InventoryView>(kHeight, kWidth, std::move(head), std::move(batches), std::move(onClose),
                                               std::move(excluded));
    }

private Q_SLOTS:
    void initTestCase() { Responsive::init(kWidth); }
    // Without this a picture decoded by an earlier test would still be cached, and
    // aPictureIsDecodedOnce() would not find its count at 0.
    void init() { SkuImageCache::clear(); }

    void rackAndBox_data()
    {
        QTest::addColumn<QString>("rack");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text"); // empty: neither text nor separator
        QTest::newRow("both") << "R2" << "B33" << "Rack No: R2, Box No: B33";
        QTest::newRow("rack only") << "R2" << "" << "Rack No: R2, Box No: ";
        QTest::newRow("box only") << "" << "B33" << "Rack No: , Box No: B33";
        QTest::newRow("neither") << "" << "" << "";
    }
    void rackAndBox()
    {
        QFETCH(QString, rack);
        QFETCH(QString, box);
        QFETCH(QString, text);
        auto view = make(header(QString(), rack, box), lines(1));
        view->show();
        if (text.isEmpty()) {
            // The accessors must return null here, so a label that exists but is hidden fails as
            // well.
            QVERIFY(!view->rackBoxLabel());
            QVERIFY(!view->rackBoxSeparator());
        } else {
            QVERIFY(view->rackBoxLabel());
            QCOMPARE(view->rackBoxLabel()->text(), text);
            QVERIFY(view->rackBoxSeparator() && view->rackBoxSeparator()->isVisible());
        }
        // The sell-loose choice is there either way.
        QVERIFY(view->sellLooseBox()->isVisible());
        QCOMPARE(view->sellLooseBox()->text(), QStringLiteral("Sell Loose"));
    }

    void nameAndMarketer()
    {
        auto view = make(header(), lines(1));
        QCOMPARE(view->nameLabel()->fullText(), QStringLiteral("Parsanvo 500 10 Tablets"));
        // 1280 * 0.15 = 192 pixels. The view is not shown in this test, so its widths have to be
        // set while it is built.
        QCOMPARE(view->nameLabel()->width(), int(kWidth * 0.15));
        QCOMPARE(view->marketerLabel()->fullText(), QStringLiteral("Sarvik Drugs"));
        QCOMPARE(view->width(), int(kWidth * 0.3));
    }

    void sellLoose_data()
    {
        QTest::addColumn<bool>("initially");
        QTest::newRow("sold loose") << true;
        QTest::newRow("not sold loose") << false;
    }
    void sellLoose()
    {
        QFETCH(bool, initially);
        QList<bool> handed;
        auto view = make(header(QString(), "R2", "B33", initially, [&handed](bool value) { handed.append(value); }),
                         lines(1));
        view->show();
        QCOMPARE(view->sellLooseBox()->isChecked(), initially);
        // Setting the initial state must not report a change: building the view with true leaves
        // the list empty.
        QVERIFY(handed.isEmpty());
        // The click goes 4 pixels in from the left edge, onto the indicator. The middle, where
        // mouseClick() aims by default, can miss when a check box is stretched wider than its
        // text.
        QTest::mouseClick(view->sellLooseBox(), Qt::LeftButton, {}, QPoint(4, view->sellLooseBox()->height() / 2));
        QCOMPARE(handed, QList<bool>{!initially});
    }

    void theCloseIconRunsTheCloseAction()
    {
        int closed = 0;
        auto view = make(header(), lines(1), [&closed] { ++closed; });
        view->show();
        QTest::mouseClick(view->closeButton(), Qt::LeftButton);
        QCOMPARE(closed, 1);
    }

    void batchTable()
    {
        // Four batches: a plain one, the excluded one, one with auxiliary stock and one without
        // MRP. For AX9 the margin is 15.26 / 45.26 = 33.7%, and its MRP is rounded to 45.3.
        auto view = make(header(), {line("B1", 100, 75, 5, 3, false), line("Dummy001", 120, 0, 1000000, 10000000, false),
                                    line("AX9", 45.26, 30, 0, 7, true), line("FREE", 0, 0, 1, 0)});
        QTableWidget *table = view->batchTable();
        // The headings are row 0 of the table itself, so four batches make five rows and the last
        // batch is in the row numbered like the batch count.
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(rowTexts(table, 0), (QStringList{"Batch | Exp", "MRP", "Qty", "Margin", "Aux"}));
        QVERIFY(table->item(0, 0)->font().bold());
        QVERIFY(!table->item(1, 0)->font().bold());
        QCOMPARE(rowTexts(table, 1), (QStringList{"B1 | May-27", "100.0", "5|3", "25.0%", "No"}));
        // The placeholder batch of a negative-inventory sale has no margin.
        QCOMPARE(rowTexts(table, 2), (QStringList{"Dummy001 | May-27", "120.0", "1000000|10000000", "-", "No"}));
        QCOMPARE(rowTexts(table, 3), (QStringList{"AX9 | May-27", "45.3", "0|7", "33.7%", "Yes"}));
        // A batch without MRP has no margin to show either.
        QCOMPARE(rowTexts(table, 4), (QStringList{"FREE | May-27", "0.0", "1|0", "-", "No"}));
        const double widths[] = {0.07, 0.025, 0.035, 0.035, 0.025};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(table->columnWidth(c), int(kWidth * widths[c]));
    }

    void marginText_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<double>("mrp");
        QTest::addColumn<double>("cost");
        QTest::addColumn<std::optional<QString>>("excluded");
        QTest::addColumn<QString>("text");
        const std::optional<QString> dummy = QStringLiteral("Dummy001");
        // An optional without a value excludes nothing: Dummy001 with an MRP of 100 and a cost of
        // 75 then shows 25.0% like any other batch.
        const std::optional<QString> none;
        QTest::newRow("a margin") << "B1" << 100.0 << 75.0 << dummy << "25.0%";
        QTest::newRow("one decimal, rounded") << "B1" << 30.0 << 20.0 << dummy << "33.3%";
        // A loss keeps its sign and is taken from the MRP: (50 - 60) / 50 = -20.0%. Taken from the
        // cost it would be -16.7%.
        QTest::newRow("sold below cost") << "B1" << 50.0 << 60.0 << dummy << "-20.0%";
        QTest::newRow("the excluded batch") << "Dummy001" << 100.0 << 75.0 << dummy << "-";
        QTest::newRow("no excluded batch: the placeholder has its margin") << "Dummy001" << 100.0 << 75.0 << none
                                                                            << "25.0%";
        QTest::newRow("no excluded batch, a batch without number") << "" << 100.0 << 90.0 << none << "10.0%";
        // With an MRP of 0 the margin would be a division by 0, so a dash takes its place.
        QTest::newRow("no MRP") << "B1" << 0.0 << 10.0 << dummy << "-";
    }
    void marginText()
    {
        QFETCH(QString, batch);
        QFETCH(double, mrp);
        QFETCH(double, cost);
        QFETCH(std::optional<QString>, excluded);
        QFETCH(QString, text);
        QCOMPARE(InventoryView::marginText(line(batch, mrp, cost), excluded), text);
    }

    void theItemsLink_data()
    {
        QTest::addColumn<int>("batches");
        QTest::addColumn<bool>("link");
        QTest::newRow("none") << 0 << false;
        // 8 and 9 stand on either side of the limit: the link appears from the ninth batch on.
        QTest::newRow("eight") << 8 << false;
        QTest::newRow("nine") << 9 << true;
        QTest::newRow("forty") << 40 << true;
    }
    void theItemsLink()
    {
        QFETCH(int, batches);
        QFETCH(bool, link);
        auto view = make(header(), lines(batches));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCOMPARE(view->itemsLink() != nullptr, link);
        // The table is as high as its rows, within 40 pixels and 0.112 of the window.
        QVERIFY(view->batchTable()->height() >= 40);
        QVERIFY(view->batchTable()->height() <= qMax(40, int(kHeight * 0.112)));
        if (!link)
            return;
        QCOMPARE(view->itemsLinkLabel()->text(), QString::number(batches) + QStringLiteral(" items"));
        QScrollBar *bar = view->batchTable()->verticalScrollBar();
        // With a maximum of 0 the comparison after the click would hold without any scrolling, so
        // the range is checked first.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        QTest::mouseClick(view->itemsLinkLabel(), Qt::LeftButton);
        // It scrolls there over 300 ms, not at once.
        QVERIFY(bar->value() < bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 2000);
        // Row 0 holds the headings, so the last batch is in row batches, not batches - 1. Its
        // whole rectangle has to lie in the viewport, not just a part.
        const QRect last = view->batchTable()->visualItemRect(view->batchTable()->item(batches, 0));
        QVERIFY(view->batchTable()->viewport()->rect().contains(last));
    }

    void thePicture_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("a PNG") << pngBase64(QSize(40, 40), Qt::red) << false;
        QTest::newRow("a JPEG") << base64Of([] { QImage i(40, 40, QImage::Format_RGB32); i.fill(Qt::red); return i; }(), "JPG")
                                << false;
        QTest::newRow("a PNG wrapped over lines")
            << [] { QString t = pngBase64(QSize(40, 40), Qt::red); t.insert(20, "\n"); return t; }() << false;
        QTest::newRow("no picture") << "" << true;
        QTest::newRow("no Base64 text") << "not a picture!" << true;
        QTest::newRow("Base64 of no picture") << QString::fromLatin1(QByteArray("plain text, no image").toBase64()) << true;
        // 40 characters decode to 30 bytes, too few even for the signature and header chunk of a
        // PNG, which take 8 + 25 = 33.
        QTest::newRow("a cut picture") << pngBase64(QSize(40, 40), Qt::red).left(40) << true;
    }
    void thePicture()
    {
        QFETCH(QString, image);
        QFETCH(bool, placeholder);
        auto view = make(header(image), lines(1));
        view->show();
        SkuPictureBox *box = view->pictureBox();
        QCOMPARE(box->size(), QSize(int(kWidth * 0.06), int(kHeight * 0.18)));
        QCOMPARE(box->showsPlaceholder(), placeholder);
        // Bounds are used instead of an exact red because JPEG is lossy and may shift the channels
        // by a few steps.
        const QColor centre = QColor::fromRgb(centrePixel(box));
        if (placeholder)
            QVERIFY2(!(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60), qPrintable(centre.name()));
        else
            QVERIFY2(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60, qPrintable(centre.name()));
    }

    void thePlaceholderIsOurPackagedSvg()
    {
        QVERIFY(QFile::exists(SkuImageCache::notFoundResource()));
        QCOMPARE(SkuImageCache::notFoundResource(), QStringLiteral(":/assets/images/sku-not-found.svg"));
        QSvgRenderer renderer(SkuImageCache::notFoundResource());
        QVERIFY(renderer.isValid());
        const QImage drawn = SkuImageCache::notFoundPixmap(QSize(60, 60)).toImage();
        // Counts the pixels that are not fully transparent. More than 1800 of 3600 must be
        // painted, so a valid SVG that draws next to nothing fails too.
        int opaque = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                opaque += qAlpha(drawn.pixel(x, y)) > 0;
        QVERIFY(opaque > 60 * 60 / 2);
    }

    void aPictureIsDecodedOnce_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("a picture") << pngBase64(QSize(30, 30), Qt::blue);
        QTest::newRow("a text that is no picture") << "not a picture!";
    }
    void aPictureIsDecodedOnce()
    {
        QFETCH(QString, image);
        QCOMPARE(SkuImageCache::decodeCount(), 0);
        // Each view is a temporary and is gone before the next one is built, so it is the cache
        // that keeps the picture for the second and third, not a widget.
        for (int build = 0; build < 3; ++build)
            make(header(image), lines(2));
        // The text that is no picture counts once as well: a failed decoding is remembered like a
        // good one and not tried again.
        QCOMPARE(SkuImageCache::decodeCount(), 1);
        QVERIFY(SkuImageCache::contains(image));
        QCOMPARE(SkuImageCache::cacheKey(image), image + QStringLiteral("!0"));
        // Another text is another picture.
        make(header(pngBase64(QSize(30, 30), Qt::green)), lines(2));
        QCOMPARE(SkuImageCache::decodeCount(), 2);
    }

    void aPictureTooLargeForMemoryIsRefused()
    {
        // 3000 x 3000 pixels decode to 36 MB, above what a SKU picture may take.
        QImage large(3000, 3000, QImage::Format_RGB32);
        large.fill(Qt::red);
        const QString text = base64Of(large);
        large = QImage();
        const int limit = QImageReader::allocationLimit();
        auto view = make(header(text), lines(1));
        QVERIFY(view->pictureBox()->showsPlaceholder());
        // The process-wide limit is as it was.
        QCOMPARE(QImageReader::allocationLimit(), limit);
        // A picture within the limit is shown.
        auto small = make(header(pngBase64(QSize(1000, 1000), Qt::red)), lines(1));
        QVERIFY(!small->pictureBox()->showsPlaceholder());
        QCOMPARE(small->pictureBox()->image().size(), QSize(1000, 1000));
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestInventoryView)
#include "test_inventory_view.moc"
