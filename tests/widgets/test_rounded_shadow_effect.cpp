#include "widgets/rounded_shadow_effect.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>
#include <cmath>

namespace {

// A rounded box as the raised buttons paint theirs.
class Box : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p.fillPath(path, QColor(0x34, 0xA0, 0xA4));
    }
};

// The scene with a box under the given effect, as drawn.
QImage drawn(QGraphicsDropShadowEffect *effect, double blur)
{
    QWidget host;
    host.resize(220, 120);
    host.setAutoFillBackground(true);
    QPalette white = host.palette();
    white.setColor(QPalette::Window, Qt::white);
    host.setPalette(white);
    auto *box = new Box(&host);
    box->setGeometry(60, 30, 100, 40);
    effect->setBlurRadius(blur);
    effect->setOffset(0, blur / 3.0);
    effect->setColor(QColor(0, 0, 0, 90));
    box->setGraphicsEffect(effect);
    return host.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

double darkness(const QImage &image, const QRect &area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += 255 - qGray(image.pixel(x, y));
    return sum;
}

} // namespace

// The raised buttons' shadow, made once per size: it must look as the stock
// blurred shadow does.
class TestRoundedShadowEffect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void looksAsTheStockShadow_data()
    {
        QTest::addColumn<double>("blur");
        QTest::newRow("at rest") << 2.0;
        QTest::newRow("focused") << 8.0;
    }

    void looksAsTheStockShadow()
    {
        QFETCH(double, blur);
        const QImage stock = drawn(new QGraphicsDropShadowEffect, blur);
        const QImage ours = drawn(new RoundedShadowEffect(5), blur);
        QCOMPARE(ours.size(), stock.size());

        // The box itself exactly as without a shadow.
        QCOMPARE(ours.pixel(110, 50), stock.pixel(110, 50));
        QCOMPARE(QColor(ours.pixel(110, 50)), QColor(0x34, 0xA0, 0xA4));
        // Under the box: about as dark in all as the stock shadow, and within a
        // tenth of the scale at each point.
        const QRect below(40, 70, 140, 30);
        const double want = darkness(stock, below);
        const double got = darkness(ours, below);
        QVERIFY2(want > 0, "the stock shadow shows under the box");
        QVERIFY2(std::abs(got - want) <= 0.3 * want, qPrintable(QStringLiteral("%1 against %2").arg(got).arg(want)));
        int worst = 0;
        for (int y = below.top(); y <= below.bottom(); ++y)
            for (int x = below.left(); x <= below.right(); ++x)
                worst = std::max(worst, std::abs(qGray(ours.pixel(x, y)) - qGray(stock.pixel(x, y))));
        QVERIFY2(worst <= 24, qPrintable(QString::number(worst)));
        // Nothing far from the box.
        QCOMPARE(darkness(ours, QRect(0, 0, 30, 120)), 0.0);
    }

    // Dialog cards are raised with an effect of their own: the buttons inside
    // must still show where they are, not only their shadow.
    void theBoxShowsInsideAFrameWithAShadow()
    {
        QWidget host;
        host.resize(300, 160);
        host.setAutoFillBackground(true);
        QPalette white = host.palette();
        white.setColor(QPalette::Window, Qt::white);
        host.setPalette(white);
        auto *frame = new QWidget(&host);
        frame->setGeometry(40, 30, 220, 100);
        auto *frameShadow = new QGraphicsDropShadowEffect;
        frameShadow->setBlurRadius(12);
        frameShadow->setOffset(0, 2);
        frame->setGraphicsEffect(frameShadow);
        auto *box = new Box(frame);
        box->setGeometry(60, 30, 100, 40);
        auto *effect = new RoundedShadowEffect(5);
        effect->setBlurRadius(2);
        effect->setOffset(0, 1);
        effect->setColor(QColor(0, 0, 0, 90));
        box->setGraphicsEffect(effect);
        const QImage image = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QColor(image.pixel(40 + 110, 30 + 50)), QColor(0x34, 0xA0, 0xA4));
        // Not a second time a frame's offset further on.
        QVERIFY(QColor(image.pixel(40 + 40 + 110, 30 + 30 + 50)) != QColor(0x34, 0xA0, 0xA4));
    }

    void theCornerRadiusShapesTheShadow()
    {
        const QImage square = RoundedShadowEffect::shadowImage(QSize(40, 20), 0, 0, Qt::black, 1.0);
        const QImage round = RoundedShadowEffect::shadowImage(QSize(40, 20), 10, 0, Qt::black, 1.0);
        QCOMPARE(square.size(), QSize(40, 20));
        QCOMPARE(qAlpha(square.pixel(0, 0)), 255);
        QCOMPARE(qAlpha(round.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(round.pixel(20, 10)), 255);
        // A blur pads the picture and softens the edge.
        const QImage soft = RoundedShadowEffect::shadowImage(QSize(40, 20), 0, 6, Qt::black, 1.0);
        QCOMPARE(soft.size(), QSize(52, 32));
        QVERIFY(qAlpha(soft.pixel(6, 16)) > 0 && qAlpha(soft.pixel(6, 16)) < 255);
        QCOMPARE(qAlpha(soft.pixel(26, 16)), 255);
    }
};

QTEST_MAIN(TestRoundedShadowEffect)
#include "test_rounded_shadow_effect.moc"
