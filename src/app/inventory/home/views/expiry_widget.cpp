/*
 * Shows eight months of expiring stock as pressable cards, four on each side of a "By Expiry"
 * panel, or a "Data Not Found" text when there are not exactly eight months. The constructor and
 * setMonths() both go through rebuild(), which makes the cards, hands them to the two groups and
 * ends in placeParts(); a resize runs placeParts() alone. Every size comes from the width through
 * geometryFor(), and the widget fixes its own height from that. Pressing a card opens the
 * inventory table for the month at its index, with the refresh callback passed along.
 */
#include "inventory/home/views/expiry_widget.h"

#include "core/calculations/number_format.h"
#include "core/calculations/number_text.h"
#include "inventory/home/models/release_off_thread.h"
#include "inventory/home/views/inventory_table_opener.h"
#include "inventory/home/views/triangle_painter.h"
#include "widgets/app_icons.h"
#include "widgets/styles.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace InventoryHome {

namespace {

constexpr QRgb kLightText = 0xFF7F7F7F;
// Also counted in place() and geometryFor(), so a thicker line moves the cards down and makes the
// widget taller.
constexpr double kFrameLine = 2;

} // namespace

// Four month cards framed on the top and the outer side, over the bar of their labels.
class MonthCardGroup : public QWidget {
public:
    MonthCardGroup(bool leftSide, QWidget *parent) : QWidget(parent), m_leftSide(leftSide)
    {
        setObjectName(leftSide ? QStringLiteral("leftCardGroup") : QStringLiteral("rightCardGroup"));
        m_labelBar = new QWidget(this);
        m_labelBar->setObjectName(QStringLiteral("monthLabelBar"));
        // A plain child widget paints its palette's Window colour only with this set.
        m_labelBar->setAutoFillBackground(true);
        QPalette palette = m_labelBar->palette();
        palette.setColor(QPalette::Window, QColor(ExpiryWidget::kFrameColour));
        m_labelBar->setPalette(palette);
    }

    // Takes the cards as children, in the same order as the months. The group's old labels are
    // deleted here, but its old cards are not: rebuild() has already scheduled those.
    void setCards(const QList<MonthCard *> &cards, const QStringList &months)
    {
        m_cards = cards;
        qDeleteAll(m_labels);
        m_labels.clear();
        for (MonthCard *card : cards)
            card->setParent(this);
        for (const QString &month : months) {
            auto *label = new QLabel(m_labelBar);
            label->setObjectName(QStringLiteral("monthLabel"));
            label->setAlignment(Qt::AlignCenter);
            // The whole month text is kept apart because place() may put a shortened one in the
            // label, and a later, wider layout must start from the full text.
            label->setProperty("fullText", month);
            label->setStyleSheet(QStringLiteral("color: white;"));
            // The bar is already on screen when the months change: a new child stays hidden unless shown.
            label->show();
            m_labels.append(label);
        }
    }

    // Needs the group's own geometry set first, since the card width is a quarter of width(). For
    // a group 440 wide, with margin 13.2 and card height 96.8, each quarter is 110: the second
    // card starts at 123 and is 84 wide, and the label bar starts at 125.
    void place(const ExpiryWidget::Geometry &g)
    {
        const double cardWidth = width() / 4.0;
        const double top = kFrameLine + g.cardMargin;
        for (int i = 0; i < m_cards.size(); ++i)
            m_cards.at(i)->setGeometry(int(std::lround(i * cardWidth + g.cardMargin)), int(std::lround(top)),
                                       int(std::lround(cardWidth - 2 * g.cardMargin)), int(std::lround(g.cardHeight)));
        const double barTop = top + g.cardHeight + g.cardMargin;
        m_labelBar->setGeometry(0, int(std::lround(barTop)), width(), int(std::lround(g.labelHeight)));
        const QFont font = pixelFont(g.labelHeight * 0.55, true);
        for (int i = 0; i < m_labels.size(); ++i) {
            QLabel *label = m_labels.at(i);
            label->setFont(font);
            label->setGeometry(int(std::lround(i * cardWidth)), 0, int(std::lround(cardWidth)),
                               int(std::lround(g.labelHeight)));
            const QString full = label->property("fullText").toString();
            label->setText(QFontMetrics(font).elidedText(full, Qt::ElideRight, std::max(0, label->width() - 4)));
            // The tooltip is there only when the label had to be shortened.
            label->setToolTip(label->text() == full ? QString() : full);
        }
    }

    QList<QLabel *> labels() const { return m_labels; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The top line and the outer side, the outer top corner rounded.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(ExpiryWidget::kFrameColour), kFrameLine);
        painter.setPen(pen);
        // A pen is centred on its path, so insetting by half the line keeps the whole stroke
        // inside the widget.
        const double half = kFrameLine / 2;
        const double radius = std::min(12.0, height() / 4.0);
        // The side line stops where the label bar begins, so this relies on place() having
        // positioned the bar.
        const double bottom = m_labelBar->geometry().top();
        QPainterPath frame;
        if (m_leftSide) {
            frame.moveTo(half, bottom);
            frame.lineTo(half, half + radius);
            frame.quadTo(half, half, half + radius, half);
            // The inner end runs to the very edge, so the line meets the centre panel, which is
            // filled with the same colour.
            frame.lineTo(width(), half);
        } else {
            frame.moveTo(0, half);
            frame.lineTo(width() - half - radius, half);
            frame.quadTo(width() - half, half, width() - half, half + radius);
            frame.lineTo(width() - half, bottom);
        }
        painter.drawPath(frame);
    }

private:
    bool m_leftSide;
    QWidget *m_labelBar;
    QList<MonthCard *> m_cards;
    QList<QLabel *> m_labels;
};

// A total that gives no number is shown as 0. The value has two decimals and the SKU count none.
MonthCard::MonthCard(const InventoryExpiry &month, const QColor &colour, bool light, QWidget *parent)
    : PressableCard(colour, 6, parent), m_light(light)
{
    setObjectName(QStringLiteral("monthCard"));
    m_value = new QLabel(NumberFormat::grouped(NumberText::toDouble(month.totalValue).value_or(0), 2), this);
    m_value->setObjectName(QStringLiteral("monthValue"));
    m_value->setToolTip(QStringLiteral("Total purchase rate of Inventory"));
    m_value->setAlignment(Qt::AlignCenter);
    m_count = new QLabel(NumberFormat::grouped(NumberText::toDouble(month.totalSkus).value_or(0), 0), this);
    m_count->setObjectName(QStringLiteral("monthSkuCount"));
    m_count->setToolTip(QStringLiteral("Count of Unique SKU's"));
    m_count->setAlignment(Qt::AlignCenter);
    const QString css = QStringLiteral("color: %1;").arg(textColour().name());
    m_value->setStyleSheet(css);
    m_count->setStyleSheet(css);
}

QColor MonthCard::textColour() const
{
    return m_light ? QColor(kLightText) : QColor(Qt::white);
}

// Fonts follow the card's height, so they are set again on each resize. A card 84 wide leaves room
// for 78; a text 104 wide at 20 pixels is therefore set at 20 * 78 / 104 = 15 pixels.
void MonthCard::resizeEvent(QResizeEvent *)
{
    const int h = height();
    // A large total keeps the card's width: its type shrinks until it fits.
    QFont valueFont = pixelFont(h * 0.2, true);
    const int room = std::max(1, width() - 6);
    const int wide = QFontMetrics(valueFont).horizontalAdvance(m_value->text());
    if (wide > room)
        valueFont.setPixelSize(std::max(1, int(valueFont.pixelSize() * double(room) / wide)));
    m_value->setFont(valueFont);
    m_count->setFont(pixelFont(h * 0.17, false));
    // The value ends at 48% of the height and the count starts at 54%, which leaves the middle
    // free for the divider that paintEvent() draws at 50%.
    m_value->setGeometry(0, int(h * 0.08), width(), int(h * 0.4));
    m_count->setGeometry(0, int(h * 0.54), width(), int(h * 0.38));
}

void MonthCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The card goes first, or it would cover the divider.
    paintCard(painter);
    // The thin divider between the value and the count.
    painter.setPen(QPen(textColour(), 1));
    const double y = height() * 0.5;
    painter.drawLine(QPointF(width() * 0.15, y), QPointF(width() * 0.85, y));
}

ExpiryWidget::ExpiryWidget(const QList<InventoryExpiry> &months, const QList<QColor> &colours,
                           std::function<void()> onRefresh, QWidget *parent)
    : QWidget(parent), m_months(months), m_colours(colours), m_onRefresh(std::move(onRefresh))
{
    setObjectName(QStringLiteral("main_expiry_widget"));
    m_notFound = new QLabel(QStringLiteral("Data Not Found"), this);
    m_notFound->setObjectName(QStringLiteral("expiryDataNotFound"));
    m_notFound->setAlignment(Qt::AlignCenter);
    // The strip and the "not found" text both fill the widget; rebuild() shows one of them at a
    // time.
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("expiryStrip"));
    m_left = new MonthCardGroup(true, m_strip);
    m_right = new MonthCardGroup(false, m_strip);
    m_centre = new QWidget(m_strip);
    m_centre->setObjectName(QStringLiteral("expiryCentre"));
    m_centre->setAutoFillBackground(true);
    QPalette palette = m_centre->palette();
    palette.setColor(QPalette::Window, QColor(kFrameColour));
    m_centre->setPalette(palette);
    auto *heading = new QLabel(QStringLiteral("By Expiry"), m_centre);
    heading->setObjectName(QStringLiteral("byExpiryHeading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: white;"));
    auto *triangle = new TrianglePainter(Qt::white, m_centre);
    auto *icon = new QLabel(triangle);
    icon->setObjectName(QStringLiteral("byExpiryIcon"));
    // Last, because it uses the groups, and placeParts() looks up the heading, triangle and icon
    // made above.
    rebuild();
}

bool ExpiryWidget::showsStrip() const
{
    return m_months.size() == 8;
}

void ExpiryWidget::setMonths(const QList<InventoryExpiry> &months)
{
    // The same months as shown: the figures and the very same rows (comparing the rows
    // themselves would read every batch on each notification).
    const auto same = [](const InventoryExpiry &a, const InventoryExpiry &b) {
        // Comparing the storage pointers is quick but strict: equal rows held in another list
        // count as a change and lead to a rebuild.
        return a.month == b.month && a.totalValue == b.totalValue && a.totalSkus == b.totalSkus
               && a.inventoryList.size() == b.inventoryList.size()
               && a.inventoryList.constData() == b.inventoryList.constData();
    };
    if (months.size() == m_months.size() && std::equal(months.begin(), months.end(), m_months.begin(), same))
        return;
    // The new months are in place before rebuild() reads them, and the old ones are handed on to
    // be freed on the thread pool.
    releaseOffThread(std::exchange(m_months, months));
    rebuild();
}

// The two groups and the centre add up to the full width. At 1000 wide a group is 440, and the
// height is 2 + 13.2 + 96.8 + 13.2 + 22 = 147.2. Below a group width of 360 the label height stays
// at 18.
ExpiryWidget::Geometry ExpiryWidget::geometryFor(double width)
{
    Geometry g;
    g.groupWidth = width * 0.44;
    g.centreWidth = width * 0.12;
    g.cardHeight = g.groupWidth * 0.22;
    g.cardMargin = g.groupWidth * 0.03;
    g.labelHeight = std::max(18.0, g.groupWidth * 0.05);
    g.height = kFrameLine + g.cardMargin + g.cardHeight + g.cardMargin + g.labelHeight;
    return g;
}

void ExpiryWidget::rebuild()
{
    // Later: a card's own press may be what led here.
    for (MonthCard *card : std::as_const(m_cards)) {
        // Deletion waits for the event loop, so the old card is hidden now to keep it from showing
        // among the new ones.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    const bool strip = showsStrip();
    m_notFound->setVisible(!strip);
    m_strip->setVisible(strip);
    if (strip) {
        QStringList leftMonths;
        QStringList rightMonths;
        QList<MonthCard *> left;
        QList<MonthCard *> right;
        for (int i = 0; i < 8; ++i) {
            // The two light cards: the second of the left group and the third of the right.
            const bool light = i == 1 || i == 6;
            // Made without a parent, as setCards() gives it one. A month with no colour in the
            // list gets gray.
            auto *card = new MonthCard(m_months.at(i), m_colours.value(i, QColor(Qt::gray)), light);
            // The card remembers only its index; openMonth() reads the month when the press comes.
            connect(card, &MonthCard::pressed, this, [this, i] { openMonth(i); });
            m_cards.append(card);
            (i < 4 ? left : right).append(card);
            (i < 4 ? leftMonths : rightMonths).append(m_months.at(i).month);
        }
        m_left->setCards(left, leftMonths);
        m_right->setCards(right, rightMonths);
        for (MonthCard *card : std::as_const(m_cards))
            card->show();
    }
    placeParts();
}

void ExpiryWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void ExpiryWidget::placeParts()
{
    const Geometry g = geometryFor(width());
    const int height = showsStrip() ? int(std::lround(g.height)) : 60;
    // Fixing the height can resize the widget and come back here through resizeEvent(). The check
    // ends that, as the height depends only on the width and on whether the strip is shown.
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
    m_notFound->setGeometry(rect());
    m_strip->setGeometry(rect());
    // The groups must not be laid out without a strip: they may still hold cards that rebuild()
    // has scheduled for deletion.
    if (!showsStrip())
        return;
    const int groupWidth = int(std::lround(g.groupWidth));
    // The centre takes what rounding leaves, so no gap opens between the parts. At 1001 wide the
    // groups are 440 each and the centre is 121.
    const int centreWidth = width() - 2 * groupWidth;
    m_left->setGeometry(0, 0, groupWidth, height);
    m_centre->setGeometry(groupWidth, 0, centreWidth, height);
    m_right->setGeometry(groupWidth + centreWidth, 0, groupWidth, height);
    m_left->place(g);
    m_right->place(g);

    // The centre: the heading, a space of 0.03 c, the triangle with its icon.
    const double c = g.centreWidth;
    auto *heading = m_centre->findChild<QLabel *>(QStringLiteral("byExpiryHeading"));
    auto *triangle = m_centre->findChild<TrianglePainter *>();
    auto *icon = triangle->findChild<QLabel *>(QStringLiteral("byExpiryIcon"));
    const QFont font = pixelFont(std::clamp(c * 0.1, 10.0, 22.0), true);
    heading->setFont(font);
    const int headingHeight = QFontMetrics(font).height() + 4;
    heading->setGeometry(0, int(kFrameLine + g.cardMargin), centreWidth, headingHeight);
    const int boxWidth = int(std::lround(c * 0.5));
    const int boxHeight = int(std::lround(c * 0.4));
    triangle->setGeometry((centreWidth - boxWidth) / 2, heading->geometry().bottom() + int(std::lround(c * 0.03)),
                          boxWidth, boxHeight);
    // The limits matter at small sizes: with c at 120, 12% would be 14.4, so the icon is 20,
    // inside a triangle box of 60 by 48.
    const int iconSize = int(std::lround(std::clamp(c * 0.12, 20.0, 40.0)));
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::Hourglass, iconSize, QColor(kFrameColour), devicePixelRatioF()));
    icon->setGeometry(int(std::lround(c * 0.16)), int(std::lround(c * 0.16)), iconSize, iconSize);
}

void ExpiryWidget::openMonth(int index)
{
    if (index < 0 || index >= m_months.size())
        return;
    // The table may call back after this widget is gone; the guarded pointer is then null and
    // nothing is called. An empty refresh callback is skipped too.
    const QPointer<ExpiryWidget> self(this);
    openInventoryTable(m_months.at(index), InventoryType::Month, [self] {
        if (self && self->m_onRefresh)
            self->m_onRefresh();
    });
}

} // namespace InventoryHome
