#pragma once

#include "printing/layout/print_fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <map>
#include <tuple>

class QPaintDevice;
class QPainter;

// Where a layout is measured and painted. Layouts work in points (1/72 in);
// the context turns them into the device's pixels, so the painter keeps no
// transform and fonts are resolved at the device's full resolution.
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

private:
    struct Face {
        QFont font;
        QFontMetricsF metrics;
    };
    const Face &face(const FontSpec &fontSpec) const;

    QPaintDevice *m_device;
    QPainter *m_painter;
    QPointF m_origin;
    double m_scale;
    mutable std::map<std::tuple<double, bool, bool>, Face> m_faces;
};
