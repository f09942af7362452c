/*
 * Turns layout points into device pixels and gathers fills and glyph runs until flush() paints
 * them. Fonts are resolved once per size, weight and slant and then shared by measuring and
 * painting, so both see the same metrics. Fills join the last group of their colour and text joins
 * the last run of its font and colour. Text that cannot be placed glyph by glyph forces a flush
 * and goes straight to the painter. The gathered lists are mutable, so const calls change them and
 * their order matters.
 */
#include "printing/layout/layout_context.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>

LayoutContext::LayoutContext(QPaintDevice *device, QPainter *painter, QPointF originPoints)
    : m_device(device)
    , m_painter(painter)
    , m_origin(originPoints)
    , m_scale(device->logicalDpiX() / 72.0)
{
}

QPointF LayoutContext::toDevice(const QPointF &points) const
{
    // The origin is in points, so it is added before scaling: at 144 dpi the scale is 2, and with
    // origin (-10, -10) the point (30, 50) lands on pixel (40, 80).
    return (points + m_origin) * m_scale;
}

QRectF LayoutContext::toDevice(const QRectF &points) const
{
    return {toDevice(points.topLeft()), points.size() * m_scale};
}

// Callers may keep the returned reference while other faces are added, since std::map does not
// move its elements on insertion.
const LayoutContext::Face &LayoutContext::face(const FontSpec &fontSpec) const
{
    const auto key = std::make_tuple(fontSpec.size, fontSpec.bold, fontSpec.italic);
    auto found = m_faces.find(key);
    if (found == m_faces.end()) {
        QFont font(PrintFonts::font(fontSpec), m_device);
        found = m_faces.emplace(key, Face{font, QFontMetricsF(font, m_device), QRawFont::fromFont(font)}).first;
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
    // Metrics are in device pixels, so the advance is divided by the scale to come back to points.
    return metrics(fontSpec).horizontalAdvance(text) / m_scale;
}

namespace {

// Characters the face's glyphs show side by side, as QPainter::drawText puts
// them without shaping: printable Latin, the common punctuation and the
// currency signs. Controls, soft hyphens, combining marks, joiners,
// direction marks and other scripts go through drawText.
bool placedGlyphByGlyph(const QString &text)
{
    // Works on UTF-16 units: surrogates lie outside these ranges, so a character beyond the basic
    // plane sends the whole text through drawText.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0x24F && u != 0xAD)
                           || (u >= 0x2010 && u <= 0x2027) || (u >= 0x2030 && u <= 0x205E)
                           || (u >= 0x20A0 && u <= 0x20C0);
        if (!plain)
            return false;
    }
    return true;
}

} // namespace

void LayoutContext::fillRect(const QRectF &points, const QColor &color) const
{
    // Only the last group is compared. Joining an earlier group of the same colour would move the
    // rectangle beneath fills added since.
    if (m_fills.isEmpty() || m_fills.last().color != color)
        m_fills.append({color, {}});
    m_fills.last().rects.append(toDevice(points));
}

void LayoutContext::drawText(const FontSpec &fontSpec, const QPointF &baseline, const QString &text,
                             const QColor &color) const
{
    if (text.isEmpty())
        return;
    const Face &f = face(fontSpec);
    QList<quint32> glyphs;
    if (f.raw.isValid() && placedGlyphByGlyph(text))
        glyphs = f.raw.glyphIndexesForString(text);
    // Index 0 is the font's missing glyph, and a count that differs from the text's length means
    // glyphs and characters no longer pair up. The flush comes first so that earlier fills do not
    // cover this text.
    if (glyphs.isEmpty() || glyphs.size() != text.size() || glyphs.contains(0)) {
        flush();
        m_painter->setFont(f.font);
        m_painter->setPen(color);
        m_painter->drawText(baseline, text);
        return;
    }
    if (m_runs.isEmpty() || !(m_runs.last().font == fontSpec) || m_runs.last().color != color)
        m_runs.append({fontSpec, color, {}, {}});
    Run &run = m_runs.last();
    const QList<QPointF> advances = f.raw.advancesForGlyphIndexes(glyphs);
    // Each glyph starts where the advances before it end: from x = 100 with advances 6 and 5, the
    // glyphs sit at 100 and 106, and the next would start at 111.
    double x = baseline.x();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        run.glyphs.append(glyphs[i]);
        run.positions.append(QPointF(x, baseline.y()));
        x += advances[i].x();
    }
}

void LayoutContext::flush() const
{
    // A context that only measures has no painter, so whatever was gathered is dropped.
    if (!m_painter || (m_fills.isEmpty() && m_runs.isEmpty())) {
        m_fills.clear();
        m_runs.clear();
        return;
    }
    m_painter->save();
    m_painter->setPen(Qt::NoPen);
    for (const Fill &fill : std::as_const(m_fills)) {
        m_painter->setBrush(fill.color);
        // One fill each: a reader's rasteriser snaps a lone thin rectangle to
        // its pixels, but not one of many in a path.
        for (const QRectF &rect : fill.rects)
            m_painter->drawRect(rect);
    }
    m_painter->setBrush(Qt::NoBrush);
    for (const Run &run : std::as_const(m_runs)) {
        QGlyphRun glyphs;
        glyphs.setRawFont(face(run.font).raw);
        glyphs.setGlyphIndexes(run.glyphs);
        glyphs.setPositions(run.positions);
        m_painter->setPen(run.color);
        // The positions are already absolute device pixels, hence the zero offset.
        m_painter->drawGlyphRun(QPointF(), glyphs);
    }
    m_painter->restore();
    m_fills.clear();
    m_runs.clear();
}
