#pragma once

#include "core/views/flash_bar.h"

#include <QString>
#include <QWidget>

// The text of the flash bar shown over the window; empty when none is shown.
inline QString flashText(QWidget *window)
{
    const FlashBar *bar = window ? FlashBar::current(window) : nullptr;
    return bar ? bar->text() : QString();
}
