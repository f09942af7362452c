#pragma once

#include <QPixmap>
#include <QSize>

// The application's icon drawn at a size, sharp at the screen's pixel ratio;
// a transparent pixmap when the picture cannot be read.
QPixmap appIconPixmap(QSize size, qreal devicePixelRatio);
