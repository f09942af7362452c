#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

// The one icon set of the application: small line icons drawn as vectors in
// code, in any colour, so they look the same at every size and need no files
// or fonts. Every pixmap is drawn once per kind, size, colour, device pixel
// ratio and mode and then comes from QPixmapCache. New icons go here.
class AppIcons {
public:
    enum class Kind {
        ArrowDropDown,      // filled triangle pointing down
        ArrowDropUp,        // filled triangle pointing up
        ChevronDown,
        ChevronUp,
        ChevronLeft,
        ChevronRight,
        UnfoldMore,         // up-and-down arrows (no sort)
        ArrowUpwardSmall,   // small arrow up (ascending)
        ArrowDownwardSmall, // small arrow down (descending)
        ArrowUpward,
        ArrowDownward,
        ArrowBack,
        ArrowForward,
        FirstPage,
        LastPage,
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
        Delete,
        Add,
        Truck,
        Print,
        Edit,
        Save,
        Warning,
        // The frame's glyphs: module icons, gear, bell and the backend badge.
        CashRegister,
        Tray,
        PurchaseBadge,
        Cubes,
        Gauge,
        Document,
        MenuBook,
        Tools,
        QuantityLimits,
        Settings,
        Bell,
        FilterList,
        Power,
        CheckCircle,
        ErrorMark,
        Help,
        Email,
        Visibility,    // an open eye: a hidden text is shown
        VisibilityOff, // a crossed-out eye: a text is hidden
        Whatsapp,      // chat bubble with a handset: share a bill
        PdfDocument,   // page with a "PDF" band
        // Sales history.
        Info,          // circled "i": details in a tooltip
        Logout,
        // The bill's status tags.
        ThumbUp,    // a raised thumb: paid
        AttachFile, // a paper clip: a file is attached
        Coins,      // a stack of coins: money saved
        // The item side panel: alternates' indicators (with Coins and ThumbUp) and actions.
        StockClock,     // stock tray with a small clock: stock within a day
        Hourglass,      // expiry
        Crown,          // premium: a price, a customer
        SwapHorizontal, // put an alternate in place of the item
        Minimize,       // a bar at the bottom: fold the panel away
        DoubleArrowDown,
        // The inventory table: export of the shown rows, return of batches to their supplier.
        FileDownload, // an arrow down onto a tray
        ReturnArrow,  // an arrow curving back to the right; mirror it to point back left
        // New kinds go here, before the end; the test of the set names the last one.
    };

    // A square pixmap `size` logical pixels wide, for a screen of the given
    // device pixel ratio.
    static QPixmap pixmap(Kind kind, int size, const QColor &color, qreal devicePixelRatio = 1.0);
    // An icon that draws itself, through pixmap(), at whatever size and ratio
    // a control asks for; disabled and selected looks come from the style.
    static QIcon icon(Kind kind, const QColor &color = Qt::black);
    // A stable name of the kind ("arrow_drop_down"), for tests and logs.
    static QString name(Kind kind);
    static QList<Kind> allKinds();
};
