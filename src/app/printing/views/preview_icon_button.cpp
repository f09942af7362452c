/*
 * Draws the button by hand and sorts its keys: a plain Enter is tried first as a click, arrows and
 * Escape are handed back to the parent widget, and other keys, Space included, get the toolkit's
 * button handling.
 */
#include "printing/views/preview_icon_button.h"

#include "widgets/buttons/enter_press.h"

#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int kPadding = 8;
constexpr double kRadius = 8;
} // namespace

PreviewIconButton::PreviewIconButton(const QIcon &icon, double iconSize, const QColor &focusColor,
                                     double focusFillOpacity, QWidget *parent)
    : QAbstractButton(parent), m_iconSize(iconSize), m_focusColor(focusColor), m_focusFillOpacity(focusFillOpacity)
{
    setIcon(icon);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void PreviewIconButton::setIconSize(double size)
{
    m_iconSize = size;
    // The size hint depends on the icon size, so the layout has to ask again; the repaint covers
    // the case where the widget's size stays the same.
    updateGeometry();
    update();
}

QSize PreviewIconButton::sizeHint() const
{
    // An icon size of 24 gives a side of 24 + 16 = 40; zero or less counts as 1 and gives 17.
    const int side = qMax(1, qRound(m_iconSize)) + 2 * kPadding;
    return {side, side};
}

void PreviewIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (showsFocusLook()) {
        QColor fill = m_focusColor;
        fill.setAlphaF(float(m_focusFillOpacity));
        painter.setPen(QPen(m_focusColor, 2));
        painter.setBrush(fill);
        // The 2 pixel pen is centred on the outline, so the inset of 1 keeps its outer half inside
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
    const int side = qMax(1, qRound(m_iconSize));
    const QRect target((width() - side) / 2, (height() - side) / 2, side, side);
    icon().paint(&painter, target);
}

void PreviewIconButton::keyPressEvent(QKeyEvent *event)
{
    if (clickOnPlainEnter(this, event))
        return;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Escape:
        // The page moves along its ring and closes; the toolkit's own moves would skip it.
        event->ignore();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}
