#pragma once

#include <QWidget>

// The dialog of the given type that is open over the window now.
template <class T>
T *openDialog(QWidget *window)
{
    for (T *d : window->findChildren<T *>())
        if (d->isVisible())
            return d;
    return nullptr;
}
