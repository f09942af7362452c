/*
 * Builds the panel that lists a bill row's alternates and reports the chosen one by its index. The
 * panel's constructor writes the title and salt, then either leaves a "none available" message and
 * stops, or copies the alternates and makes just the first tile to measure it. Later tiles come
 * from one routine, called when the list is resized, scrolled or asked to focus an alternate, so
 * the tiles made are a leading run of the alternates in the same order. A click or Enter on a
 * tile's button ends in the replace callback. Keys reach the panel through event filters on those
 * buttons.
 */
#include "sales/view/alternate_view.h"

#include "sales/model/sales_grid_data.h"
#include "sales/view/circle_with_text.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Shares of the width given to the constructors: at a width of 1000 the name box of a tile is 150
// pixels wide.
constexpr double kNameWidth = 0.15;
constexpr double kTitleWidth = 0.23;
constexpr double kSaltWidth = 0.26;
const QString kRupee = QStringLiteral("\u20B9");
// Keyboard focus on a clickable icon.
const QString kFocusRing = QStringLiteral("QToolButton:focus { border: 2px solid #00F0FF; border-radius: 4px; }");

// Grows with the sum of both sides and is cut to a whole pixel: 1366 by 768 gives 2134 * 0.009 =
// 19.2, so 19. A sum of 1000 would give 9 and is raised to 12.
int iconSizeFor(double width, double height)
{
    return qMax(12, int((width + height) * 0.009));
}

TextStyle semiBold(double width, double height)
{
    TextStyle style = Styles::getBodyStyle(width, height, Qt::black);
    style.weight = 600;
    return style;
}

QLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    style.applyTo(label);
    return label;
}

// A hasInventory of 1 decides alone and the pack count is not looked at; with 2 the count picks
// the text, so 0 packs reads "Has Loose Inventory" and 7 reads "Has 7 Inventory". Any other value
// reads "No Inventory", whatever the count.
QString stockToolTip(const AlternativeMedicineData &alternate)
{
    if (alternate.hasInventory == 1)
        return QStringLiteral("Inventory in 24 Hours");
    if (alternate.hasInventory == 2)
        return alternate.availableInventoryBulk < 1
                   ? QStringLiteral("Has Loose Inventory")
                   : QStringLiteral("Has ") + QString::number(alternate.availableInventoryBulk) + QStringLiteral(" Inventory");
    return QStringLiteral("No Inventory");
}

// Without an expiry text there is no tooltip, though the hourglass is still shown and still
// coloured by isExpirySoon.
QString expiryToolTip(const AlternativeMedicineData &alternate)
{
    if (alternate.expiry.isEmpty())
        return {};
    return (alternate.isExpirySoon ? QStringLiteral("Expiry Soon (") : QStringLiteral("Expiring on ("))
           + alternate.expiry + QLatin1Char(')');
}

} // namespace

// The picture is drawn once, here, in the colour that color() derives from m_holds; the
// initialiser list has set m_holds before the body asks for it. A change of state therefore needs
// a new icon or a new pixmap. The device pixel ratio is passed along so the picture can match the
// screen's density.
IndicatorIcon::IndicatorIcon(AppIcons::Kind kind, bool holds, const QString &toolTip, int size, QWidget *parent)
    : QLabel(parent), m_kind(kind), m_holds(holds)
{
    setPixmap(AppIcons::pixmap(kind, size, color(), devicePixelRatioF()));
    setFixedSize(size, size);
    setToolTip(toolTip);
}

QColor IndicatorIcon::color() const
{
    return QColor::fromRgba(m_holds ? AlternateView::kHolds : AlternateView::kDoesNotHold);
}

// Values are written into the labels here and the alternate itself is not kept, so later changes
// to it do not reach the tile. What remains is the index, which the replace button hands back.
AlternateTile::AlternateTile(const AlternativeMedicineData &alternate, int index, bool inventoryIn24Hours,
                             double height, double width, std::function<void(int)> onReplace, QWidget *parent)
    : QFrame(parent), m_index(index)
{
    setObjectName(QStringLiteral("alternateTile"));
    const TextStyle grey = Styles::getBodyStyle(width, height, QColor(AppColors::grey));
    const TextStyle strong = semiBold(width, height);
    const int iconSize = iconSizeFor(width, height);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);

    auto *first = new QHBoxLayout;
    m_nameBox = new QWidget(this);
    // The full name sits on the box because the label inside may cut it; nameToolTip() reads it
    // from here.
    m_nameBox->setToolTip(alternate.medicineName);
    auto *nameLayout = new QHBoxLayout(m_nameBox);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    m_name = new ElidedLabel(alternate.medicineName, m_nameBox);
    strong.applyTo(m_name);
    nameLayout->addWidget(m_name);
    m_nameBox->setFixedWidth(int(width * kNameWidth));
    first->addWidget(m_nameBox);
    first->addStretch();
    m_mrp = styledLabel(QStringLiteral("MRP: ") + kRupee + AlternateView::priceText(alternate.mrp), strong, this);
    first->addWidget(m_mrp);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    m_marketer = new ElidedLabel(alternate.marketedBy, this);
    grey.applyTo(m_marketer);
    // The stretch gives the marketer the width left over, which pushes both prices to the right
    // edge.
    second->addWidget(m_marketer, 1);
    // Adds an icon and its price to the second line, both with the same tooltip, and returns the
    // price label for the member. The order of the calls is the order on screen. It captures by
    // reference, so it must not outlive this constructor.
    auto price = [&](AppIcons::Kind kind, const QString &tip, double value) {
        auto *icon = new QLabel(this);
        icon->setPixmap(AppIcons::pixmap(kind, iconSize, QColor(AppColors::grey), devicePixelRatioF()));
        icon->setToolTip(tip);
        second->addWidget(icon);
        QLabel *text = styledLabel(kRupee + AlternateView::priceText(value), grey, this);
        text->setToolTip(tip);
        second->addWidget(text);
        return text;
    };
    m_regular = price(AppIcons::Kind::Person, QStringLiteral("Regular Bulk"), alternate.regularBulk);
    m_premium = price(AppIcons::Kind::Crown, QStringLiteral("Premium Bulk"), alternate.premiumBulk);
    column->addLayout(second);

    auto *third = new QHBoxLayout;
    third->setSpacing(8);
    m_profit = new IndicatorIcon(AppIcons::Kind::Coins, alternate.isProfitable,
                                 alternate.isProfitable ? QStringLiteral("Profitable") : QStringLiteral("Non Profitable"),
                                 iconSize, this);
    third->addWidget(m_profit);
    m_userFriendly = new IndicatorIcon(
        AppIcons::Kind::ThumbUp, alternate.isUserFriendly,
        alternate.isUserFriendly ? QStringLiteral("User Friendly") : QStringLiteral("Not User Friendly"), iconSize, this);
    third->addWidget(m_userFriendly);

    m_stock = new QWidget(this);
    m_stock->setObjectName(QStringLiteral("alternateStock"));
    m_stock->setToolTip(stockToolTip(alternate));
    auto *stock = new QHBoxLayout(m_stock);
    stock->setContentsMargins(0, 0, 0, 0);
    stock->setSpacing(0);
    // In this branch the clock icon's colour comes from the row's SKU, not from the alternate, and
    // m_badge stays null, so users of stockBadge() must check it.
    if (alternate.hasInventory == 1) {
        m_stockIcon = new IndicatorIcon(AppIcons::Kind::StockClock, inventoryIn24Hours, QString(), iconSize, m_stock);
        stock->addWidget(m_stockIcon);
    } else {
        // Packs at hand are told by the badge alone and the tray stands in when there are none.
        // With hasInventory 2, 5 packs show a green "5" and no tray; 0 packs show a green tray
        // beside a badge of "0". With hasInventory 0 the same parts are grey.
        const bool looseOnly = alternate.availableInventoryBulk < 1;
        const bool hasStock = alternate.hasInventory == 2;
        m_stockIcon = new IndicatorIcon(AppIcons::Kind::Tray, hasStock, QString(), iconSize, m_stock);
        // Hidden rather than left out, so stockIcon() is set in either branch; a hidden widget
        // takes no room in the layout.
        if (!looseOnly)
            m_stockIcon->hide();
        stock->addWidget(m_stockIcon);
        const QColor badge = QColor::fromRgba(hasStock ? AlternateView::kHolds : AlternateView::kDoesNotHold);
        m_badge = new CircleWithText(QString::number(alternate.availableInventoryBulk), badge, badge,
                                     alternate.availableInventoryBulk > 0, m_stock);
        stock->addWidget(m_badge, 0, Qt::AlignTop);
    }
    third->addWidget(m_stock);

    m_expiry = new IndicatorIcon(AppIcons::Kind::Hourglass, alternate.isExpirySoon, expiryToolTip(alternate), iconSize,
                                 this);
    third->addWidget(m_expiry);
    third->addStretch();

    m_replace = new QToolButton(this);
    m_replace->setObjectName(QStringLiteral("alternateReplaceButton"));
    m_replace->setIcon(AppIcons::icon(AppIcons::Kind::SwapHorizontal, QColor(AppColors::brown)));
    m_replace->setIconSize(QSize(iconSize, iconSize));
    // Raised under the mouse only.
    m_replace->setAutoRaise(true);
    m_replace->setCursor(Qt::PointingHandCursor);
    m_replace->setStyleSheet(kFocusRing);
    m_replace->setToolTip(QStringLiteral("Replace"));
    // The callback is moved into the handler, which keeps it as long as the connection lives. It
    // may be empty, and calling an empty std::function throws, hence the test.
    connect(m_replace, &QToolButton::clicked, this, [index, onReplace = std::move(onReplace)] {
        if (onReplace)
            onReplace(index);
    });
    // The tile shows where the keys are.
    m_replace->installEventFilter(this);
    third->addWidget(m_replace);
    column->addLayout(third);
}

QString AlternateTile::nameToolTip() const
{
    return m_nameBox->toolTip();
}

bool AlternateTile::hasKeys() const
{
    return m_replace->hasFocus();
}

// The focus frame is painted by the tile while the focus belongs to its button, so a focus change
// must ask the tile to repaint too. The event is only observed: it goes on to the button.
bool AlternateTile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_replace && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QFrame::eventFilter(watched, event);
}

// Compared with the SKU of the bill row, as a whole and case-sensitively, when the panel is built.
// The list is made on the first call and shared afterwards.
const QStringList &AlternateView::inventoryIn24HoursSkus()
{
    static const QStringList skus{QStringLiteral("NE000138039"), QStringLiteral("NE000465812"),
                                  QStringLiteral("NE000467069"), QStringLiteral("NE000065746"),
                                  QStringLiteral("NE000460486"), QStringLiteral("NE000453361")};
    return skus;
}

// Uses the fewest digits that still read back as the same number, so 12.5 stays "12.5" and 45
// comes out as "45" and gets its ".0". Infinity and not-a-number are left without a decimal part.
QString AlternateView::priceText(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

void AlternateTile::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(AppColors::hintGrey));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    if (!hasKeys())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(AppColors::focus), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen two pixels wide reaches one pixel to each side of its path; moving the path in by one
    // keeps the whole frame inside the tile, where it is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

// The row is only read during construction; what later tiles need is copied into members. Either
// callback may be empty, in which case its button does nothing.
AlternateView::AlternateView(double height, double width, const SalesGridData &row, bool alternatesOnly,
                             std::function<void(int)> onReplace, std::function<void()> onMinimise, QWidget *parent)
    : QFrame(parent), m_onReplace(std::move(onReplace)), m_onMinimise(std::move(onMinimise))
{
    setObjectName(QStringLiteral("alternateView"));
    setMaximumHeight(int(height));
    const TextStyle grey = Styles::getBodyStyle(width, height, QColor(AppColors::grey));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(4);

    if (alternatesOnly) {
        auto *top = new QHBoxLayout;
        top->addStretch();
        m_minimise = new QToolButton(this);
        m_minimise->setObjectName(QStringLiteral("alternateMinimiseButton"));
        const int size = qMax(8, int(0.01 * (width + height)));
        m_minimise->setIcon(AppIcons::icon(AppIcons::Kind::Minimize, Qt::black));
        m_minimise->setIconSize(QSize(size, size));
        m_minimise->setAutoRaise(true);
        m_minimise->setCursor(Qt::PointingHandCursor);
        m_minimise->setStyleSheet(kFocusRing);
        m_minimise->setToolTip(QStringLiteral("Minimise"));
        connect(m_minimise, &QToolButton::clicked, this, [this] {
            if (m_onMinimise)
                m_onMinimise();
        });
        top->addWidget(m_minimise);
        column->addLayout(top);
        column->addSpacing(int(height * 0.02));
    }

    // A salt picked in the item search has no item of its own to name.
    const QString prefix = QStringLiteral("Alternatives of ");
    // The title then ends after "Alternatives of ", while the message for an empty list below
    // still uses medicineName.
    const QString itemName = row.selectedItem.isSaltSearch ? QString() : row.selectedItem.medicineName;
    m_title = prefix + itemName;
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("alternateTitle"));
    const TextStyle titleStyle = Styles::getHeadingStyle(width, height, QColor(AppColors::grey), false);
    titleStyle.applyTo(m_titleLabel);
    const int titleWidth = int(width * kTitleWidth);
    m_titleLabel->setFixedWidth(titleWidth);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // Only the name is cut, so the prefix stays readable: with a title 230 pixels wide and a
    // prefix of 100, the name gets 128. The cut is made on the plain text, before escaping,
    // because afterwards it could split an entity such as "&amp;".
    const QFontMetrics metrics(titleStyle.font());
    const QString shownName =
        metrics.elidedText(itemName, Qt::ElideRight, qMax(0, titleWidth - metrics.horizontalAdvance(prefix) - 2));
    m_titleLabel->setTextFormat(Qt::RichText);
    // Rich text gives the name its own colour, so name and prefix are escaped to show "<" or "&"
    // as written. Both values go into one arg() call, which fills the places in a single pass; a
    // "%1" within the name is not replaced.
    m_titleLabel->setText(prefix.toHtmlEscaped() + QStringLiteral("<span style=\"color:%1\">%2</span>")
                                                       .arg(Styles::cssColor(QColor::fromRgba(kItemNameColor)),
                                                            shownName.toHtmlEscaped()));
    m_titleLabel->setToolTip(m_title);
    column->addWidget(m_titleLabel, 0, Qt::AlignHCenter);

    m_salt = styledLabel(row.selectedItem.salt, grey, this);
    m_salt->setObjectName(QStringLiteral("alternateSalt"));
    m_salt->setWordWrap(true);
    m_salt->setAlignment(Qt::AlignCenter);
    m_salt->setFixedWidth(int(width * kSaltWidth));
    column->addWidget(m_salt, 0, Qt::AlignHCenter);

    // Leaves the constructor early: m_scroll stays null and m_alternates empty, which is why
    // focusAlternate() tests for them and focusedAlternate() gives -1.
    if (row.alternativeMedicines.isEmpty()) {
        m_empty = new QLabel(QStringLiteral("No Alternatives available for \n ") + row.selectedItem.medicineName, this);
        m_empty->setObjectName(QStringLiteral("alternateEmpty"));
        Styles::getBodyStyleResponsive(Responsive::f(5), Qt::black).applyTo(m_empty);
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setWordWrap(true);
        column->addWidget(m_empty);
        column->addStretch();
        return;
    }

    // These four members and m_tileLayout must be set before the first appendTile(), which reads
    // them all.
    m_alternates = row.alternativeMedicines;
    m_inventoryIn24Hours = inventoryIn24HoursSkus().contains(row.skuID);
    m_height = height;
    m_width = width;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("alternateList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(m_scroll);
    m_tileLayout = new QVBoxLayout(list);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileLayout->setSpacing(0);
    // Stands for the tiles not made yet, so the list asks for its whole height.
    m_notYetMade = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Keeps the layout in the order tiles, spacer, stretch. appendTile() relies on it when it
    // inserts each tile just ahead of the spacer.
    m_tileLayout->addItem(m_notYetMade);
    m_tileLayout->addStretch();
    appendTile();
    // Every tile has the same three lines: the first one's height stands for
    // all, so the scroll bar spans the whole list from the start.
    m_tileHeight = qMax(1, m_tiles.first()->sizeHint().height());
    // With 50 alternates and a tile height of 80, the spacer takes 49 * 80 = 3920 and the list
    // 4000 pixels.
    m_notYetMade->changeSize(0, m_tileHeight * int(m_alternates.size() - 1), QSizePolicy::Minimum, QSizePolicy::Fixed);
    list->setMinimumHeight(m_tileHeight * int(m_alternates.size()));
    m_scroll->setWidget(list);
    column->addWidget(m_scroll, 1);
    // The rest as the list gets its height (before it is first drawn) and as it scrolls.
    m_scroll->viewport()->installEventFilter(this);
    // Connected only now that m_tileHeight is at least 1, since makeTilesInView() divides by it.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &AlternateView::makeTilesInView);
    connect(bar, &QScrollBar::rangeChanged, this, &AlternateView::makeTilesInView);
}

// One filter serves the list's viewport and the replace button of each tile made. The resize is
// passed on, so the scroll area still handles it; a key press is held back only when
// alternateKey() says it was taken.
bool AlternateView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        makeTilesInView();
    if (event->type() == QEvent::KeyPress) {
        for (AlternateTile *tile : std::as_const(m_tiles))
            if (watched == tile->replaceButton())
                return alternateKey(tile->index(), static_cast<QKeyEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

bool AlternateView::alternateKey(int index, QKeyEvent *event)
{
    // The keypad flag is left out of the test, so arrows and Enter from the keypad act like the
    // plain keys.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        // A modified arrow is the screen's: past the button, which would
        // otherwise move the focus with it, on to the panel's parents.
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            event->ignore();
            return true;
        default:
            // Other modified keys, such as Shift+Tab, keep their usual effect on the button.
            return false;
        }
    }
    switch (event->key()) {
    case Qt::Key_Down:
        // The last one keeps the keys.
        focusAlternate(index + 1);
        return true;
    case Qt::Key_Up:
        // On the first alternate this asks for -1, which is refused, so the focus stays put. The
        // key still counts as taken, or the button would move the focus by itself.
        focusAlternate(index - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Goes through the button's clicked signal, so keyboard and mouse share one path to the
        // replace callback.
        m_tiles.at(index)->replaceButton()->click();
        return true;
    case Qt::Key_Escape:
        // The focus is not moved here; whoever receives the signal has to place it.
        Q_EMIT keysReturned();
        return true;
    default:
        return false;
    }
}

bool AlternateView::focusAlternate(int index)
{
    if (!m_scroll || index < 0 || index >= m_alternates.size())
        return false;
    // Tiles are made without gaps: with 10 made, asking for index 12 makes 10, 11 and 12.
    while (m_tiles.size() <= index)
        appendTile();
    AlternateTile *tile = m_tiles.at(index);
    // Placed before it is scrolled to: a tile made just now has no place yet.
    m_tileLayout->activate();
    m_scroll->ensureWidgetVisible(tile, 0, 0);
    tile->replaceButton()->setFocus(Qt::TabFocusReason);
    return true;
}

int AlternateView::focusedAlternate() const
{
    for (const AlternateTile *tile : m_tiles)
        if (tile->hasKeys())
            return tile->index();
    return -1;
}

// Makes the tile for the next alternate, so m_tiles[i] belongs to m_alternates[i]. There must be
// one left: callers check the count first, as this does not.
void AlternateView::appendTile()
{
    const int i = int(m_tiles.size());
    auto *tile = new AlternateTile(m_alternates.at(i), i, m_inventoryIn24Hours, m_height, m_width,
                                   [this](int index) {
                                       if (m_onReplace)
                                           m_onReplace(index);
                                   },
                                   m_tileLayout->parentWidget());
    // The i tiles already made fill the places before it, so position i lies right before the
    // spacer.
    m_tileLayout->insertWidget(i, tile);
    tile->replaceButton()->installEventFilter(this);
    // A tile made late still follows the one above it on Tab.
    if (!m_tiles.isEmpty())
        QWidget::setTabOrder(m_tiles.last()->replaceButton(), tile->replaceButton());
    // Appended after the tab order is set, because last() there must still be the tile above.
    m_tiles.append(tile);
    // The height is still 0 while the constructor makes the first tile, and the spacer is then
    // sized there. Later each tile takes its share from the spacer: 11 made of 50 at 80 pixels
    // leave 39 * 80 = 3120, so the scroll range holds steady.
    if (m_tileHeight > 0) {
        m_notYetMade->changeSize(0, m_tileHeight * int(m_alternates.size() - m_tiles.size()), QSizePolicy::Minimum,
                                 QSizePolicy::Fixed);
        // A layout does not notice a spacer's changed size until it is invalidated.
        m_tileLayout->invalidate();
    }
    // A child added to a parent already on screen starts hidden, and focusAlternate() needs it
    // visible to give it the focus. Before the list is shown this is not needed: the tiles appear
    // with it.
    if (m_scroll && m_scroll->widget() && m_scroll->widget()->isVisible())
        tile->show();
}

// Only ever adds tiles, so scrolling back makes none. The count is read afresh on each turn of the
// loop, which keeps it right if adding a tile changes the scroll range and calls this again.
void AlternateView::makeTilesInView()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // During a resize one of the two may still hold the old size; taking the larger can make a
    // tile too many but not leave a gap.
    const int viewport = qMax(m_scroll->viewport()->height(), bar->pageStep());
    // What is in view: scrolling makes a tile or two at a time, each before
    // the frame that shows it; a drag to the end the rest.
    const int reach = bar->value() + viewport;
    // Rounds up so that a tile partly in view counts: at scroll value 100 with a viewport of 400
    // and tiles of 80, reach is 500 and (500 + 79) / 80 = 7. The number of alternates is the upper
    // limit.
    const int needed = qMin(int(m_alternates.size()), (reach + m_tileHeight - 1) / m_tileHeight);
    while (m_tiles.size() < needed)
        appendTile();
}
