/*
 * Builds a gallery page that shows the stock panel and the alternatives panel of the sales side
 * view with made-up data. The stock panel appears twice, once with a drawn picture and many
 * batches and once with an empty picture and few. The alternatives panel takes a sales row whose
 * list of medicines is filled before the view is created. Callbacks passed to the views do
 * nothing, so a click there has no effect outside the view itself.
 */
#include "gallery/gallery_registry.h"
#include "sales/model/sales_grid_data.h"
#include "sales/view/alternate_view.h"
#include "sales/view/inventory_view.h"
#include "widgets/responsive.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr double kHeight = 800;
constexpr double kWidth = 1280;

// A small picture of a strip of tablets, as a SKU picture would come.
QString stripPicture()
{
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient foil(0, 0, 120, 80);
    foil.setColorAt(0, QColor(0xCF, 0xD8, 0xDC));
    foil.setColorAt(1, QColor(0x90, 0xA4, 0xAE));
    p.setBrush(foil);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(8, 14, 104, 52), 8, 8);
    p.setBrush(QColor(0xFF, 0xF8, 0xE1));
    // The centres fall at x = 22, 41, 60, 79 and 98, which is symmetric about the middle of the
    // 120-pixel image.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(22 + i * 19, 40), 7, 7);
    // Painting has to end before the image is saved, while the painter is still attached to it.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The header takes its picture as text, so the PNG bytes are passed on as Base64.
    return QString::fromLatin1(bytes.toBase64());
}

InventoryView *stockPanel(const QString &picture, int batches)
{
    QList<SideViewInventoryModel> lines;
    // The values vary with the index. For i = 3 the batch is MH20003, the expiry Sep-27, the first
    // price 32.02, the count 11 - 3 = 8 and the last flag true. The count would reach zero at the
    // twelfth batch.
    for (int i = 0; i < batches; ++i)
        lines.append({QStringLiteral("MH2%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Sep-2%1").arg(7 + i % 3),
                      29.02 + i, 20.86, 11 - i, 5, i % 4 == 3});
    // This line is added after the numbered batches, so the list has an entry even for zero
    // batches. Its batch name is the one given to InventoryView as the last argument below, and
    // the two must stay equal.
    lines.append({QStringLiteral("Dummy001"), QStringLiteral("Jan-16"), 29.02, 0, 1000000, 10000000, false});
    SideViewPoductModel header{picture, QStringLiteral("Parsanvo 500 10 Tablets"), QStringLiteral("Sarvik Drugs"),
                               QStringLiteral("R2"), QStringLiteral("B33"), true, [](bool) {}};
    return new InventoryView(kHeight, kWidth, header, lines, [] {}, QStringLiteral("Dummy001"));
}

AlternateView *alternates()
{
    SalesGridData row;
    row.skuID = QStringLiteral("NE000138039");
    row.selectedItem.medicineName = QStringLiteral("Parsanvo 500 10 Tablets");
    row.selectedItem.salt = QStringLiteral("Paracetamol");
    // Appends to the row captured by reference, so the calls must come before the row is handed to
    // the view. The name doubles as the SKU ID and therefore has to be unique per entry. The
    // prices are fixed: 40.5 and 38.25 are 45 less 10% and 15%.
    auto add = [&row](const QString &name, qint64 hasInventory, qint64 packs, bool profitable, bool friendly,
                      const QString &expiry, bool soon) {
        AlternativeMedicineData a;
        a.skuID = name;
        a.medicineName = name;
        a.marketedBy = QStringLiteral("Demo Pharma");
        a.mrp = 45;
        a.regularBulk = 40.5;
        a.premiumBulk = 38.25;
        a.hasInventory = hasInventory;
        a.availableInventoryBulk = packs;
        a.isProfitable = profitable;
        a.isUserFriendly = friendly;
        a.expiry = expiry;
        a.isExpirySoon = soon;
        row.alternativeMedicines.append(a);
    };
    add(QStringLiteral("Calpara 500 15 Tablets"), 2, 5, true, true, QStringLiteral("Mar-29"), false);
    add(QStringLiteral("Pyrexo 500 10 Tablets"), 2, 0, false, true, QStringLiteral("Jan-27"), true);
    // This entry covers a long name together with an empty expiry.
    add(QStringLiteral("Dolonex 650 Paracetamol Tablets For Fever 15s"), 1, 0, true, false, QString(), false);
    add(QStringLiteral("Febrinil 500 10 Tablets"), 0, 0, false, false, QStringLiteral("Aug-28"), false);
    return new AlternateView(kHeight * 0.63, kWidth, row, true, [](int) {}, [] {});
}

QWidget *buildSideViewPanels()
{
    if (!Responsive::isInitialized())
        Responsive::init(kWidth);
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    auto *stock = new QVBoxLayout;
    stock->addWidget(stockPanel(stripPicture(), 9));
    stock->addWidget(stockPanel(QString(), 2));
    stock->addStretch(1);
    row->addLayout(stock);
    row->addWidget(alternates(), 0, Qt::AlignTop);
    row->addStretch(1);
    return page;
}

} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Sales side view panels"), [] { return buildSideViewPanels(); });
