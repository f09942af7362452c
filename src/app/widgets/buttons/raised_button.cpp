/*
 * Keeps the state of a filled button and paints it from that state. Clicks from mouse or keyboard
 * meet in handleClicked, which drops them while busy or not pressable, then emits pressedAction
 * and calls the virtual onPressed. Setters store a value and ask for a repaint; paintEvent picks
 * the fill through currentBackground. Focus and enabled changes go through updateLook, which also
 * adjusts the shadow, so fill and shadow follow the same focus test.
 */
#include "widgets/buttons/raised_button.h"

#include "widgets/buttons/enter_press.h"
#include "widgets/busy_spinner.h"
#include "widgets/rounded_shadow_effect.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

RaisedButton::RaisedButton(const QString &label, QWidget *parent)
    : QPushButton(label, parent),
      m_background(AppColors::teal),
      m_disabledBackground(0xE0, 0xE0, 0xE0),
      m_labelStyle(Styles::buttonTextStyle()),
      m_spinTimer(new QTimer(this)),
      m_shadow(new RoundedShadowEffect(5, this))
{
    // Inside dialogs a focused QPushButton would otherwise also be the
    // dialog's default button and take Enter twice.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_shadow->setColor(QColor(0, 0, 0, 90));
    // The widget takes ownership of the effect; m_shadow stays valid as long as no other effect is
    // set.
    setGraphicsEffect(m_shadow);
    // 30 degrees every 40 ms makes a full turn in 12 ticks, about half a second.
    m_spinTimer->setInterval(40);
    connect(m_spinTimer, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &RaisedButton::handleClicked);
    setFont(m_labelStyle.font());
    // Gives the shadow its first blur and offset, which are otherwise set only on focus or enabled
    // changes.
    updateLook();
}

void RaisedButton::setLoading(bool loading)
{
    // Repeating the current state must not touch the enabled flag, which the caller may have set
    // for other reasons.
    if (m_loading == loading)
        return;
    m_loading = loading;
    if (m_disabledWhileLoading)
        setEnabled(!loading);
    if (loading)
        m_spinTimer->start();
    else
        m_spinTimer->stop();
    setCursor(loading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void RaisedButton::setDisabledWhileLoading(bool disabled)
{
    m_disabledWhileLoading = disabled;
    // Applies at once when already busy; passing false here does not enable the button again.
    if (disabled && m_loading)
        setEnabled(false);
}

void RaisedButton::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

void RaisedButton::setDisabledBackground(const QColor &color)
{
    m_disabledBackground = color;
    update();
}

void RaisedButton::setRadius(double radius)
{
    m_radius = radius;
    m_shadow->setCornerRadius(radius);
    update();
}

void RaisedButton::setLabelStyle(const TextStyle &style)
{
    m_labelStyle = style;
    setFont(style.font());
    // sizeHint depends on the label font, so layouts have to ask for it again.
    updateGeometry();
    update();
}

void RaisedButton::setSpinnerGeometry(double diameter, double stroke)
{
    m_spinnerDiameter = diameter;
    m_spinnerStroke = stroke;
    update();
}

void RaisedButton::setShowsFocus(bool shows)
{
    m_showsFocus = shows;
    updateLook();
}

bool RaisedButton::showsFocusLook() const
{
    return m_showsFocus && hasFocus();
}

QColor RaisedButton::currentBackground() const
{
    // The order matters: focus wins over everything, and the disabled colour is left out while
    // busy so that the spinner stands on the button's own colour.
    if (showsFocusLook())
        return QColor(AppColors::focus);
    if (!isEnabled() && !m_loading)
        return m_disabledBackground;
    return m_background;
}

double RaisedButton::currentElevation() const
{
    return showsFocusLook() ? kElevationFocused : kElevationNormal;
}

QSize RaisedButton::sizeHint() const
{
    const QFontMetrics fm(m_labelStyle.font());
    // Leaves 16 on each side of the text; a 20-wide label gives 52, which the minimum raises to
    // 64.
    const int w = fm.horizontalAdvance(text()) + 32;
    const int h = fm.height() + 16;
    return {qMax(64, w), qMax(36, h)};
}

QSize RaisedButton::minimumSizeHint() const
{
    return {24, 24};
}

void RaisedButton::onPressed()
{
    if (m_action)
        m_action();
}

void RaisedButton::handleClicked()
{
    if (m_loading || !m_pressable)
        return;
    // A slot connected to pressedAction may delete the button; onPressed must not run on it then.
    QPointer<RaisedButton> self(this);
    Q_EMIT pressedAction();
    if (self)
        onPressed();
}

void RaisedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    QColor fill = currentBackground();
    if (isDown() && !m_loading)
        fill = fill.darker(110);
    p.fillPath(path, fill);
    if (m_loading) {
        // With no diameter set, a 40-high button gets a spinner of 20.
        const double d = m_spinnerDiameter > 0 ? m_spinnerDiameter : height() / 2.0;
        const QRectF sr((width() - d) / 2, (height() - d) / 2, d, d);
        BusySpinner::paintSpinner(p, sr, Styles::buttonLoadingColor(), m_spinnerStroke, m_spinAngle);
        // Leaves before the label is drawn, so the spinner stands alone.
        return;
    }
    QColor textColor = m_labelStyle.color;
    if (!isEnabled())
        textColor = QColor(0, 0, 0, 97);
    p.setPen(textColor);
    p.setFont(m_labelStyle.font());
    const QRect textRect = rect().adjusted(8, 0, -8, 0);
    // A label too long for the space between the 8-wide margins ends in an ellipsis.
    const QString shown = p.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignCenter, shown);
}

void RaisedButton::keyPressEvent(QKeyEvent *event)
{
    if (clickOnPlainEnter(this, event))
        return;
    // Other keys, Space among them, keep QPushButton's own handling.
    QPushButton::keyPressEvent(event);
}

void RaisedButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    updateLook();
}

void RaisedButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    updateLook();
}

void RaisedButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // Covers setEnabled calls from anywhere, including those made by setLoading.
    if (event->type() == QEvent::EnabledChange)
        updateLook();
}

void RaisedButton::updateLook()
{
    const double elevation = currentElevation();
    m_shadow->setBlurRadius(elevation);
    // Blur 8 drops the shadow by about 2.7, blur 2 by about 0.7.
    m_shadow->setOffset(0, elevation / 3.0);
    update();
}
