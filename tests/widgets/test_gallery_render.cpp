/*
 * Builds the registered gallery sections, draws them off screen into images and checks that
 * something was painted. A message handler installed for the whole run collects Qt warnings, and
 * the section and whole-gallery tests clear that list first and fail if anything was added. The
 * print previews are checked more closely, comparing the drawn texts and grid rows with the bill
 * model behind the page.
 */
#include "gallery/gallery_registry.h"
#include "printing/views/bill_grid_data_source.h"
#include "printing/views/bill_grid_section.h"
#include "printing/views/bill_top_section.h"
#include "printing/views/common_structure_print.h"
#include "root/app_states.h"
#include "support/print_model_fixtures.h"
#include "widgets/text/text_widget.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QImage>
#include <QtTest>

namespace {
QStringList capturedWarnings;
QtMessageHandler previousHandler = nullptr;

// Collects everything above debug and info level, then passes each message on to the handler that
// was active before, so it still reaches the usual output.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        capturedWarnings << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

// True when the image holds more than one colour, i.e. something was drawn.
bool hasContent(const QImage &image)
{
    if (image.isNull())
        return false;
    // Every second pixel in both directions is compared with the top-left one, which keeps the
    // scan short: a 1280 by 800 image needs at most 640 * 400 = 256,000 comparisons.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}
} // namespace

class TestGalleryRender : public QObject {
    Q_OBJECT
    AppStates m_states; // the shared state objects the sections read

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts and scaling are set up once, before any section is built.
        Styles::installFonts();
        Responsive::init(1280);
        previousHandler = qInstallMessageHandler(collectWarnings);
    }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // An empty registry would leave sectionRenders without rows to run, so that case is checked
    // separately.
    void hasSections() { QVERIFY(!GalleryRegistry::sections().isEmpty()); }

    void sectionRenders_data()
    {
        QTest::addColumn<QString>("title");
        // The title is both the row name and the key for finding the section again. Titles must be
        // unique, since a repeated one would lead both rows to the first match.
        for (const GallerySection &section : GalleryRegistry::sections())
            QTest::newRow(qPrintable(section.title)) << section.title;
    }
    void sectionRenders()
    {
        QFETCH(QString, title);
        const auto sections = GalleryRegistry::sections();
        const auto it = std::find_if(sections.begin(), sections.end(), [&](const auto &s) { return s.title == title; });
        QVERIFY(it != sections.end());
        // The list is shared by the tests, so it is emptied before building; warnings raised in
        // the constructor then count too.
        capturedWarnings.clear();
        std::unique_ptr<QWidget> widget(it->build());
        QVERIFY(widget);
        // Each side takes the larger value: a hint of 300 by 900 becomes 640 by 900.
        widget->resize(widget->sizeHint().expandedTo(QSize(640, 400)));
        const QImage image = widget->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 0 && image.height() > 0);
        QVERIFY2(hasContent(image), "the section drew nothing");
        // For a look at the sections: BRIVANA_GALLERY_DUMP=<folder> saves each one as a PNG.
        const QString dump = qEnvironmentVariable("BRIVANA_GALLERY_DUMP");
        if (!dump.isEmpty())
            image.save(dump + QLatin1Char('/') + title + QStringLiteral(".png"));
        // Let deferred work (focus requests, spinners) run before judging.
        QTest::qWait(50);
        // The widget is destroyed before the verdict so that warnings raised during teardown are
        // included. Objects released with deleteLater would otherwise wait for the event loop, so
        // their deletion is forced on the next line.
        widget.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(QLatin1Char('\n'))));
    }

    // A preview of a fixture bill of each printed kind, drawn from the on-screen sections.
    void printPreviewOfEachKind_data()
    {
        QTest::addColumn<int>("kind");
        using print_fixtures::Kind;
        // The enum travels as an int, so the test table needs no meta-type for it.
        for (Kind kind : {Kind::Sale, Kind::AuxSale, Kind::SaleReturn, Kind::AuxReturn, Kind::PurchaseReturn})
            QTest::newRow(qPrintable(print_fixtures::kindName(kind))) << int(kind);
    }
    void printPreviewOfEachKind()
    {
        QFETCH(int, kind);
        const auto k = print_fixtures::Kind(kind);
        const QString title = QStringLiteral("Print preview: ") + print_fixtures::kindName(k);
        const auto sections = GalleryRegistry::sections();
        const auto it = std::find_if(sections.begin(), sections.end(), [&](const auto &s) { return s.title == title; });
        QVERIFY2(it != sections.end(), qPrintable(title));
        std::unique_ptr<QWidget> widget(it->build());
        // This pointer only borrows the page; the unique_ptr owns it, so it must not be used after
        // the reset below.
        auto *page = qobject_cast<CommonStructurePrint *>(widget.get());
        QVERIFY(page);
        QCOMPARE(page->billType(), print_fixtures::billTypeOf(k));
        QCOMPARE(page->size(), QSize(1600, 900));
        // The demo store and the bill's own texts were drawn, not left blank.
        QStringList drawn;
        for (const TextWidget *box : page->findChildren<TextWidget *>())
            drawn << box->text();
        // contains on a string list compares whole entries, so one text box must hold exactly this
        // text.
        QVERIFY(drawn.contains(QStringLiteral("Brivana Demo Pharmacy")));
        QVERIFY(drawn.contains(page->printModel()->getBillName()));
        // The two aux kinds pass even when no box shows the invoice id.
        QVERIFY(drawn.contains(page->printModel()->getInvoiceId()) || k == print_fixtures::Kind::AuxSale
                || k == print_fixtures::Kind::AuxReturn);
        // The grid must have one row for each item of the bill.
        QCOMPARE(page->gridSection()->dataSource()->rowCount(), int(page->printModel()->getBillGridItems().size()));
        const QImage image = widget->grab().toImage();
        QVERIFY(hasContent(image));
        // The bill sheet is white under the top section.
        const QPoint inSheet = page->topSection()->mapTo(page, QPoint(page->topSection()->width() - 3, 3));
        // The sampled point lies 3 pixels in from the right edge of the top section and 3 down,
        // mapped to page coordinates; for a section 800 wide that is x = 797 within it.
        QCOMPARE(image.pixelColor(inSheet), QColor(Qt::white));
        widget.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void wholeGalleryRenders()
    {
        capturedWarnings.clear();
        std::unique_ptr<QWidget> gallery(buildWidgetGallery());
        gallery->resize(1280, 800);
        QVERIFY(hasContent(gallery->grab().toImage()));
        // As in sectionRenders, the gallery is destroyed first so that warnings from its teardown
        // are judged as well.
        gallery.reset();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestGalleryRender)
#include "test_gallery_render.moc"
