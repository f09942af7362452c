#include "gallery/gallery_registry.h"
#include "root/app_states.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QImage>
#include <QtTest>

namespace {
QStringList capturedWarnings;
QtMessageHandler previousHandler = nullptr;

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
        Styles::installFonts();
        Responsive::init(1280);
        previousHandler = qInstallMessageHandler(collectWarnings);
    }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void hasSections() { QVERIFY(!GalleryRegistry::sections().isEmpty()); }

    void sectionRenders_data()
    {
        QTest::addColumn<QString>("title");
        for (const GallerySection &section : GalleryRegistry::sections())
            QTest::newRow(qPrintable(section.title)) << section.title;
    }
    void sectionRenders()
    {
        QFETCH(QString, title);
        const auto sections = GalleryRegistry::sections();
        const auto it = std::find_if(sections.begin(), sections.end(), [&](const auto &s) { return s.title == title; });
        QVERIFY(it != sections.end());
        capturedWarnings.clear();
        std::unique_ptr<QWidget> widget(it->build());
        QVERIFY(widget);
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
        widget.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(QLatin1Char('\n'))));
    }

    void wholeGalleryRenders()
    {
        capturedWarnings.clear();
        std::unique_ptr<QWidget> gallery(buildWidgetGallery());
        gallery->resize(1280, 800);
        QVERIFY(hasContent(gallery->grab().toImage()));
        gallery.reset();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestGalleryRender)
#include "test_gallery_render.moc"
