/*
 * Turns mouse and key events into the signals activated and moveRequested, leaving it to the
 * receivers to open a record or move the focus. A press only sets m_pressed; the release decides
 * whether it was a tap. Each focus change runs applyLook again, which picks the frame colour from
 * hasFocus().
 */
#include "widgets/history/history_card.h"

#include "widgets/styles.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

const QColor kHighlight(0xFFE0E0E0);

} // namespace

HistoryCard::HistoryCard(bool highlighted, Qt::KeyboardModifiers passedModifiers, QWidget *parent)
    : QFrame(parent), m_highlighted(highlighted), m_passed(passedModifiers)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    applyLook();
}

void HistoryCard::applyLook()
{
    QPalette shade = palette();
    shade.setColor(QPalette::Window, m_highlighted ? kHighlight : QColor(Qt::white));
    setPalette(shade);
    // The focused card is framed, so the keys can be followed.
    const QString border = hasFocus() ? QColor(AppColors::focus).name() : QStringLiteral("transparent");
    // The unfocused border is transparent rather than absent, so the card keeps its 2px edge and
    // its contents do not shift when focus arrives.
    setStyleSheet(QStringLiteral("HistoryCard { border: 2px solid %1; }").arg(border));
}

void HistoryCard::keyPressEvent(QKeyEvent *event)
{
    // The base handler ignores the key, so it travels on to the parent widgets, even for Enter or
    // the arrows.
    if (event->modifiers() & m_passed) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        // A held key opens the record once; its repeats are still accepted, so they do not reach
        // the parent.
        if (!event->isAutoRepeat())
            Q_EMIT activated();
        return;
    case Qt::Key_Up:
        event->accept();
        Q_EMIT moveRequested(-1);
        return;
    case Qt::Key_Down:
        event->accept();
        Q_EMIT moveRequested(1);
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void HistoryCard::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void HistoryCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the card before letting go cancels the tap.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (tap)
        Q_EMIT activated();
}

void HistoryCard::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    applyLook();
}

void HistoryCard::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    applyLook();
}
