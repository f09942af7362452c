#pragma once

#include "printing/layout/print_fonts.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <map>
#include <tuple>

class QPaintDevice;
class QPainter;

// Where a layout is measured and painted. Layouts work in points (1/72 in);
// the context turns them into the device's pixels, so the painter keeps no
// transform and fonts are resolved at the device's full resolution.
//
// Nodes paint fills and text through the context, which keeps them and
// paints them in few calls at flush(): each call costs Qt's PDF writer a
// change of state and many bytes, and its output is compressed. Fills keep
// their order and text keeps its own; the text is painted over the fills,
// which a layout of boxes side by side cannot tell apart.
class LayoutContext {
public:
    // originPoints: where the page's point (0, 0) lies in the painter's
    // coordinates, in points (minus the paint rectangle's top-left on a device
    // that paints inside margins).
    explicit LayoutContext(QPaintDevice *device, QPainter *painter = nullptr, QPointF originPoints = {});

    QPaintDevice *device() const { return m_device; }
    // Null while only measuring.
    QPainter *painter() const { return m_painter; }
    // Device pixels per point.
    double scale() const { return m_scale; }

    double toDevice(double points) const { return points * m_scale; }
    QPointF toDevice(const QPointF &points) const;
    QRectF toDevice(const QRectF &points) const;

    // The face resolved for the device, and its metrics in device pixels.
    const QFont &font(const FontSpec &fontSpec) const;
    const QFontMetricsF &metrics(const FontSpec &fontSpec) const;
    // Width of text on one line, in points.
    double textWidth(const FontSpec &fontSpec, const QString &text) const;

    // A rectangle in points filled with color, kept until flush().
    void fillRect(const QRectF &points, const QColor &color) const;
    // One line of text, its baseline starting at baseline (device pixels),
    // placed glyph by glyph as QPainter::drawText places it. Text that
    // needs more than the face's own glyphs side by side (a character the
    // face lacks, a control or combining character, another script) is
    // painted by QPainter::drawText itself, after what is kept.
    void drawText(const FontSpec &fontSpec, const QPointF &baseline, const QString &text, const QColor &color) const;
    // Paints what is kept; before anything is painted with painter() itself,
    // and at the end of a page.
    void flush() const;

private:
    struct Face {
        QFont font;
        QFontMetricsF metrics;
        QRawFont raw;
    };
    const Face &face(const FontSpec &fontSpec) const;

    struct Fill {
        QColor color;
        QList<QRectF> rects;
    };
    struct Run {
        FontSpec font;
        QColor color;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    QPaintDevice *m_device;
    QPainter *m_painter;
    QPointF m_origin;
    double m_scale;
    mutable std::map<std::tuple<double, bool, bool>, Face> m_faces;
    mutable QList<Fill> m_fills;
    mutable QList<Run> m_runs;
};
