/*
 * Paints the icons from strokes and filled shapes given in grid coordinates, with y growing
 * downwards. pixmap() scales the painter so that the grid fills the requested size and lets draw()
 * paint one kind; icon() collects several such pixmaps into a QIcon. name() is separate and maps a
 * kind to a fixed text key. Nothing is cached, so each call paints anew.
 */
#include "widgets/dropdowns/kit_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Every icon is drawn on a 24 × 24 grid.
void draw(QPainter &p, KitIcons::Kind kind, const QColor &color)
{
    using K = KitIcons::Kind;
    // The width is in grid units and scales with the icon: on a pixmap 48 pixels wide the stroke
    // is 4.4 pixels.
    QPen stroke(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    // Fills without an outline, then restores the stroke pen and empty brush so that later lines
    // in the same icon are drawn as strokes again.
    auto fillPath = [&](const QPainterPath &path) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
    };
    // Closes the shape back to its first point and fills it. The list must hold at least one
    // point, as the first is read unchecked.
    auto poly = [&](std::initializer_list<QPointF> pts) {
        QPainterPath path;
        auto it = pts.begin();
        path.moveTo(*it);
        for (++it; it != pts.end(); ++it)
            path.lineTo(*it);
        path.closeSubpath();
        fillPath(path);
    };
    auto line = [&](QPointF a, QPointF b) { p.drawLine(a, b); };
    // Stays open: an outline that should close has to repeat its first point, as Drafts does.
    auto polyline = [&](std::initializer_list<QPointF> pts) { p.drawPolyline(std::data(pts), int(pts.size())); };

    // There is no default branch, so a kind without a case leaves the pixmap transparent.
    switch (kind) {
    case K::ArrowDropDown:
        poly({{7, 10}, {17, 10}, {12, 15}});
        break;
    case K::ArrowDropUp:
        poly({{7, 14}, {17, 14}, {12, 9}});
        break;
    case K::KeyboardArrowDown:
        polyline({{6.5, 9}, {12, 14.5}, {17.5, 9}});
        break;
    case K::KeyboardArrowUp:
        polyline({{6.5, 15}, {12, 9.5}, {17.5, 15}});
        break;
    case K::UnfoldMore:
        // The two chevrons mirror each other about the middle line y = 12: 9.5 pairs with 14.5 and
        // 5 with 19.
        polyline({{7.5, 9.5}, {12, 5}, {16.5, 9.5}});
        polyline({{7.5, 14.5}, {12, 19}, {16.5, 14.5}});
        break;
    case K::ArrowUpwardSmall:
        // The shaft ends at the chevron's tip, (12, 8), so both strokes join there; the other
        // arrows follow the same pattern.
        line({12, 17}, {12, 8});
        polyline({{8.5, 11.5}, {12, 8}, {15.5, 11.5}});
        break;
    case K::ArrowDownwardSmall:
        line({12, 7}, {12, 16});
        polyline({{8.5, 12.5}, {12, 16}, {15.5, 12.5}});
        break;
    case K::ArrowUpward:
        line({12, 20}, {12, 4.5});
        polyline({{6, 10.5}, {12, 4.5}, {18, 10.5}});
        break;
    case K::ArrowDownward:
        line({12, 4}, {12, 19.5});
        polyline({{6, 13.5}, {12, 19.5}, {18, 13.5}});
        break;
    case K::MoreVert:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (qreal y : {6.0, 12.0, 18.0})
            p.drawEllipse(QPointF(12, y), 2, 2);
        break;
    case K::Close:
        line({6.5, 6.5}, {17.5, 17.5});
        line({17.5, 6.5}, {6.5, 17.5});
        break;
    case K::Check:
        polyline({{5, 12.5}, {9.5, 17}, {19, 7.5}});
        break;
    case K::Search:
        // The handle starts at (14, 14), about 5.66 from the circle's centre, so it meets the
        // outline of radius 5.5.
        p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
        line({14, 14}, {19.5, 19.5});
        break;
    case K::Refresh: {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc runs from 30 to 330 degrees and leaves a gap on the right; the arrowhead sits at
        // its upper end, near (18, 8.5).
        p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 300 * 16);
        poly({{15.5, 3.5}, {20.5, 7.8}, {14.5, 9.5}});
        break;
    }
    case K::Calendar:
        p.drawRoundedRect(QRectF(4, 5.5, 16, 14.5), 1.5, 1.5);
        // One line divides off the header; the two short ones cross the top edge at y = 5.5 as
        // binding rings.
        line({4, 10}, {20, 10});
        line({8, 3.5}, {8, 7});
        line({16, 3.5}, {16, 7});
        break;
    case K::Person: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 8), 4, 4);
        QPainterPath body;
        // The shoulders are a single curve whose top lies at y of about 15.1, which keeps them
        // apart from the head ending at y = 12.
        body.moveTo(4, 20);
        body.cubicTo(4, 13.5, 20, 13.5, 20, 20);
        body.closeSubpath();
        p.drawPath(body);
        break;
    }
    case K::Phone: {
        // The last curve returns to the starting point (6.5, 3.5), so the outline is closed before
        // it is filled.
        QPainterPath handset;
        handset.moveTo(6.5, 3.5);
        handset.lineTo(9.5, 3.5);
        handset.lineTo(10.5, 8);
        handset.lineTo(8.5, 9.5);
        handset.cubicTo(9.5, 12, 12, 14.5, 14.5, 15.5);
        handset.lineTo(16, 13.5);
        handset.lineTo(20.5, 14.5);
        handset.lineTo(20.5, 17.5);
        handset.cubicTo(20.5, 19.5, 19, 20.5, 17, 20.5);
        handset.cubicTo(9.5, 20, 4, 14.5, 3.5, 7);
        handset.cubicTo(3.5, 5, 4.5, 3.5, 6.5, 3.5);
        fillPath(handset);
        break;
    }
    case K::FileCopy:
        p.drawRoundedRect(QRectF(8, 7, 11, 14), 1, 1);
        // Only the left and top edges of the rear sheet are drawn, as the front one covers the
        // rest.
        polyline({{5, 17}, {5, 3.5}, {15, 3.5}});
        break;
    case K::Drafts:
        polyline({{3.5, 10}, {12, 4}, {20.5, 10}, {20.5, 20}, {3.5, 20}, {3.5, 10}});
        polyline({{3.5, 10}, {12, 15.5}, {20.5, 10}});
        break;
    case K::FirstPage:
        line({6.5, 6}, {6.5, 18});
        // LastPage is this icon mirrored, each x becoming 24 - x; the two plain chevrons below
        // pair up in the same way.
        polyline({{16.5, 6}, {10.5, 12}, {16.5, 18}});
        break;
    case K::LastPage:
        line({17.5, 6}, {17.5, 18});
        polyline({{7.5, 6}, {13.5, 12}, {7.5, 18}});
        break;
    case K::ChevronLeft:
        polyline({{15, 6}, {9, 12}, {15, 18}});
        break;
    case K::ChevronRight:
        polyline({{9, 6}, {15, 12}, {9, 18}});
        break;
    }
}
} // namespace

QPixmap KitIcons::pixmap(Kind kind, int size, const QColor &color, qreal devicePixelRatio)
{
    // The size is in logical pixels, the side in device pixels: size 18 at ratio 1.5 gives 27. At
    // least 1 is kept because a painter cannot work on an empty pixmap.
    const int side = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pix(side, side);
    // A new QPixmap holds undefined pixels, so it has to be cleared before anything is painted.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 24.0, side / 24.0);
    draw(p, kind, color);
    p.end();
    // Set only after painting: with the ratio already in place the painter would apply it on top
    // of the scale above and enlarge the icon twice.
    pix.setDevicePixelRatio(devicePixelRatio);
    return pix;
}

QIcon KitIcons::icon(Kind kind, const QColor &color)
{
    QIcon icon;
    // QIcon picks the best match among these and shrinks it when needed, but does not enlarge, so
    // 64 is the largest size it delivers.
    for (int size : {12, 16, 18, 24, 32, 48, 64})
        icon.addPixmap(pixmap(kind, size, color));
    return icon;
}

QString KitIcons::name(Kind kind)
{
    using K = Kind;
    switch (kind) {
    case K::ArrowDropDown: return QStringLiteral("arrow_drop_down");
    case K::ArrowDropUp: return QStringLiteral("arrow_drop_up");
    case K::KeyboardArrowDown: return QStringLiteral("keyboard_arrow_down");
    case K::KeyboardArrowUp: return QStringLiteral("keyboard_arrow_up");
    case K::UnfoldMore: return QStringLiteral("unfold_more");
    case K::ArrowUpwardSmall: return QStringLiteral("arrow_upward_small");
    case K::ArrowDownwardSmall: return QStringLiteral("arrow_downward_small");
    case K::ArrowUpward: return QStringLiteral("arrow_upward");
    case K::ArrowDownward: return QStringLiteral("arrow_downward");
    case K::MoreVert: return QStringLiteral("more_vert");
    case K::Close: return QStringLiteral("close");
    case K::Check: return QStringLiteral("check");
    case K::Search: return QStringLiteral("search");
    case K::Refresh: return QStringLiteral("refresh");
    case K::Calendar: return QStringLiteral("calendar");
    case K::Person: return QStringLiteral("person");
    case K::Phone: return QStringLiteral("phone");
    case K::FileCopy: return QStringLiteral("file_copy");
    case K::Drafts: return QStringLiteral("drafts");
    case K::FirstPage: return QStringLiteral("first_page");
    case K::LastPage: return QStringLiteral("last_page");
    case K::ChevronLeft: return QStringLiteral("chevron_left");
    case K::ChevronRight: return QStringLiteral("chevron_right");
    }
    // Reached only by a value outside the listed kinds; the result is then a null string.
    return {};
}
