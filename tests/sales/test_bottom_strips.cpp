// The strips under a bill grid: the validation messages and the bill's status tags.
#include "sales/model/sales_tab_model.h"
#include "sales/view/bottom_error_box.h"
#include "sales/view/bottom_tags_container.h"
#include "widgets/responsive.h"

#include <QImage>
#include <QLabel>
#include <QtTest>

using Tag = BottomTagsContainer::Tag;
// The expected tags travel through the test table as a column of this type, and QTest::addColumn
// needs a type known to Qt's metatype system. The macro has to stand at global scope, ahead of the
// class.
Q_DECLARE_METATYPE(QList<BottomTagsContainer::Tag>)

class TestBottomStrips : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The 1200 matches the width
    // passed to the widgets below.
    void init() { Responsive::init(1200); }

    void errorBoxListsEveryMessageInOrder()
    {
        // Not filtered, sorted or shortened: a repeat and a long message stay.
        const QStringList errors{QStringLiteral("Please select a customer."),
                                 QStringLiteral("Please upload prescription to complete bill."),
                                 QStringLiteral("Please select a customer."),
                                 QString(200, QLatin1Char('x'))};
        // The height comes before the width: 1200 × 0.18 = 216 and 800 × 0.09 = 72. Swapped
        // arguments would give 144 × 108.
        BottomErrorBox box(errors, 800, 1200);
        QCOMPARE(box.size(), QSize(216, 72)); // 0.18 of the width, 0.09 of the height
        QStringList expected;
        for (const QString &e : errors)
            expected << QStringLiteral("• ") + e;
        QCOMPARE(box.shownLines(), expected);
        // findChildren searches at every depth, so a heading or icon label added anywhere in the
        // box would break this count.
        const QList<QLabel *> labels = box.findChildren<QLabel *>();
        QCOMPARE(labels.size(), errors.size());
        for (QLabel *label : labels)
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xFFF44336));
    }

    void errorBoxWithoutMessagesIsEmpty()
    {
        // An empty list still builds a box, but one without even a blank label.
        BottomErrorBox box({}, 800, 1200);
        QVERIFY(box.shownLines().isEmpty());
        QVERIFY(box.findChildren<QLabel *>().isEmpty());
    }

    void tagsOfABill_data()
    {
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<double>("net");
        QTest::addColumn<bool>("prescription");
        QTest::addColumn<double>("saved");
        QTest::addColumn<QList<Tag>>("tags");
        // The last field is showIcon. Credit and partial name an icon but leave it off, so the
        // comparison below skips their icons.
        const Tag credit{QStringLiteral("Credit"), AppIcons::Kind::Check, QColor(0xFFD08344), false};
        const Tag partial{QStringLiteral("Partial paid"), AppIcons::Kind::Check, QColor(0xFFB4A076), false};
        const Tag paid{QStringLiteral("Paid"), AppIcons::Kind::ThumbUp, QColor(0xFF34A0A4), true};
        const Tag rx{QStringLiteral("Prescription Attached"), AppIcons::Kind::AttachFile, QColor(0xFFA67B5B), true};
        auto savedTag = [](const QString &text) { return Tag{text, AppIcons::Kind::Coins, QColor(0xFF769B64), true}; };

        QTest::newRow("nothing yet") << QStringList{} << 500.0 << false << 0.0 << QList<Tag>{};
        QTest::newRow("cash") << QStringList{"Cash"} << 500.0 << false << 0.0 << QList<Tag>{paid};
        // One status tag is expected even with three modes: Credit outranks Add Balance, which in
        // the next row outranks UPI.
        QTest::newRow("credit wins") << QStringList{"Add Balance", "Cash", "Credit"} << 500.0 << false << 0.0
                                     << QList<Tag>{credit};
        QTest::newRow("add balance") << QStringList{"Add Balance", "UPI"} << 500.0 << false << 0.0
                                     << QList<Tag>{partial};
        // A status needs a net amount above zero: the Cash that gives Paid at 500 gives nothing at
        // -200 or 0.
        QTest::newRow("a refund shows no status") << QStringList{"Cash"} << -200.0 << false << 0.0 << QList<Tag>{};
        QTest::newRow("zero bill") << QStringList{"Cash"} << 0.0 << false << 0.0 << QList<Tag>{};
        QTest::newRow("prescription alone") << QStringList{} << 0.0 << true << 0.0 << QList<Tag>{rx};
        // The order is checked too: status, prescription, saving.
        QTest::newRow("all three, one decimal") << QStringList{"UPI"} << 500.0 << true << 12.34
                                                << QList<Tag>{paid, rx, savedTag(QStringLiteral("Rs. 12.3 saved"))};
        // Without a payment mode there is no status, even with 500 to pay; the saving does not
        // depend on one.
        QTest::newRow("whole rupees saved") << QStringList{} << 500.0 << false << 40.0
                                            << QList<Tag>{savedTag(QStringLiteral("Rs. 40.0 saved"))};
        QTest::newRow("no saving") << QStringList{} << 500.0 << false << -3.0 << QList<Tag>{};
    }
    void tagsOfABill()
    {
        QFETCH(QStringList, modes);
        QFETCH(double, net);
        QFETCH(bool, prescription);
        QFETCH(double, saved);
        QFETCH(QList<Tag>, tags);
        SalesTabModel tab;
        // Each mode gets the same 100, which need not add up to the net: "credit wins" enters 300
        // against 500.
        for (const QString &mode : modes)
            tab.paymentModeAmounts.insert(mode, 100);
        tab.totalAmountNet = Money::fromDouble(net);
        tab.isPrescriptionAttached = prescription;
        tab.totalDiscountValue = Money::fromDouble(saved);
        const QList<Tag> shown = BottomTagsContainer::tagsFor(tab);
        // A failed QCOMPARE leaves the function, so a list that is too short stops here, before
        // shown.at(i) could run past its end.
        QCOMPARE(shown.size(), tags.size());
        for (int i = 0; i < tags.size(); ++i) {
            QCOMPARE(shown.at(i).text, tags.at(i).text);
            QCOMPARE(shown.at(i).color, tags.at(i).color);
            QCOMPARE(shown.at(i).showIcon, tags.at(i).showIcon);
            if (tags.at(i).showIcon)
                QCOMPARE(AppIcons::name(shown.at(i).icon), AppIcons::name(tags.at(i).icon));
        }
    }

    // Icon off: only the text, in the tag's colour, in its coloured frame.
    void tagWithAndWithoutIcon_data()
    {
        QTest::addColumn<bool>("showIcon");
        QTest::newRow("icon shown") << true;
        QTest::newRow("icon off") << false;
    }
    void tagWithAndWithoutIcon()
    {
        QFETCH(bool, showIcon);
        const QColor colour(0xFFD08344);
        BottomTagsContainer tag(800, 1200, AppIcons::Kind::ThumbUp, QStringLiteral("Credit"), colour, showIcon);
        tag.adjustSize();
        QCOMPARE(tag.textLabel()->text(), QStringLiteral("Credit"));
        QCOMPARE(tag.textLabel()->palette().color(QPalette::WindowText), colour);
        // With the icon off iconLabel() has to be null, not an empty label; the count of one label
        // confirms that none was left in the widget.
        QCOMPARE(tag.iconLabel() != nullptr, showIcon);
        QCOMPARE(tag.findChildren<QLabel *>().size(), showIcon ? 2 : 1);
        if (showIcon) {
            // The icon is drawn in the tag's colour.
            const QImage icon = tag.iconLabel()->pixmap().toImage();
            // One fully opaque pixel of the exact colour is enough, and both loops stop at the
            // first. Partly transparent pixels, as on smoothed edges, do not count.
            bool coloured = false;
            for (int y = 0; y < icon.height() && !coloured; ++y)
                for (int x = 0; x < icon.width() && !coloured; ++x)
                    coloured = qAlpha(icon.pixel(x, y)) == 255 && QColor(icon.pixel(x, y)).rgb() == colour.rgb();
            QVERIFY(coloured);
        }
        // Frame in the tag's colour on white.
        const QImage picture = tag.grab().toImage();
        // The middle of the top edge keeps clear of the corners. The second point, two pixels in
        // from the left, must already be white, so a thicker frame would fail.
        QCOMPARE(QColor(picture.pixel(picture.width() / 2, 0)).rgb(), colour.rgb());
        QCOMPARE(QColor(picture.pixel(2, picture.height() / 2)).rgb(), QColor(Qt::white).rgb());
    }
};

QTEST_MAIN(TestBottomStrips)
#include "test_bottom_strips.moc"
