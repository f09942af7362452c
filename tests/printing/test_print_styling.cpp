/*
 * Checks how printed bills are styled: the text styles kept per store, the content switches, the
 * cell dimensions and the store logo. Accessors are paired with their table keys, so one loop can
 * compare each result with the style table it should come from, either the default or the sample
 * one. Further data-driven tests pin literal values, so a changed table entry shows up as well.
 * The logo tests put Base64 text into the static SessionContext::storeLogoImage, read it back
 * through the printed and the on-screen route, and rely on cleanup() to reset it between runs.
 */
#include "core/session/session_context.h"
#include "printing/styling/default_style_config.h"
#include "printing/styling/image_logo_handler.h"
#include "printing/styling/print_content_customization.h"
#include "printing/styling/print_store_level_customizations.h"
#include "printing/styling/print_styling.h"
#include "printing/styling/sample_style_config.h"
#include "support/png_base64.h"

#include <QCoroTask>
#include <QPainter>
#include <QtTest>
#include <functional>

// Qt Test keeps data columns as metatypes, so both optional types must be declared, at global
// scope, before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

using Accessor = std::function<PrintTextStyle(const QString &)>;

// Every accessor with the key it reads; bold-flag accessors unset.
QList<QPair<QString, Accessor>> accessors()
{
    using P = PrintStyling;
    // The string must match the table key exactly, because it is used both to look up the expected
    // style and to ask whether a store has its own entry.
    return {
        {QStringLiteral("storeNameStyling"), &P::storeNameStyling},
        {QStringLiteral("storeAddressStyling"), &P::storeAddressStyling},
        {QStringLiteral("billTopSectionHeaderStyling"), &P::billTopSectionHeaderStyling},
        {QStringLiteral("billTypeTextStyling"), &P::billTypeTextStyling},
        {QStringLiteral("billGridSectionRowHeaderStyling"), &P::billGridSectionRowHeaderStyling},
        {QStringLiteral("premiumSavingsMessageStyling"), &P::premiumSavingsMessageStyling},
        {QStringLiteral("gstDetailsStyling"), &P::gstDetailsStyling},
        {QStringLiteral("termAndConditionStyling"), &P::termAndConditionStyling},
        {QStringLiteral("bottomSignatureHeaderStyling"), &P::bottomSignatureHeaderStyling},
    };
}

using BoldAccessor = PrintTextStyle (*)(const QString &, bool);

// These accessors take a bold flag as well, so they cannot share the Accessor signature and are
// checked in a loop of their own.
QList<QPair<QString, BoldAccessor>> boldAccessors()
{
    using P = PrintStyling;
    return {
        {QStringLiteral("billTopSectionContentStyling"), &P::billTopSectionContentStyling},
        {QStringLiteral("billGridSectionRowStyling"), &P::billGridSectionRowStyling},
        {QStringLiteral("paymentSectionHeaderStyling"), &P::paymentSectionHeaderStyling},
        {QStringLiteral("paymentSectionContentStyling"), &P::paymentSectionContentStyling},
    };
}

// Works only for keys that hold a text style. The tables also hold plain colours and weights, and
// for those std::get would throw std::bad_variant_access.
PrintTextStyle tableStyle(const StyleConfig &config, const QString &key)
{
    return std::get<PrintTextStyle>(config.value(key));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. The rows are read back by column name and type, so addColumn and QFETCH must
// agree.
class TestPrintStyling : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and after each data row. The logo is static, so without this a
    // stored image would still be there for the next row.
    void cleanup() { SessionContext::storeLogoImage.clear(); }

    // The first four rows differ in why the store has no style of its own: no entry, no ID, an
    // empty entry, or an entry for content only. All four must end at the default table, while
    // "sample" has its own.
    void everyAccessorFallsBackToDefault_data()
    {
        QTest::addColumn<QString>("storeID");
        QTest::addColumn<QString>("table");
        QTest::newRow("store without entry") << QStringLiteral("BRVS999999") << QStringLiteral("default");
        QTest::newRow("empty store ID") << QString() << QStringLiteral("default");
        QTest::newRow("store with empty entry") << QStringLiteral("BRVS100001") << QStringLiteral("default");
        QTest::newRow("store with content entry only") << QStringLiteral("BRVS100002") << QStringLiteral("default");
        QTest::newRow("sample store") << QStringLiteral("sample") << QStringLiteral("sample");
    }
    void everyAccessorFallsBackToDefault()
    {
        QFETCH(QString, storeID);
        QFETCH(QString, table);
        // Only the sample row is compared with the sample table; the other rows must match the
        // default table.
        const StyleConfig &config = table == QLatin1String("sample") ? sampleStyleConfig() : defaultStyleConfig();
        for (const auto &[key, accessor] : accessors()) {
            // Asserting that the store has no entry for the key shows that a default result came
            // from the fallback, not from an own entry that happens to hold equal values.
            QCOMPARE(PrintStoreLevelCustomizations::exists(storeID, key), table == QLatin1String("sample"));
            QVERIFY2(accessor(storeID) == tableStyle(config, key), qPrintable(key));
        }
        for (const auto &[key, accessor] : boldAccessors()) {
            // The flag replaces just the weight, so the table style is copied and its weight
            // overwritten. For sample grid rows, which the table sets to 700, the expected weight
            // with false is therefore 400, while colour, size and italic must still match the
            // table.
            PrintTextStyle expected = tableStyle(config, key);
            expected.weight = 400;
            QVERIFY2(accessor(storeID, false) == expected, qPrintable(key));
            expected.weight = 700;
            QVERIFY2(accessor(storeID, true) == expected, qPrintable(key));
        }
    }

    // Literal expectations are needed here because the fallback test compares accessors with the
    // tables themselves and would still pass if a table value changed.
    void tableValues_data()
    {
        QTest::addColumn<QString>("storeID");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("color");
        QTest::addColumn<std::optional<double>>("size");
        QTest::addColumn<std::optional<int>>("weight");
        QTest::addColumn<bool>("italic");
        // Typed empty optionals, because the streamed type has to match the column type; a bare
        // std::nullopt would not. An empty value means that the style inherits this property from
        // the surrounding text.
        const std::optional<double> noSize;
        const std::optional<int> noWeight;
        QTest::newRow("default store name") << QString() << "storeNameStyling" << "#000000"
                                            << std::optional<double>(20) << std::optional<int>(700) << false;
        QTest::newRow("default address inherits weight")
            << QStringLiteral("BRVS100001") << "storeAddressStyling" << "#000000" << std::optional<double>(15) << noWeight
            << false;
        QTest::newRow("default terms inherit size")
            << QString() << "termAndConditionStyling" << "#000000" << noSize << std::optional<int>(400) << false;
        QTest::newRow("sample store name green 18 bold") << QStringLiteral("sample") << "storeNameStyling" << "#4caf50"
                                                         << std::optional<double>(18) << std::optional<int>(700) << false;
        QTest::newRow("sample address inherits both")
            << QStringLiteral("sample") << "storeAddressStyling" << "#f44336" << noSize << noWeight << false;
        QTest::newRow("sample signature") << QStringLiteral("sample") << "bottomSignatureHeaderStyling" << "#9c27b0"
                                          << std::optional<double>(16) << std::optional<int>(700) << false;
        QTest::newRow("sample message") << QStringLiteral("sample") << "premiumSavingsMessageStyling" << "#2ad7ee"
                                        << std::optional<double>(20) << std::optional<int>(700) << false;
    }
    void tableValues()
    {
        QFETCH(QString, storeID);
        QFETCH(QString, key);
        QFETCH(QString, color);
        QFETCH(std::optional<double>, size);
        QFETCH(std::optional<int>, weight);
        QFETCH(bool, italic);
        // Stays default-constructed if no key matches. Row keys must therefore come from
        // accessors(); a key from boldAccessors() would not be found here.
        PrintTextStyle style;
        for (const auto &[k, accessor] : accessors())
            if (k == key)
                style = accessor(storeID);
        // QColor::name() gives lower-case #rrggbb without alpha, so the expected strings must be
        // written that way.
        QCOMPARE(style.color.name(), color);
        QCOMPARE(style.size, size);
        QCOMPARE(style.weight, weight);
        QCOMPARE(style.italic, italic);
    }

    // The flag decides the weight in both directions: true lifts the default rows from 400 to 700,
    // and false lowers the sample rows from 700 to 400.
    void boldFlagOverridesTableWeight()
    {
        // Default grid rows are 400, sample grid rows 700 and italic.
        QCOMPARE(PrintStyling::billGridSectionRowStyling(QString(), true).weight, 700);
        QCOMPARE(PrintStyling::billGridSectionRowStyling(QStringLiteral("sample"), false).weight, 400);
        // Switching bold off must not lose the rest of the sample style, so colour, size and slant
        // are checked on the same result.
        const PrintTextStyle sample = PrintStyling::billGridSectionRowStyling(QStringLiteral("sample"), false);
        QCOMPARE(sample.color.name(), QStringLiteral("#ff9800"));
        QCOMPARE(sample.size, std::optional<double>(14));
        QVERIFY(sample.italic);
        QVERIFY(PrintStyling::billTopSectionContentStyling(QStringLiteral("sample"), false).italic);
    }

    void nonStyleKeysAreColourAndWeight()
    {
        // These entries sit in the same table as the text styles but hold other variant types.
        // std::get throws if an entry has a different type than the one named.
        QCOMPARE(std::get<QColor>(defaultStyleConfig().value(QStringLiteral("textColor"))).name(), QStringLiteral("#7f7f7f"));
        QCOMPARE(std::get<StyleWeight>(defaultStyleConfig().value(QStringLiteral("textFontWeight"))).value, 400);
        QCOMPARE(std::get<QColor>(sampleStyleConfig().value(QStringLiteral("textColor"))).name(), QStringLiteral("#000000"));
        QCOMPARE(std::get<StyleWeight>(sampleStyleConfig().value(QStringLiteral("textFontWeight"))).value, 700);
        QCOMPARE(defaultStyleConfigPalette().value(QStringLiteral("red")).name(), QStringLiteral("#ff0000"));
        // Colours are opaque, also those written as bare #RRGGBB.
        QCOMPARE(std::get<QColor>(defaultStyleConfig().value(QStringLiteral("textColor"))).alpha(), 255);
        QCOMPARE(PrintStyling::storeNameStyling(QString()).color.alpha(), 255);
    }

    void styleAsFont()
    {
        // Stands in for the text around the styled part. Its 11 pixels are unlike the sample store
        // name's 18, so the result shows which of the two sizes won.
        QFont surrounding;
        surrounding.setPixelSize(11);
        surrounding.setWeight(QFont::Bold);
        const QFont name = PrintStyling::storeNameStyling(QStringLiteral("sample")).font(surrounding);
        QCOMPARE(name.pixelSize(), 18);
        QCOMPARE(name.weight(), QFont::Bold);
        // Inherited size and weight keep the surrounding text's.
        const QFont address = PrintStyling::storeAddressStyling(QStringLiteral("sample")).font(surrounding);
        QCOMPARE(address.pixelSize(), 11);
        QCOMPARE(address.weight(), QFont::Bold);
        QVERIFY(PrintStyling::billTopSectionContentStyling(QStringLiteral("sample"), true).font(surrounding).italic());

        // The arguments are used just where the style inherits. The default terms have no size but
        // a weight of 400, so 13 is taken and 700 is ignored.
        const TextStyle shared = PrintStyling::termAndConditionStyling(QString()).textStyle(13, 700);
        QCOMPARE(shared.size, 13.0);
        QCOMPARE(shared.weight, 400);
        QCOMPARE(shared.color, QColor(Qt::black));
        QVERIFY(!shared.font().italic());
        // The on-screen bill draws the sample store's slanted rows slanted too.
        const TextStyle slanted = PrintStyling::billTopSectionContentStyling(QStringLiteral("sample"), true).textStyle();
        QVERIFY(slanted.font().italic());
        QVERIFY(slanted.css().contains(QStringLiteral("font-style: italic")));
    }

    // Whether a store has a content override and what the switch yields are separate columns,
    // since an override may exist and still hold false.
    void contentSwitch_data()
    {
        QTest::addColumn<QString>("storeID");
        QTest::addColumn<bool>("override");
        QTest::addColumn<bool>("premiumMessage");
        QTest::newRow("store with override") << QStringLiteral("BRVS100002") << true << true;
        QTest::newRow("store without entry") << QStringLiteral("BRVS100003") << false << false;
        // The counterpart of BRVS100002 in the fallback test: an entry for styles does not count
        // as a content override, just as a content entry there does not count as a style.
        QTest::newRow("style-only store") << QStringLiteral("BRVS100001") << false << false;
        QTest::newRow("sample store") << QStringLiteral("sample") << false << false;
        QTest::newRow("empty store ID") << QString() << false << false;
        // "Default" is itself a key with an entry, so an override exists, yet its message switch
        // is off.
        QTest::newRow("Default itself") << QStringLiteral("Default") << true << false;
    }
    void contentSwitch()
    {
        QFETCH(QString, storeID);
        QFETCH(bool, override);
        QFETCH(bool, premiumMessage);
        QCOMPARE(PrintStoreLevelCustomizations::existsContentOverride(storeID), override);
        QCOMPARE(PrintContentCustomization::_bool(storeID), premiumMessage);
    }

    void dimensions_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("titleWidth");
        QTest::addColumn<double>("titleHeight");
        QTest::addColumn<double>("bodyWidth");
        QTest::addColumn<double>("bodyHeight");
        // Each measure falls back on its own. This cell supplies its body size of 0.08 by 0.08,
        // while the title takes the fallback of 0.065 by 0.03.
        QTest::newRow("logo cell lacks title keys") << 1 << 0 << 0.065 << 0.03 << 0.08 << 0.08;
        QTest::newRow("store row column 1") << 1 << 1 << 0.08 << 0.03 << 0.21 << 0.03;
        QTest::newRow("store row column 2") << 1 << 2 << 0.05 << 0.03 << 0.12 << 0.03;
        QTest::newRow("store row column 3") << 1 << 3 << 0.05 << 0.03 << 0.17 << 0.03;
        QTest::newRow("party row column 1") << 2 << 1 << 0.1 << 0.03 << 0.2 << 0.03;
        QTest::newRow("party row column 3") << 2 << 3 << 0.1 << 0.03 << 0.2 << 0.03;
        // Row 2 exists but has no column 0, so it gives the same four fallback values as a row
        // that is missing altogether.
        QTest::newRow("party row lacks column 0") << 2 << 0 << 0.065 << 0.03 << 0.08 << 0.025;
        QTest::newRow("missing row") << 3 << 3 << 0.065 << 0.03 << 0.08 << 0.025;
        // Negative indexes must act like any unknown cell and give the fallbacks, not fail.
        QTest::newRow("negative cell") << -1 << -1 << 0.065 << 0.03 << 0.08 << 0.025;
    }
    void dimensions()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(double, titleWidth);
        QFETCH(double, titleHeight);
        QFETCH(double, bodyWidth);
        QFETCH(double, bodyHeight);
        // QCOMPARE compares doubles with a relative tolerance, so these fractions need not be
        // bit-identical.
        QCOMPARE(PrintStyling::titleWidth(row, column), titleWidth);
        QCOMPARE(PrintStyling::titleHeight(row, column), titleHeight);
        QCOMPARE(PrintStyling::bodyWidth(row, column), bodyWidth);
        QCOMPARE(PrintStyling::bodyHeight(row, column), bodyHeight);
    }

    // Availability and decoding are separate answers: non-empty text counts as an available logo
    // even when no image can be made of it.
    void logo_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("valid PNG") << pngBase64(QSize(40, 20), Qt::red) << true << true;
        QString wrapped = pngBase64(QSize(40, 20), Qt::red);
        // Base64 is often wrapped over lines, so a line break inside the text must not stop the
        // image from decoding.
        wrapped.insert(10, QLatin1Char('\n'));
        QTest::newRow("valid PNG over lines") << wrapped << true << true;
        QTest::newRow("no logo") << QString() << false << false;
        QTest::newRow("not Base64") << QStringLiteral("%%% not a logo ***") << true << false;
        QTest::newRow("Base64 of text") << QString::fromLatin1(QByteArray("hello logo").toBase64()) << true << false;
        QString truncated = pngBase64(QSize(40, 20), Qt::red);
        // The first half still begins like a PNG, so this row covers data that is recognised as an
        // image but breaks off before its end.
        truncated.chop(truncated.size() / 2);
        QTest::newRow("truncated PNG") << truncated << true << false;
        QTest::newRow("non-Latin text") << QStringLiteral("लोगो") << true << false;
    }
    void logo()
    {
        QFETCH(QString, stored);
        QFETCH(bool, available);
        QFETCH(bool, decodes);
        // Must be set before the handler is called, as the handler takes no argument and reads the
        // logo from the session.
        SessionContext::storeLogoImage = stored;
        QCOMPARE(ImageLogoHandler::isImageLogoAvailable(), available);

        const std::optional<LogoImage> pdf = ImageLogoHandler::getImageLogoPDF();
        QCOMPARE(pdf.has_value(), decodes);
        // The on-screen getter is a coroutine; waitFor runs an event loop until it finishes, so
        // the test can go on with a plain value.
        const std::optional<LogoImage> screen = QCoro::waitFor(ImageLogoHandler::getImageLogo());
        QCOMPARE(screen.has_value(), decodes);
        // Both optionals are empty in this case, and dereferencing them below would be undefined.
        if (!decodes)
            return;
        QCOMPARE(pdf->image().size(), QSize(40, 20));
        QCOMPARE(pdf->image().pixelColor(5, 5), QColor(Qt::red));
        QCOMPARE(pdf->fit(), LogoImage::Fit::Contain);
        QCOMPARE(screen->fit(), LogoImage::Fit::Cover);
    }

    void logoPlacement()
    {
        // Twice as wide as high, so fitting and filling a square box give different results. It
        // must decode, because both optionals are dereferenced here without a check.
        SessionContext::storeLogoImage = pngBase64(QSize(40, 20), Qt::red);
        const QRectF box(10, 10, 100, 100);

        // Printed: whole image, fitted and centred.
        const LogoImage pdf = *ImageLogoHandler::getImageLogoPDF();
        // The smaller of 100/40 and 100/20 is 2.5, which gives 100 by 50. The 50 left over in
        // height is split evenly, so the top is 10 + 25 = 35.
        QCOMPARE(pdf.targetRect(box), QRectF(10, 35, 100, 50));
        QCOMPARE(pdf.sourceRect(box), QRectF(0, 0, 40, 20));

        // On screen: fills the box, the sides cropped evenly.
        const LogoImage screen = *QCoro::waitFor(ImageLogoHandler::getImageLogo());
        QCOMPARE(screen.targetRect(box), box);
        // The larger scale, 5, fills the box, which then shows 100/5 = 20 source pixels of the 40
        // in width. Ten are cut from each side, hence x = 10.
        QCOMPARE(screen.sourceRect(box), QRectF(10, 0, 20, 20));

        // Painting the printed logo leaves the box's margins untouched.
        QImage page(120, 120, QImage::Format_ARGB32);
        page.fill(Qt::white);
        {
            // The block ends the painter before the page's pixels are read.
            QPainter painter(&page);
            pdf.paint(painter, box);
        }
        QCOMPARE(page.pixelColor(60, 60), QColor(Qt::red));
        // This point lies inside the box but above the logo, which covers y from 35 to 85.
        QCOMPARE(page.pixelColor(60, 20), QColor(Qt::white));
        QImage covered(120, 120, QImage::Format_ARGB32);
        covered.fill(Qt::white);
        {
            QPainter painter(&covered);
            screen.paint(painter, box);
        }
        // The same point that stayed white for the printed logo is red here, because the image now
        // reaches the top of the box.
        QCOMPARE(covered.pixelColor(60, 20), QColor(Qt::red));
        // The box starts at 10, so this point shows that the enlarged image is not drawn outside
        // it.
        QCOMPARE(covered.pixelColor(5, 5), QColor(Qt::white));
    }
};

// Creates the application object that the font and event loop tests run under. The .moc include is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPrintStyling)
#include "test_print_styling.moc"
