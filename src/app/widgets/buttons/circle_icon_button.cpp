/*
 * Paints a disc of fixed diameter with an icon centred on it, and narrows pointer hits to that
 * disc. Painting reads focus and enabled state afresh, so no look is stored here. Key presses go
 * to clickOnPlainEnter first and reach QAbstractButton when it declines them.
 */
#include "widgets/buttons/circle_icon_button.h"

#include "widgets/buttons/enter_press.h"
#include "widgets/styles.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

CircleIconButton::CircleIconButton(const QIcon &icon, double glyphSize, const QColor &fill, int diameter,
                                   QWidget *parent)
    : QAbstractButton(parent), m_fill(fill), m_glyphSize(glyphSize), m_diameter(diameter)
{
    setIcon(icon);
    setIconSize(QSize(qRound(glyphSize), qRound(glyphSize)));
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
}

void CircleIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(hasFocus() ? QColor(AppColors::focus) : m_fill);
    p.drawEllipse(QRectF(rect()));
    const QSize glyph = iconSize();
    // A 24-wide glyph in a 40-wide button starts at (40 - 24) / 2 = 8.
    const QRect target(QPoint((width() - glyph.width()) / 2, (height() - glyph.height()) / 2), glyph);
    icon().paint(&p, target, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

bool CircleIconButton::event(QEvent *event)
{
    // The label shows under the icon rather than at the pointer.
    if (event->type() == QEvent::ToolTip) {
        if (!toolTip().isEmpty())
            QToolTip::showText(mapToGlobal(QPoint(0, height() + 2)), toolTip(), this);
        // Taken even with no text, so the base class never places a tooltip itself.
        return true;
    }
    return QAbstractButton::event(event);
}

bool CircleIconButton::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    const double r = width() / 2.0;
    // Squares spare a root: at diameter 40, an offset of (12, 16) gives 400 = 20², still a hit.
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void CircleIconButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnPlainEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}
