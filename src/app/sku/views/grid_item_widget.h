#pragma once

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

// One SKU card of the list grid, drawn over the model's record: five lines at
// its left (name, maker, category, salt, packaging), and while the pointer is
// over it a column of the edit and statement buttons at its right edge.
class GridItemWidget : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { None, Card, Edit, Statement };

    // One line of the card as shown.
    struct Line {
        QString text;
        bool missing = false;
        QString toolTip; // empty: none
        bool bold = false;
    };

    static constexpr QRgb kTile = 0xFFF2F2F2;
    static constexpr QRgb kValueGrey = 0xFF7F7F7F;
    static constexpr QRgb kMissingGrey = 0xFFBFBFBF;
    static constexpr int kButtonSide = 32;
    static constexpr int kIconSize = 16;
    static constexpr int kPadding = 12;

    explicit GridItemWidget(QObject *parent = nullptr);

    // The five lines of a record; a value counts as missing when it is absent
    // or an empty text.
    static QList<Line> lines(const QJsonObject &record);

    // Where the parts lie on a card drawn in cardRect.
    static QRect editButtonRect(const QRect &cardRect);
    static QRect statementButtonRect(const QRect &cardRect);
    static QRect lineRect(const QRect &cardRect, int line, int lineHeight);
    static int lineHeight(const QFont &font);
    // The font of the card's lines on a view of this font: the name bold.
    static QFont lineFont(const QFont &base, bool bold);

    // What the grid tells the cards about the pointer.
    void setHover(int row, Part part)
    {
        m_hoverRow = row;
        m_hoverPart = part;
    }
    int hoverRow() const { return m_hoverRow; }
    Part hoverPart() const { return m_hoverPart; }
    void setSpinnerAngle(int angle) { m_angle = angle; }
    void setCardSize(QSize size) { m_cardSize = size; }
    QSize cardSize() const { return m_cardSize; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintCard(QPainter *painter, const QRect &rect, const QJsonObject &record, bool hovered) const;
    void paintButton(QPainter *painter, const QRect &rect, bool edit, bool highlighted) const;

    QSize m_cardSize{200, 166};
    int m_hoverRow = -1;
    Part m_hoverPart = Part::None;
    int m_angle = 0;
};
