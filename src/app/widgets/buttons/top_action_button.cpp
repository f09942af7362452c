/*
 * Draws an outlined tile with icon and label and runs an action on click or Return. It derives
 * from QWidget, not from a Qt button class, so press, release and key handling are done here; both
 * input paths end in trigger, which emits triggered and then calls the stored action. The width
 * and height given at construction fix the widget's size and, through contentSize, the scale of
 * icon and text. Focus changes only request a repaint, and paintEvent works out the whole layout
 * each time.
 */
#include "widgets/buttons/top_action_button.h"

#include "widgets/styles.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

TopActionButton::TopActionButton(const QString &label, const QColor &textColor, const QColor &borderColor,
                                 const QIcon &icon, std::function<void()> onPressed, double height, double width,
                                 double sizeFactor, bool focusable, QWidget *parent)
    : QWidget(parent),
      m_label(label),
      m_textColor(textColor),
      m_borderColor(borderColor),
      m_icon(icon),
      m_action(std::move(onPressed)),
      m_width(width),
      m_height(height),
      m_sizeFactor(sizeFactor),
      m_focusable(focusable)
{
    setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Keeps at least one pixel when a computed size rounds to 0 or below.
    setFixedSize(qMax(1, qRound(width)), qMax(1, qRound(height)));
    setAccessibleName(label);
}

void TopActionButton::setLabel(const QString &label)
{
    m_label = label;
    // The accessible name has to follow the visible label, as at construction.
    setAccessibleName(label);
    update();
}

bool TopActionButton::showsFocusLook() const
{
    return m_focusable && hasFocus();
}

double TopActionButton::contentSize() const
{
    // A tile of 120 × 30 with factor 0.1 gives 15.
    return (m_width + m_height) * m_sizeFactor;
}

QSize TopActionButton::sizeHint() const
{
    return {qMax(1, qRound(m_width)), qMax(1, qRound(m_height))};
}

void TopActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = showsFocusLook();
    const double frame = focused ? 2 : 1;
    // The pen is centred on the path, so moving in by half its width keeps the whole frame inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(frame / 2, frame / 2, -frame / 2, -frame / 2);
    QPainterPath path;
    path.addRoundedRect(box, 5, 5);
    const QColor brown(AppColors::brown);
    if (focused) {
        QColor fill = brown;
        fill.setAlphaF(0.1);
        p.fillPath(path, fill);
    }
    p.setPen(QPen(focused ? brown : m_borderColor, frame));
    p.drawPath(path);

    // Icon and label spread evenly: equal space before, between and after.
    const double size = contentSize();
    const int iconSize = qMax(1, qRound(size));
    QFont font = TextStyle{m_textColor, size, focused ? 700 : 400}.font();
    // Measured with the font that is drawn: the bold label of a focused tile is usually wider,
    // which shifts the layout.
    const QFontMetricsF fm(font);
    const double available = width() - 3.0 * 2;
    double labelWidth = fm.horizontalAdvance(m_label);
    // Width 120 leaves 114 inside the margins of 3. Icon 16 and label 50 leave 48, so each gap is
    // 16: the icon starts at 19, the label at 51 and ends at 101, 16 short of the right margin.
    const double gapTotal = available - iconSize - labelWidth;
    double gap = gapTotal > 0 ? gapTotal / 3.0 : 2.0;
    // Without spare room the gaps stay at 2 and the label shrinks. Width 60 with icon 16 leaves 54
    // - 16 - 4 = 34 for the text.
    if (gapTotal <= 0)
        labelWidth = qMax(0.0, available - iconSize - 2 * gap);
    double x = 3.0 + gap;
    const QRectF iconRect(x, (height() - iconSize) / 2.0, iconSize, iconSize);
    if (!m_icon.isNull()) {
        // Icons are drawn in the tile's dark brown whatever their own colour.
        QPixmap pm = m_icon.pixmap(QSize(iconSize, iconSize));
        QPainter tint(&pm);
        // SourceIn keeps the icon's transparency and replaces its colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pm.rect(), brown);
        // Painting on the pixmap has to end before the pixmap itself is drawn.
        tint.end();
        p.drawPixmap(iconRect.toRect(), pm);
    }
    x += iconSize + gap;
    p.setFont(font);
    p.setPen(m_textColor);
    const QRectF textRect(x, 0, labelWidth, height());
    // The extra half unit keeps rounding from cutting a label that fits exactly.
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(m_label, Qt::ElideRight, labelWidth + 0.5));
}

void TopActionButton::mousePressEvent(QMouseEvent *event)
{
    // QWidget's default ignores the press, which would send it on to the parent; accepting it
    // makes the matching release arrive here.
    event->accept();
}

void TopActionButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the tile cancels the click, and other mouse buttons fall through to
    // QWidget.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        trigger();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TopActionButton::keyPressEvent(QKeyEvent *event)
{
    // Only the main Return key: the keypad's Enter carries the keypad modifier.
    if (m_focusable && event->key() == Qt::Key_Return && !(event->modifiers() & Qt::KeypadModifier)
        && !event->isAutoRepeat()) {
        event->accept();
        trigger();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TopActionButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TopActionButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TopActionButton::trigger()
{
    // A slot of triggered may delete the tile, and m_action with it, so self is tested before the
    // member is read.
    QPointer<TopActionButton> self(this);
    Q_EMIT triggered();
    if (self && m_action)
        m_action();
}

TopActionButton *topActionButton(const QString &label, const QColor &textColor, const QColor &borderColor,
                                 const QIcon &icon, std::function<void()> onPressed, double height, double width,
                                 double sizeFactor, bool focusable, QWidget *parent)
{
    return new TopActionButton(label, textColor, borderColor, icon, std::move(onPressed), height, width, sizeFactor,
                               focusable, parent);
}
