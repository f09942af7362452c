/*
 * Watches events across the application and paints a border over the focused control after it has
 * painted itself. Focus changes merely request a repaint; the drawing happens in the paint event
 * that follows.
 */
#include "widgets/focus_frame.h"

#include "widgets/styles.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QWidget>

FocusFrame::FocusFrame(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("focusFrame"));
}

void FocusFrame::install()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The application object owns the frame, so looking among its direct children tells whether
    // one is already installed. Without a QApplication nothing happens.
    if (!app || app->findChild<FocusFrame *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new FocusFrame(app));
}

// Subclasses of these controls match too. The widget must not be null, because its property is
// read directly.
bool FocusFrame::isFramed(const QWidget *widget)
{
    // The kit's buttons show their focus by colour already; a control of
    // its own kind asks for the frame with the property.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QCheckBox *>(widget)
           || qobject_cast<const QRadioButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget) || widget->property("focusFramed").toBool();
}

bool FocusFrame::eventFilter(QObject *watched, QEvent *event)
{
    // An application-wide filter sees a great many events, so the cheap type test comes first.
    const QEvent::Type type = event->type();
    if ((type != QEvent::Paint && type != QEvent::FocusIn && type != QEvent::FocusOut) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (!isFramed(widget))
        return QObject::eventFilter(watched, event);
    if (type != QEvent::Paint) {
        // The frame comes and goes with the focus.
        widget->update();
        return QObject::eventFilter(watched, event);
    }
    if (!widget->hasFocus())
        return QObject::eventFilter(watched, event);
    // The control paints first, the frame over it.
    static_cast<QObject *>(widget)->event(event);
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(AppColors::focus), kWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its line, so moving in by half of 2 keeps the whole stroke inside the
    // widget.
    const qreal inset = kWidth / 2.0;
    painter.drawRect(QRectF(widget->rect()).adjusted(inset, inset, -inset, -inset));
    // The control has already painted; passing the event on would paint it again over the frame.
    return true;
}
