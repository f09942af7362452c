/*
 * Turns an icon kind and a colour into pixmaps with painter commands and keeps the results in
 * QPixmapCache. Both the static pixmap() call and the QIcon engine end in drawn(), which first
 * looks for a finished pixmap through a shared index of cache handles; on a miss it runs draw(),
 * or asks the style for a disabled or selected look. Sizes are logical in AppIcons::pixmap() and
 * the engine's paint(), and device pixels from drawn() inward. The index has no lock and QPixmap
 * belongs to the GUI thread, so calls belong there too. A new kind needs a case in draw() and one
 * in name().
 */
#include "widgets/app_icons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QTransform>

namespace {
using K = AppIcons::Kind;

// Every icon is drawn on a 24 × 24 grid.
void draw(QPainter &p, K kind, const QColor &color)
{
    // The width is in grid units and grows with the painter's scale: 2.2 pixels on a 24 pixel
    // icon, 4.4 on a 48 pixel one. The round cap also turns drawPoint() into a visible dot, which
    // Warning, Help and Info use.
    QPen stroke(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    // Fills without an outline, then puts back the stroke pen and the empty brush, so that lines
    // drawn later in the same case are outlines again.
    auto fillPath = [&](const QPainterPath &path) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
    };
    // Builds a closed, filled polygon. The first point is read before the loop, so the list must
    // not be empty.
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
    // Leaves the shape open and unfilled; a closed outline has to repeat its first point at the
    // end, as Drafts does.
    auto polyline = [&](std::initializer_list<QPointF> pts) { p.drawPolyline(std::data(pts), int(pts.size())); };

    switch (kind) {
    case K::ArrowDropDown:
        poly({{7, 10}, {17, 10}, {12, 15}});
        break;
    case K::ArrowDropUp:
        poly({{7, 14}, {17, 14}, {12, 9}});
        break;
    case K::ChevronDown:
        polyline({{6.5, 9}, {12, 14.5}, {17.5, 9}});
        break;
    case K::ChevronUp:
        polyline({{6.5, 15}, {12, 9.5}, {17.5, 15}});
        break;
    case K::ChevronLeft:
        polyline({{15, 6}, {9, 12}, {15, 18}});
        break;
    case K::ChevronRight:
        polyline({{9, 6}, {15, 12}, {9, 18}});
        break;
    case K::UnfoldMore:
        polyline({{7.5, 9.5}, {12, 5}, {16.5, 9.5}});
        polyline({{7.5, 14.5}, {12, 19}, {16.5, 14.5}});
        break;
    case K::ArrowUpwardSmall:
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
    case K::ArrowBack:
        line({19, 12}, {5, 12});
        polyline({{11, 6}, {5, 12}, {11, 18}});
        break;
    case K::ArrowForward:
        line({5, 12}, {19, 12});
        polyline({{13, 6}, {19, 12}, {13, 18}});
        break;
    case K::FirstPage:
        line({6.5, 6}, {6.5, 18});
        polyline({{16.5, 6}, {10.5, 12}, {16.5, 18}});
        break;
    case K::LastPage:
        line({17.5, 6}, {17.5, 18});
        polyline({{7.5, 6}, {13.5, 12}, {7.5, 18}});
        break;
    case K::MoreVert:
        // Pen and brush are set by hand and not put back, which is fine only as long as nothing
        // else is drawn in this case.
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
        p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
        line({14, 14}, {19.5, 19.5});
        break;
    case K::Refresh:
        // drawArc() counts in 1/16 degree, counter-clockwise from three o'clock. The arc runs from
        // 30 to 330 degrees and leaves a 60 degree gap on the right; the arrow head sits at its
        // upper end.
        p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 300 * 16);
        poly({{15.5, 3.5}, {20.5, 7.8}, {14.5, 9.5}});
        break;
    case K::Calendar:
        p.drawRoundedRect(QRectF(4, 5.5, 16, 14.5), 1.5, 1.5);
        line({4, 10}, {20, 10});
        line({8, 3.5}, {8, 7});
        line({16, 3.5}, {16, 7});
        break;
    case K::Person: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 8), 4, 4);
        QPainterPath body;
        body.moveTo(4, 20);
        // The control points at y 13.5 pull the curve up only three quarters of the way, to about
        // y 15.1, so the shoulders stay clear of the head, which ends at y 12.
        body.cubicTo(4, 13.5, 20, 13.5, 20, 20);
        body.closeSubpath();
        p.drawPath(body);
        break;
    }
    case K::Phone: {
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
        // This curve ends on the starting point, so the outline is closed without closeSubpath().
        handset.cubicTo(3.5, 5, 4.5, 3.5, 6.5, 3.5);
        fillPath(handset);
        break;
    }
    case K::FileCopy:
        p.drawRoundedRect(QRectF(8, 7, 11, 14), 1, 1);
        polyline({{5, 17}, {5, 3.5}, {15, 3.5}});
        break;
    case K::Drafts:
        polyline({{3.5, 10}, {12, 4}, {20.5, 10}, {20.5, 20}, {3.5, 20}, {3.5, 10}});
        polyline({{3.5, 10}, {12, 15.5}, {20.5, 10}});
        break;
    case K::Delete: {
        line({5, 7}, {19, 7});
        line({10, 4}, {14, 4});
        QPainterPath can;
        can.moveTo(7, 7);
        can.lineTo(8, 20);
        can.lineTo(16, 20);
        can.lineTo(17, 7);
        p.drawPath(can);
        line({10.5, 10}, {10.5, 17});
        line({13.5, 10}, {13.5, 17});
        break;
    }
    case K::Add:
        line({12, 5}, {12, 19});
        line({5, 12}, {19, 12});
        break;
    case K::Truck:
        p.drawRect(QRectF(2, 7, 12, 9));
        polyline({{14, 10}, {18.5, 10}, {22, 13.5}, {22, 16}, {14, 16}});
        // Set after the body is drawn, so the body stays an outline and only the wheels are
        // filled.
        p.setBrush(color);
        p.drawEllipse(QPointF(6.5, 18), 1.8, 1.8);
        p.drawEllipse(QPointF(17.5, 18), 1.8, 1.8);
        break;
    case K::Print:
        p.drawRect(QRectF(7, 3, 10, 5));
        p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case K::Edit:
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15), QPointF(16, 4), QPointF(20, 8), QPointF(9, 19)}));
        break;
    case K::Save:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawRect(QRectF(7, 13, 10, 7));
        break;
    case K::Warning: {
        QPainterPath tri;
        tri.moveTo(12, 3);
        tri.lineTo(22, 20);
        tri.lineTo(2, 20);
        tri.closeSubpath();
        p.drawPath(tri);
        line({12, 9}, {12, 14});
        p.drawPoint(QPointF(12, 17));
        break;
    }
    case K::CashRegister:
        p.drawRoundedRect(QRectF(3, 11, 18, 9), 1.5, 1.5);
        p.drawRect(QRectF(6, 4, 9, 5));
        line({10.5, 9}, {10.5, 11});
        line({7, 14}, {9, 14});
        line({11, 14}, {13, 14});
        line({15, 14}, {17, 14});
        line({7, 17}, {17, 17});
        break;
    case K::Tray:
        polyline({{3, 13}, {6, 5}, {18, 5}, {21, 13}});
        p.drawRoundedRect(QRectF(3, 13, 18, 7), 1.5, 1.5);
        // Goes through fillPath() and not poly(), as the block is given as a rectangle; it fills
        // the space between y 8 and the tray's top edge at y 13.
        fillPath([] { QPainterPath f; f.addRect(QRectF(5, 8, 14, 5)); return f; }());
        break;
    case K::PurchaseBadge:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        polyline({{7, 8}, {8.5, 8}, {10, 14}, {16, 14}, {17, 10}, {9, 10}});
        p.setBrush(color);
        p.drawEllipse(QPointF(10.5, 16.5), 0.9, 0.9);
        p.drawEllipse(QPointF(15.5, 16.5), 0.9, 0.9);
        break;
    case K::Cubes:
        p.drawRect(QRectF(4, 12, 7, 7));
        p.drawRect(QRectF(13, 12, 7, 7));
        p.drawRect(QRectF(8.5, 4, 7, 7));
        break;
    case K::Gauge: {
        QPainterPath arc;
        // Moves to the arc's start first; without this, arcTo() would join the path's origin to
        // the arc with a line.
        arc.arcMoveTo(QRectF(3, 5, 18, 18), 200);
        // A negative sweep is clockwise: from 200 degrees over the top to -20, which leaves the
        // dial open at the bottom.
        arc.arcTo(QRectF(3, 5, 18, 18), 200, -220);
        p.drawPath(arc);
        line({12, 14}, {16, 9});
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 14), 1.6, 1.6);
        break;
    }
    case K::Document:
        polyline({{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}, {14, 3}, {14, 7}, {18, 7}});
        line({9, 12}, {15, 12});
        line({9, 16}, {15, 16});
        break;
    case K::MenuBook:
        polyline({{12, 6}, {8, 4.5}, {3, 4.5}, {3, 18}, {8, 18}, {12, 20}, {16, 18}, {21, 18}, {21, 4.5}, {16, 4.5}, {12, 6}});
        line({12, 6}, {12, 20});
        break;
    case K::Tools:
        line({5, 19}, {14, 10});
        p.drawEllipse(QPointF(16.5, 7.5), 3.5, 3.5);
        line({19, 19}, {10, 10});
        polyline({{8.5, 8.5}, {4, 4}, {6, 3}, {10, 7}});
        break;
    case K::QuantityLimits:
        line({4, 6}, {20, 6});
        line({4, 18}, {20, 18});
        polyline({{9, 10}, {12, 7.5}, {15, 10}});
        polyline({{9, 14}, {12, 16.5}, {15, 14}});
        break;
    case K::Settings: {
        QPainterPath gear;
        // Eight teeth, 45 degrees apart. Each is a rectangle from 6 to 10 units above the origin;
        // the point is rotated first and then moved to (12, 12), since QTransform applies the last
        // call first.
        for (int i = 0; i < 8; ++i) {
            const double a = i * 45.0;
            QTransform t;
            t.translate(12, 12);
            t.rotate(a);
            gear.addPolygon(t.map(QPolygonF(QRectF(-1.8, -10, 3.6, 4))));
        }
        // The radius of 7 reaches past the teeth's inner ends at 6, so teeth and disc overlap and
        // join without a gap.
        gear.addEllipse(QPointF(12, 12), 7, 7);
        // Has to be set before simplified(): the default odd-even rule would leave holes where the
        // teeth overlap the disc.
        gear.setFillRule(Qt::WindingFill);
        QPainterPath hole;
        hole.addEllipse(QPointF(12, 12), 3, 3);
        // Merges teeth and disc into one shape and cuts out the middle, so the background shows
        // through the hole.
        fillPath(gear.simplified().subtracted(hole));
        break;
    }
    case K::Bell: {
        QPainterPath bell;
        bell.moveTo(5, 17);
        bell.lineTo(6.5, 15);
        bell.lineTo(6.5, 10.5);
        bell.cubicTo(6.5, 6.5, 9, 4.5, 12, 4.5);
        bell.cubicTo(15, 4.5, 17.5, 6.5, 17.5, 10.5);
        bell.lineTo(17.5, 15);
        bell.lineTo(19, 17);
        bell.closeSubpath();
        fillPath(bell);
        // fillPath() has put back the empty brush, so the clapper needs its own.
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 19.5), 2, 1.6);
        break;
    }
    case K::FilterList:
        line({4, 7}, {20, 7});
        line({7, 12}, {17, 12});
        line({10, 17}, {14, 17});
        break;
    case K::Power: {
        QPainterPath arc;
        arc.arcMoveTo(QRectF(4.5, 5, 15, 15), 120);
        // From 120 degrees counter-clockwise by 300 to 420, which is 60: the 60 degree gap is at
        // the top, where the vertical line goes in.
        arc.arcTo(QRectF(4.5, 5, 15, 15), 120, 300);
        p.drawPath(arc);
        line({12, 3}, {12, 11});
        break;
    }
    case K::CheckCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        polyline({{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}});
        break;
    case K::ErrorMark:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        line({12, 7}, {12, 13});
        p.drawPoint(QPointF(12, 16.5));
        break;
    case K::Help: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath q;
        q.arcMoveTo(QRectF(9, 6.5, 6, 6), 160);
        // Clockwise from 160 degrees by 250 to -90, the lowest point of the small circle at (12,
        // 12.5); the line then runs straight down from there to form the stem.
        q.arcTo(QRectF(9, 6.5, 6, 6), 160, -250);
        q.lineTo(12, 14);
        p.drawPath(q);
        p.drawPoint(QPointF(12, 17));
        break;
    }
    case K::Email:
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 1.5, 1.5);
        polyline({{3.5, 7}, {12, 13}, {20.5, 7}});
        break;
    case K::Visibility:
    // Both kinds share the eye; only the crossed-out one gets the slash on top.
    case K::VisibilityOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        eye.quadTo(12, 3, 21.5, 12);
        eye.quadTo(12, 21, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (kind == K::VisibilityOff)
            line({4, 20}, {20, 4});
        break;
    }
    case K::Whatsapp: {
        QPainterPath bubble;
        bubble.arcMoveTo(QRectF(3.5, 3, 17, 17), 225);
        // Clockwise from 225 degrees by 330 to -105, which leaves a 30 degree gap at the lower
        // left for the filled tail below.
        bubble.arcTo(QRectF(3.5, 3, 17, 17), 225, -330);
        p.drawPath(bubble);
        poly({{3.5, 20.5}, {4.6, 15.2}, {8.4, 18.9}});
        QPainterPath handset;
        handset.moveTo(9.2, 7.8);
        handset.cubicTo(8.2, 11.6, 11.6, 15.2, 15.8, 14.4);
        // A heavier pen for the handset alone, swapped back afterwards for the common stroke.
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(handset);
        p.setPen(stroke);
        break;
    }
    case K::PdfDocument: {
        polyline({{13.5, 3}, {6, 3}, {6, 21}, {19, 21}, {19, 8.5}, {13.5, 3}});
        polyline({{13.5, 3}, {13.5, 8.5}, {19, 8.5}});
        QPainterPath band;
        band.addRoundedRect(QRectF(2.5, 11, 15, 7), 1, 1);
        fillPath(band);
        QFont font = p.font();
        // In grid units like all other sizes here, so the text grows with the icon: 12 pixels high
        // on a 48 pixel pixmap.
        font.setPixelSize(6);
        font.setBold(true);
        p.setFont(font);
        // Clear mode erases what the letters cover, whatever the pen's colour, so "PDF" is cut out
        // of the band as transparent text. It needs a target with an alpha channel, which drawn()
        // prepares, and must come after the band is filled.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawText(QRectF(2.5, 11, 15, 7), Qt::AlignCenter, QStringLiteral("PDF"));
        // Back to normal painting, or whatever is drawn next would erase as well.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    case K::Info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        line({12, 11}, {12, 17});
        p.drawPoint(QPointF(12, 7.5));
        break;
    case K::Logout:
        polyline({{13, 5}, {5, 5}, {5, 19}, {13, 19}});
        line({10, 12}, {20, 12});
        polyline({{16.5, 8.5}, {20, 12}, {16.5, 15.5}});
        break;
    case K::ThumbUp: {
        QPainterPath cuff;
        cuff.addRoundedRect(QRectF(2.5, 10, 4, 10.5), 1, 1);
        fillPath(cuff);
        QPainterPath hand;
        hand.moveTo(8.5, 10.5);
        hand.lineTo(12.5, 3.5);
        hand.quadTo(15, 3.5, 14.6, 6.5);
        hand.lineTo(14, 9.5);
        hand.lineTo(19.5, 9.5);
        hand.quadTo(21.5, 9.8, 21, 12);
        hand.lineTo(19, 19);
        hand.quadTo(18.4, 20.5, 16.8, 20.5);
        hand.lineTo(8.5, 20.5);
        hand.closeSubpath();
        p.drawPath(hand);
        break;
    }
    case K::AttachFile: {
        QPainterPath clip;
        clip.moveTo(16.5, 7);
        clip.lineTo(16.5, 17);
        // Half turns join the straight wires: this one goes under the bottom from x 16.5 to x 8,
        // the next over the top from 8 to 14, and the last under again from 14 to 10.5. arcTo()
        // adds the short line from the current point where the two do not quite meet.
        clip.arcTo(QRectF(8, 13, 8.5, 8.5), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 2.5, 6, 6), 180, -180);
        clip.lineTo(14, 16);
        clip.arcTo(QRectF(10.5, 14.25, 3.5, 3.5), 0, -180);
        clip.lineTo(10.5, 7);
        p.drawPath(clip);
        break;
    }
    case K::Coins:
        for (int i = 0; i < 3; ++i) {
            // The tops lie at y 16, 11.5 and 7, from the lowest coin up. Each coin is 5 high and
            // the step is 4.5, so neighbours overlap by half a unit.
            const double y = 16 - 4.5 * i;
            p.drawEllipse(QRectF(3, y, 12, 5));
        }
        p.drawEllipse(QPointF(17.5, 16.5), 4, 4);
        line({17.5, 14.5}, {17.5, 18.5});
        break;
    case K::StockClock: {
        polyline({{2.5, 14}, {4.5, 8}, {11, 8}});
        p.drawRoundedRect(QRectF(2.5, 14, 15, 6.5), 1.5, 1.5);
        p.drawEllipse(QPointF(17, 7), 4.5, 4.5);
        polyline({{17, 4.8}, {17, 7}, {18.8, 8.2}});
        break;
    }
    case K::Hourglass:
        line({6, 3.5}, {18, 3.5});
        line({6, 20.5}, {18, 20.5});
        polyline({{7.5, 3.5}, {7.5, 6.5}, {12, 12}, {7.5, 17.5}, {7.5, 20.5}});
        polyline({{16.5, 3.5}, {16.5, 6.5}, {12, 12}, {16.5, 17.5}, {16.5, 20.5}});
        // The sand in the lower half; filled, so it stands out from the outline.
        poly({{9, 20.5}, {12, 16.5}, {15, 20.5}});
        break;
    case K::Crown:
        poly({{3, 8}, {7.5, 12}, {12, 5}, {16.5, 12}, {21, 8}, {19, 18}, {5, 18}});
        line({5, 20.5}, {19, 20.5});
        break;
    case K::SwapHorizontal:
        line({4, 8.5}, {19, 8.5});
        polyline({{15.5, 5}, {19, 8.5}, {15.5, 12}});
        line({20, 15.5}, {5, 15.5});
        polyline({{8.5, 12}, {5, 15.5}, {8.5, 19}});
        break;
    case K::Minimize:
        line({6, 18}, {18, 18});
        break;
    case K::DoubleArrowDown:
        polyline({{6.5, 5.5}, {12, 11}, {17.5, 5.5}});
        polyline({{6.5, 12.5}, {12, 18}, {17.5, 12.5}});
        break;
    case K::FileDownload:
        line({12, 3.5}, {12, 14.5});
        polyline({{7.5, 10}, {12, 14.5}, {16.5, 10}});
        polyline({{4.5, 15}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 15}});
        break;
    case K::ReturnArrow: {
        // A hook from the lower left up and over to an arrow head on the right.
        QPainterPath hook;
        hook.moveTo(4.5, 19.5);
        hook.lineTo(4.5, 13);
        hook.cubicTo(4.5, 9.5, 7, 8, 10.5, 8);
        hook.lineTo(19, 8);
        p.drawPath(hook);
        polyline({{14.5, 3.5}, {19, 8}, {14.5, 12.5}});
        break;
    }
    }
}

// What makes one pixmap of the set. The pixmaps themselves live in
// QPixmapCache (bounded, least recently used go first); this index maps the
// key to their cache handles without building a text key per call.
struct IconKey {
    K kind;
    // In device pixels, after clamping to at least 1.
    int side;
    // Includes the alpha, so a translucent colour gets its own entry.
    QRgb rgba;
    // Part of the key because the pixmap carries it: 48 device pixels are 24 logical ones at ratio
    // 2 but 48 at ratio 1.
    qreal ratio;
    QIcon::Mode mode;
    bool operator==(const IconKey &other) const = default;
};

// Covers the same fields as operator==, so equal keys hash alike. It sits in the namespace of
// IconKey, where QHash finds it by argument-dependent lookup.
size_t qHash(const IconKey &key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.kind), key.side, key.rgba, key.ratio, int(key.mode));
}

// Handles of evicted pixmaps stay behind; past this many the index starts over.
constexpr qsizetype kMaxIndexed = 4096;

// One index for the process, created on first use. It holds handles and no pixmaps, so a handle
// found here may point to a pixmap that has since been evicted.
QHash<IconKey, QPixmapCache::Key> &cacheIndex()
{
    static QHash<IconKey, QPixmapCache::Key> index;
    return index;
}

// `side` in device pixels; the pixmap carries the ratio it was drawn for.
QPixmap drawn(K kind, int side, const QColor &color, qreal ratio, QIcon::Mode mode)
{
    side = qMax(1, side);
    // Settled before the key is built, so a ratio of 0 and a ratio of 1 share one entry.
    const qreal dpr = ratio > 0 ? ratio : 1.0;
    const IconKey key{kind, side, color.rgba(), dpr, mode};
    auto &index = cacheIndex();
    QPixmap pix;
    // A hit needs both a known handle and a pixmap still in the cache; if it was evicted, the code
    // falls through, draws again and replaces the handle. The iterator ends with this statement,
    // which matters because the nested drawn() call below can change or clear the index.
    if (const auto it = index.constFind(key); it != index.cend() && QPixmapCache::find(*it, &pix))
        return pix;
    // The recursion is one level deep, as the nested call asks for Normal, and it caches the
    // normal pixmap too.
    if (mode != QIcon::Normal) {
        // The style greys out a disabled icon and tints a selected one, as for any icon.
        pix = drawn(kind, side, color, dpr, QIcon::Normal);
        // Only a QApplication has a widget style; with any other application object the normal
        // pixmap is used unchanged.
        if (auto *style = qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::style() : nullptr) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            // A null result from the style keeps the normal pixmap, so the icon does not vanish.
            const QPixmap generated = style->generatedIconPixmap(mode, pix, &option);
            if (!generated.isNull())
                pix = generated;
        }
    } else {
        pix = QPixmap(side, side);
        // A new QPixmap has undefined contents; the transparent fill clears it and gives it the
        // alpha channel that the cut-out text relies on.
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 24 unit grid to the pixmap: a side of 36 gives a factor of 1.5.
        p.scale(side / 24.0, side / 24.0);
        draw(p, kind, color);
        // The painter must let go of the pixmap before its ratio is changed and it is shared with
        // the cache.
        p.end();
        // Set only after drawing. A painter opened on a pixmap with ratio 2 would scale by 2
        // itself, on top of the scale above, and push most of the icon off the pixmap.
        pix.setDevicePixelRatio(dpr);
    }
    // Starting over costs only redraws: pixmaps already handed out are shared copies and stay
    // valid.
    if (index.size() >= kMaxIndexed)
        index.clear();
    // Replaces a stale handle under the same key. If the cache does not keep the pixmap, the
    // caller still gets it and the next call draws it again.
    index.insert(key, QPixmapCache::insert(pix));
    return pix;
}

// Draws on demand at the size asked for, instead of holding a pixmap per size.
class AppIconEngine : public QIconEngine {
public:
    AppIconEngine(K kind, const QColor &color) : m_kind(kind), m_color(color) {}

    // QIcon asks for a copy when it detaches from a shared icon, and owns the result. Kind and
    // colour are the engine's whole state.
    QIconEngine *clone() const override { return new AppIconEngine(m_kind, m_color); }
    QString key() const override { return QStringLiteral("AppIconEngine"); }
    QString iconName() override { return AppIcons::name(m_kind); }
    // Tells QIcon there is something to draw, although availableSizes() lists nothing.
    bool isNull() override { return false; }

    // The largest square that fits: 24 × 16 gives 16 × 16. Mode and state play no part in the
    // size.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }

    // QIcon asks for both in device pixels (scaledPixmap when the ratio is above 1).
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        // An empty size gives a null pixmap here, since drawn() would raise it to one pixel.
        return side > 0 ? drawn(m_kind, side, m_color, 1.0, mode) : QPixmap();
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const int side = qMin(size.width(), size.height());
        // The side is already in device pixels and is not multiplied again; the scale only goes
        // into the key and onto the pixmap. A side of 48 at scale 2 makes an icon 24 logical
        // pixels wide.
        return side > 0 ? drawn(m_kind, side, m_color, scale, mode) : QPixmap();
    }
    // Unlike the two calls above, this one gets a rectangle in logical coordinates, so it works
    // out the device pixels itself from the ratio of the painter's device.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize logical = actualSize(rect.size(), mode, state);
        if (logical.isEmpty())
            return;
        // For example, 16 logical pixels at ratio 1.25 are drawn as 20 device pixels.
        const QPixmap pix = drawn(m_kind, qRound(logical.width() * ratio), m_color, ratio, mode);
        // Centres the square: in a 40 × 24 rectangle the 24 wide icon starts 8 pixels in. An odd
        // remainder leaves the extra pixel on the right or at the bottom.
        const QRect target(rect.x() + (rect.width() - logical.width()) / 2,
                           rect.y() + (rect.height() - logical.height()) / 2, logical.width(), logical.height());
        // The target rectangle fixes the logical size, so a rounded side, such as 23 for 15 at
        // ratio 1.5, is fitted to the exact place.
        painter->drawPixmap(target, pix);
    }

private:
    K m_kind;
    QColor m_color;
};
} // namespace

// Converts to device pixels and asks for the normal look: size 20 at ratio 1.5 is drawn 30 pixels
// wide and still lays out as 20. A size below 1 counts as 1.
QPixmap AppIcons::pixmap(Kind kind, int size, const QColor &color, qreal devicePixelRatio)
{
    // The ratio is needed here for the multiplication, before drawn() makes its own check.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return drawn(kind, qRound(qMax(1, size) * ratio), color, ratio, QIcon::Normal);
}

QIcon AppIcons::icon(Kind kind, const QColor &color)
{
    // QIcon takes ownership of the engine. Nothing is drawn until a control asks for a size.
    return QIcon(new AppIconEngine(kind, color));
}

// Lists the kinds in the order of the enum. This relies on the values running from 0 without gaps:
// a gap would end the list early.
QList<AppIcons::Kind> AppIcons::allKinds()
{
    // name() knows every kind (the compiler checks its switch), so the first
    // value without a name ends the list.
    QList<Kind> kinds;
    // Casting a number past the last kind is well defined, as an enum class has int as its fixed
    // underlying type.
    for (int i = 0; !name(Kind(i)).isEmpty(); ++i)
        kinds << Kind(i);
    return kinds;
}

QString AppIcons::name(Kind kind)
{
    // Has no default, so that a compiler warning can point out a kind without a case.
    switch (kind) {
    case K::ArrowDropDown: return QStringLiteral("arrow_drop_down");
    case K::ArrowDropUp: return QStringLiteral("arrow_drop_up");
    case K::ChevronDown: return QStringLiteral("chevron_down");
    case K::ChevronUp: return QStringLiteral("chevron_up");
    case K::ChevronLeft: return QStringLiteral("chevron_left");
    case K::ChevronRight: return QStringLiteral("chevron_right");
    case K::UnfoldMore: return QStringLiteral("unfold_more");
    case K::ArrowUpwardSmall: return QStringLiteral("arrow_upward_small");
    case K::ArrowDownwardSmall: return QStringLiteral("arrow_downward_small");
    case K::ArrowUpward: return QStringLiteral("arrow_upward");
    case K::ArrowDownward: return QStringLiteral("arrow_downward");
    case K::ArrowBack: return QStringLiteral("arrow_back");
    case K::ArrowForward: return QStringLiteral("arrow_forward");
    case K::FirstPage: return QStringLiteral("first_page");
    case K::LastPage: return QStringLiteral("last_page");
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
    case K::Delete: return QStringLiteral("delete");
    case K::Add: return QStringLiteral("add");
    case K::Truck: return QStringLiteral("truck");
    case K::Print: return QStringLiteral("print");
    case K::Edit: return QStringLiteral("edit");
    case K::Save: return QStringLiteral("save");
    case K::Warning: return QStringLiteral("warning");
    case K::CashRegister: return QStringLiteral("cash_register");
    case K::Tray: return QStringLiteral("tray");
    case K::PurchaseBadge: return QStringLiteral("purchase_badge");
    case K::Cubes: return QStringLiteral("cubes");
    case K::Gauge: return QStringLiteral("gauge");
    case K::Document: return QStringLiteral("document");
    case K::MenuBook: return QStringLiteral("menu_book");
    case K::Tools: return QStringLiteral("tools");
    case K::QuantityLimits: return QStringLiteral("quantity_limits");
    case K::Settings: return QStringLiteral("settings");
    case K::Bell: return QStringLiteral("bell");
    case K::FilterList: return QStringLiteral("filter_list");
    case K::Power: return QStringLiteral("power");
    case K::CheckCircle: return QStringLiteral("check_circle");
    case K::ErrorMark: return QStringLiteral("error_mark");
    case K::Help: return QStringLiteral("help");
    case K::Email: return QStringLiteral("email");
    case K::Visibility: return QStringLiteral("visibility");
    case K::VisibilityOff: return QStringLiteral("visibility_off");
    case K::Whatsapp: return QStringLiteral("whatsapp");
    case K::PdfDocument: return QStringLiteral("pdf_document");
    case K::Info: return QStringLiteral("info");
    case K::Logout: return QStringLiteral("logout");
    case K::ThumbUp: return QStringLiteral("thumb_up");
    case K::AttachFile: return QStringLiteral("attach_file");
    case K::Coins: return QStringLiteral("coins");
    case K::StockClock: return QStringLiteral("stock_clock");
    case K::Hourglass: return QStringLiteral("hourglass");
    case K::Crown: return QStringLiteral("crown");
    case K::SwapHorizontal: return QStringLiteral("swap_horizontal");
    case K::Minimize: return QStringLiteral("minimize");
    case K::DoubleArrowDown: return QStringLiteral("double_arrow_down");
    case K::FileDownload: return QStringLiteral("file_download");
    case K::ReturnArrow: return QStringLiteral("return_arrow");
    }
    // Reached only by a value outside the enum. The empty string is the end mark for allKinds(),
    // so no kind may have an empty name.
    return {};
}
