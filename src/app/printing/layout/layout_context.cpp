#include "printing/layout/layout_context.h"

#include <QPaintDevice>

LayoutContext::LayoutContext(QPaintDevice *device, QPainter *painter, QPointF originPoints)
    : m_device(device)
    , m_painter(painter)
    , m_origin(originPoints)
    , m_scale(device->logicalDpiX() / 72.0)
{
}

QPointF LayoutContext::toDevice(const QPointF &points) const
{
    return (points + m_origin) * m_scale;
}

QRectF LayoutContext::toDevice(const QRectF &points) const
{
    return {toDevice(points.topLeft()), points.size() * m_scale};
}

const LayoutContext::Face &LayoutContext::face(const FontSpec &fontSpec) const
{
    const auto key = std::make_tuple(fontSpec.size, fontSpec.bold, fontSpec.italic);
    auto found = m_faces.find(key);
    if (found == m_faces.end()) {
        QFont font(PrintFonts::font(fontSpec), m_device);
        found = m_faces.emplace(key, Face{font, QFontMetricsF(font, m_device)}).first;
    }
    return found->second;
}

const QFont &LayoutContext::font(const FontSpec &fontSpec) const
{
    return face(fontSpec).font;
}

const QFontMetricsF &LayoutContext::metrics(const FontSpec &fontSpec) const
{
    return face(fontSpec).metrics;
}

double LayoutContext::textWidth(const FontSpec &fontSpec, const QString &text) const
{
    return metrics(fontSpec).horizontalAdvance(text) / m_scale;
}
