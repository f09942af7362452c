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

bool FocusHandle::hasFocus() const
{
    return m_widget && m_widget->hasFocus();
}

bool FocusHandle::requestFocus(int delayMs) const
{
    if (!canRequestFocus())
        return false;
    FocusHelper::requestFocusSafely(m_widget, delayMs);
    return true;
}
