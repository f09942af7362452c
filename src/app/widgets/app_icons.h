#pragma once

#include <QColor>
#include <QIcon>

// Small line icons drawn in code, in any colour, so controls need no icon files.
class AppIcons {
public:
    enum class Kind {
        Close,
        Delete,
        Add,
        ArrowBack,
        ArrowForward,
        ChevronLeft,
        ChevronRight,
        ChevronDown,
        ChevronUp,
        Truck,
        Search,
        Print,
        Edit,
        Save,
        Check,
        Warning,
    };
    static QIcon icon(Kind kind, const QColor &color = Qt::black);
    static QPixmap pixmap(Kind kind, const QColor &color, int size);
};
