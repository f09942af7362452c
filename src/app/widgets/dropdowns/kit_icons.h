#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The small line icons of the dropdowns, menus, drafts and history controls,
// drawn as vectors so they look the same at every size and need no font.
class KitIcons {
public:
    enum class Kind {
        ArrowDropDown,      // filled triangle pointing down
        ArrowDropUp,        // filled triangle pointing up
        KeyboardArrowDown,  // chevron down
        KeyboardArrowUp,    // chevron up
        UnfoldMore,         // up-and-down arrows (no sort)
        ArrowUpwardSmall,   // small arrow up (ascending)
        ArrowDownwardSmall, // small arrow down (descending)
        ArrowUpward,
        ArrowDownward,
        MoreVert,
        Close,
        Check,
        Search,
        Refresh,
        Calendar,
        Person,
        Phone,
        FileCopy,
        Drafts,
        FirstPage,
        LastPage,
        ChevronLeft,
        ChevronRight,
    };

    static QPixmap pixmap(Kind kind, int size, const QColor &color, qreal devicePixelRatio = 1.0);
    static QIcon icon(Kind kind, const QColor &color);
    static QString name(Kind kind);
};
