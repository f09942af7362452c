/*
 * Keeps a drop-down panel attached to its control as an overlay inside the control's window. The
 * constructor adopts the panel, watches the anchor and its parents, then places everything through
 * reposition(), which runs again when a watched widget moves, resizes, shows or hides. Presses
 * outside end in outsideClicked by one of two routes: mousePressEvent() with a barrier, the
 * application-wide event filter without one.
 */
#include "widgets/dropdowns/dropdown_layer.h"

#include <QApplication>
#include <QMouseEvent>

DropdownLayer::DropdownLayer(QWidget *anchor, QWidget *panel, Placement placement, bool barrier)
    : QWidget(anchor ? anchor->window() : nullptr),
      m_anchor(anchor),
      m_window(anchor ? anchor->window() : nullptr),
      m_panel(panel),
      m_placement(std::move(placement)),
      m_barrier(barrier)
{
    setObjectName(QStringLiteral("dropdownLayer"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The panel becomes a child of the layer and is destroyed with it; it must not be null.
    m_panel->setParent(this);
    watchAncestors();
    if (!m_barrier)
        qApp->installEventFilter(this);
    // The layer is a child of the window, not of the anchor, so the anchor's end has to be tied to
    // it explicitly.
    if (m_anchor)
        connect(m_anchor, &QObject::destroyed, this, &QObject::deleteLater);
    reposition();
    show();
    raise();
}

DropdownLayer::~DropdownLayer()
{
    if (!m_barrier && qApp)
        qApp->removeEventFilter(this);
}

void DropdownLayer::watchAncestors()
{
    // An ancestor that moves carries the anchor along without any Move event for the anchor
    // itself, so the whole chain up to the window is watched.
    for (QWidget *w = m_anchor; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched << w;
        if (w == m_window)
            break;
    }
}

void DropdownLayer::reposition()
{
    if (!m_anchor || !m_window) {
        hide();
        return;
    }
    // The panel is not shown while its control is off screen.
    const bool anchorShown = m_anchor->isVisible();
    // A panel that already has a size keeps it; the size hint serves only while its width or
    // height is zero.
    const QSize panelSize = m_panel->size().isValid() && !m_panel->size().isEmpty() ? m_panel->size()
                                                                                     : m_panel->sizeHint();
    const QRect anchorRect(m_anchor->mapTo(m_window, QPoint(0, 0)), m_anchor->size());
    const QPoint topLeft = m_placement ? m_placement(anchorRect, panelSize) : anchorRect.bottomLeft();
    if (m_barrier) {
        // The layer starts at the window's origin, so window coordinates also fit the panel inside
        // it.
        setGeometry(m_window->rect());
        m_panel->setGeometry(QRect(topLeft, panelSize));
    } else {
        // Here the layer shrinks to the panel, which leaves the rest of the window free to receive
        // its own presses.
        setGeometry(QRect(topLeft, panelSize));
        m_panel->setGeometry(rect());
    }
    m_panel->setVisible(anchorShown);
    if (!m_barrier)
        setVisible(anchorShown);
    raise();
}

bool DropdownLayer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The application filter brings events of unrelated widgets too, the layer's own among
        // them. Only the watched chain counts, so the setGeometry() calls in reposition() do not
        // lead back here.
        if (m_watched.contains(qobject_cast<QWidget *>(watched)))
            reposition();
        break;
    case QEvent::MouseButtonPress:
        if (!m_barrier && watched->isWidgetType()) {
            // A press that propagates to parents passes here once per widget; the
            // receiver of outsideClicked closes once.
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint global = mouse->globalPosition().toPoint();
            const bool inPanel = isVisible() && rect().contains(mapFromGlobal(global));
            const bool inAnchor = m_anchor && m_anchor->rect().contains(m_anchor->mapFromGlobal(global));
            // Queued, so the signal goes out after the press has been delivered and a receiver may
            // delete the layer.
            if (!inPanel && !inAnchor)
                QMetaObject::invokeMethod(this, &DropdownLayer::outsideClicked, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DropdownLayer::mousePressEvent(QMouseEvent *event)
{
    // Only a barrier layer receives presses outside its panel.
    event->accept();
    // A press that the panel's widgets ignore also propagates up to here, hence the test against
    // the panel's rectangle.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        Q_EMIT outsideClicked();
}

DropdownLayer::Placement DropdownLayer::belowLeft(int gap)
{
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: an anchor at y 10 and
    // 30 high has bottom 39, and a gap of 4 puts the panel at y 44.
    return [gap](const QRect &anchor, const QSize &) { return QPoint(anchor.left(), anchor.bottom() + 1 + gap); };
}

DropdownLayer::Placement DropdownLayer::belowRight(int gap)
{
    // Lines up the right edges: an anchor at x 100 and 50 wide has right() 149, so a panel 80 wide
    // starts at 149 + 1 - 80 = 70 and also ends at 149.
    return [gap](const QRect &anchor, const QSize &panel) {
        return QPoint(anchor.right() + 1 - panel.width(), anchor.bottom() + 1 + gap);
    };
}
