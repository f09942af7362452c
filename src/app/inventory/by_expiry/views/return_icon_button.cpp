/*
 * Draws a small clickable arrow whose colour follows the pointer. The enter and leave events set
 * the hover flag and ask for a repaint, and painting takes its colour from that flag through
 * currentColor. A click runs the stored callback, if there is one.
 */
#include "inventory/by_expiry/views/return_icon_button.h"

#include "widgets/app_icons.h"
#include "widgets/styles.h"

#include <QEnterEvent>
#include <QPainter>
#include <QTransform>

namespace InventoryByExpiry {

ReturnIconButton::ReturnIconButton(std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("returnIconButton"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    // Clicking the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the tap may rebuild the row that owns this button.
        const std::function<void()> tap = m_onTap;
        if (tap)
            tap();
    });
}

QColor ReturnIconButton::currentColor() const
{
    return m_hovered ? QColor(AppColors::focus) : QColor(AppColors::grey);
}

QSize ReturnIconButton::sizeHint() const
{
    return {kSize, kSize};
}

void ReturnIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Mirrored left to right, so the arrow points back.
    const QPixmap arrow = AppIcons::pixmap(AppIcons::Kind::ReturnArrow, kIconSize, currentColor(), devicePixelRatioF())
                              .transformed(QTransform::fromScale(-1, 1));
    // Centres the icon: (24 - 16) / 2 leaves 4 pixels on each side.
    const QPoint at((width() - kIconSize) / 2, (height() - kIconSize) / 2);
    painter.drawPixmap(QRect(at, QSize(kIconSize, kIconSize)), arrow);
}

void ReturnIconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    // Without this the new colour would wait for some later repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void ReturnIconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace InventoryByExpiry
