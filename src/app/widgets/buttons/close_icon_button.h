#pragma once

#include <QColor>

class QToolButton;
class QWidget;

// The close cross of a dialog's heading: a flat icon button with a hand
// pointer and the tooltip "Close". The caller connects what closing does.
QToolButton *closeIconButton(const QColor &colour, int iconSize, QWidget *parent);
