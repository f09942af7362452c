/*
 * Paints SKU cards in an item view, each either a spinner or a rounded tile with text lines and,
 * under the pointer, two buttons. paint() asks the model which kind a row is and passes the JSON
 * record to paintCard(), which gets its texts from lines() and its positions from the rect
 * helpers. Those helpers derive everything from the card rect, so drawing and hit testing agree if
 * both start from the same rect. Hover row, hovered part and spinner angle are members read while
 * painting, so a change to them shows only after a repaint.
 */
#include "sku/views/grid_item_widget.h"

#include "sku/models/sku_card_model.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/styles.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

// One line of the card. The strings are read as Latin-1, and the number of entries in the table
// also sets the vertical centring in lineRect().
struct LineRule {
    const char *key;
    const char *missingText;
    const char *toolTipMissing; // null: the line has no tooltip
};

// The card's lines from top to bottom.
constexpr LineRule kLines[] = {
    {"medicine_name", "Product name is missing", "medicine name is missing"},
    {"marketed_by", "marketed by is missing", "Market by is missing"},
    {"category", "category is missing", nullptr},
    {"salt_composition", "Salt missing", "Salt is missing"},
    {"packagingType", "packagingType is missing", nullptr},
};

// Null, absent, array and object values all become an empty string, which lines() treats as
// missing. Zero and false do count as present, as "0" and "false".
QString presentText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Fifteen significant digits keep 0.1 as "0.1", where seventeen would show rounding noise, and
    // a whole number such as 12 gets no decimal point.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

} // namespace

GridItemWidget::GridItemWidget(QObject *parent) : QStyledItemDelegate(parent) {}

QList<GridItemWidget::Line> GridItemWidget::lines(const QJsonObject &record)
{
    QList<Line> result;
    bool first = true;
    for (const LineRule &rule : kLines) {
        const QString value = presentText(record.value(QLatin1String(rule.key)));
        Line line;
        line.bold = first;
        line.missing = value.isEmpty();
        line.text = line.missing ? QString::fromLatin1(rule.missingText) : value;
        // A line without a tooltip rule keeps an empty toolTip even when its value is present.
        if (rule.toolTipMissing)
            line.toolTip = line.missing ? QString::fromLatin1(rule.toolTipMissing) : value;
        result.append(line);
        first = false;
    }
    return result;
}

QRect GridItemWidget::editButtonRect(const QRect &cardRect)
{
    // QRect::right() is the last pixel inside the rect, hence the + 1. With a card spanning x 0 to
    // 199 and a side of 30, the button starts at 166 and ends at 195, leaving 4 pixels free.
    const int x = cardRect.right() - 4 - kButtonSide + 1;
    const int y = cardRect.center().y() - kButtonSide;
    return QRect(x, y, kButtonSide, kButtonSide);
}

QRect GridItemWidget::statementButtonRect(const QRect &cardRect)
{
    // Moving down by exactly one side makes the two buttons meet at the card's middle without
    // overlapping.
    return editButtonRect(cardRect).translated(0, kButtonSide);
}

int GridItemWidget::lineHeight(const QFont &font)
{
    return QFontMetrics(font).height() + 6;
}

QFont GridItemWidget::lineFont(const QFont &base, bool bold)
{
    QFont font = base;
    font.setFamily(Styles::fontFamily());
    font.setPixelSize(bold ? 15 : 14);
    font.setBold(bold);
    return font;
}

QRect GridItemWidget::lineRect(const QRect &cardRect, int line, int height)
{
    // The button column is kept free even when no buttons are drawn, so the text does not shift or
    // re-elide on hover.
    const int width = cardRect.width() - 2 * kPadding - kButtonSide - 4;
    const int top = cardRect.top() + (cardRect.height() - height * int(std::size(kLines))) / 2;
    return QRect(cardRect.left() + kPadding, top + line * height, qMax(1, width), height);
}

QSize GridItemWidget::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_cardSize;
}

void GridItemWidget::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only the cell's corner is used; the size comes from m_cardSize, as in sizeHint(), so a
    // larger cell leaves blank space instead of stretching the card.
    const QRect card(option.rect.topLeft(), m_cardSize);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(SkuCardModel::IsSpinnerRole).toBool()) {
        // A third of the shorter edge, capped at 40: a card 90 high gets 30, one 150 high gets 40.
        const int side = qMin(40, qMin(card.width(), card.height()) / 3);
        const QRect spinner(card.center() - QPoint(side / 2, side / 2), QSize(side, side));
        BusySpinner::paintSpinner(*painter, spinner, Qt::black, 3, m_angle);
    } else {
        paintCard(painter, card, index.data(SkuCardModel::RecordRole).toJsonObject(), index.row() == m_hoverRow);
    }
    painter->restore();
}

void GridItemWidget::paintCard(QPainter *painter, const QRect &rect, const QJsonObject &record, bool hovered) const
{
    QPainterPath tile;
    // The half-pixel inset keeps the antialiased edge inside the card's rect.
    tile.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter->fillPath(tile, QColor(kTile));

    const QFont regular = lineFont(painter->font(), false);
    const QFont bold = lineFont(painter->font(), true);
    // The larger bold font sets the height for all lines, which keeps the spacing even when the
    // first line is missing and drawn in italics.
    const int height = lineHeight(bold);
    const QList<Line> shown = lines(record);
    for (int i = 0; i < shown.size(); ++i) {
        const Line &line = shown.at(i);
        QFont font = line.bold ? bold : regular;
        if (line.missing) {
            font.setBold(false);
            font.setItalic(true);
        }
        painter->setFont(font);
        QColor colour = line.missing ? QColor(kMissingGrey) : (i == 0 ? QColor(Qt::black) : QColor(kValueGrey));
        painter->setPen(colour);
        const QRect box = lineRect(rect, i, height);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(line.text, Qt::ElideRight, box.width()));
    }
    if (hovered) {
        paintButton(painter, editButtonRect(rect), true, m_hoverPart == Part::Edit);
        paintButton(painter, statementButtonRect(rect), false, m_hoverPart == Part::Statement);
    }
}

void GridItemWidget::paintButton(QPainter *painter, const QRect &rect, bool edit, bool highlighted) const
{
    if (highlighted) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x1F, 0x00, 0x00, 0x14));
        painter->drawEllipse(rect);
    }
    const QColor colour = highlighted ? QColor(AppColors::darkGreen) : QColor(AppColors::grey);
    // The icon is requested at the device's pixel ratio to stay sharp on high-density screens,
    // while the target rect below stays in logical pixels. A painter without a device falls back
    // to 1.0.
    const QPixmap icon = AppIcons::pixmap(edit ? AppIcons::Kind::Edit : AppIcons::Kind::Document, kIconSize, colour,
                                          painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    const QRect target(rect.center() - QPoint(kIconSize / 2, kIconSize / 2), QSize(kIconSize, kIconSize));
    painter->drawPixmap(target, icon);
}
