/*
 * Lays a frameless modal dialog exactly over the caller's window, paints a veil and places one
 * card on it. An event filter on that window makes the dialog follow it when it moves or is
 * resized, and each resize of the dialog places the card again. Without a window the primary
 * screen's available area is covered instead.
 */
#include "widgets/dialogs/overlay_dialog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

OverlayDialog::OverlayDialog(QWidget *context, QWidget *card)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_context(context),
      m_window(context ? context->window() : nullptr),
      m_veil(0, 0, 0, 138)
{
    // Lets the covered window show through wherever the veil is not opaque.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(true);
    if (m_window)
        m_window->installEventFilter(this);
    // Inside this constructor the virtual layoutCard resolves to this class's version; a
    // subclass's own layout applies only to later calls, such as the one in showEvent.
    if (card)
        setCard(card);
}

void OverlayDialog::setCard(QWidget *card)
{
    // Without this test, setting the same card again would delete it and then go on using it.
    if (m_card == card)
        return;
    delete m_card;
    m_card = card;
    if (m_card)
        m_card->setParent(this);
    layoutCard();
}

void OverlayDialog::setVeilColor(const QColor &color)
{
    m_veil = color;
    update();
}

void OverlayDialog::setPlacement(Placement placement, const QPointF &offset)
{
    m_placement = placement;
    m_offset = offset;
    layoutCard();
}

// Works before the window is shown, since only a width above 0 is required; the fixed size is the
// last resort when there is no screen.
QSizeF OverlayDialog::areaSize() const
{
    if (m_window && m_window->width() > 0)
        return m_window->size();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().size();
    return {1280, 800};
}

void OverlayDialog::coverWindow()
{
    QRect area;
    // A top-level dialog is positioned in screen coordinates, so the window's own origin has to be
    // mapped to them.
    if (m_window && m_window->isVisible())
        area = QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid() && geometry() != area)
        setGeometry(area);
}

void OverlayDialog::layoutCard()
{
    if (!m_card)
        return;
    // The size must be settled first because centring depends on it: a card 400 wide in a dialog
    // 1,000 wide goes to x = 300.
    m_card->adjustSize();
    const QSize s = m_card->size();
    if (m_placement == Placement::Centre)
        m_card->move((width() - s.width()) / 2, (height() - s.height()) / 2);
    else
        m_card->move(qRound(m_offset.x()), qRound(m_offset.y()));
}

void OverlayDialog::showEvent(QShowEvent *event)
{
    // The dialog takes its final size before the card is centred in it.
    coverWindow();
    layoutCard();
    QDialog::showEvent(event);
}

void OverlayDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutCard();
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    if (m_veil.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), m_veil);
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    // Presses a child leaves unhandled arrive here as well, so the position is tested against the
    // card. With no card, the whole area counts as outside.
    const bool outside = !m_card || !m_card->geometry().contains(event->position().toPoint());
    if (outside && m_dismissOutside && event->button() == Qt::LeftButton) {
        event->accept();
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && isVisible() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        coverWindow();
    // The event is only observed and passed on, so the window still handles its own move or
    // resize.
    return QDialog::eventFilter(watched, event);
}
