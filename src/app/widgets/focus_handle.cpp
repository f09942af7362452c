#include "widgets/focus_handle.h"

#include "widgets/focus_helper.h"

#include <QWidget>

void FocusHandle::bind(QWidget *widget)
{
    m_widget = widget;
}

void FocusHandle::unbind(QWidget *widget)
{
    if (m_widget == widget)
        m_widget = nullptr;
}

void FocusHandle::unbind()
{
    m_widget = nullptr;
}

QWidget *FocusHandle::widget() const
{
    return m_widget.data();
}

bool FocusHandle::isBound() const
{
    return !m_widget.isNull();
}

bool FocusHandle::canRequestFocus() const
{
    return m_widget && FocusHelper::canTakeFocus(m_widget);
}

bool FocusHandle::isAboutToBeShown() const
{
    // A widget just added to a shown layout is shown by a queued call; the
    // deferred request of FocusHelper runs after it and finds it visible.
    if (!m_widget || m_widget->isVisible() || m_widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return false;
    const QWidget *parent = m_widget->parentWidget();
    if (!parent || !parent->isVisible() || !m_widget->isEnabled())
        return false;
    const QWidget *target = m_widget;
    while (target->focusProxy())
        target = target->focusProxy();
    return target->focusPolicy() != Qt::NoFocus;
}

bool FocusHandle::hasFocus() const
{
    return m_widget && m_widget->hasFocus();
}

bool FocusHandle::requestFocus(int delayMs) const
{
    if (!canRequestFocus() && !isAboutToBeShown())
        return false;
    FocusHelper::requestFocusSafely(m_widget, delayMs);
    return true;
}
