#pragma once

#include "printing/layout/print_fonts.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LayoutContext;

// The building blocks of printed pages. A node knows how wide its content is
// on one line, how high it is at a given width and how it paints into a
// rectangle; all in points. Nodes are immutable once built and may be
// measured any number of times (two-pass pagination measures everything
// twice), so a node caches its last measurement; build the nodes of a
// document for the one device that measures and paints them.
//
//   auto page = layout::column({
//       layout::item(layout::text("Bill", FontSpec::boldFace(10), {.align = Qt::AlignHCenter})),
//       layout::item(layout::gap(4)),
//       layout::item(layout::row({layout::flex(3, left), layout::fixed(120, right)})),
//   });
//
// A parent gives a child a rectangle at least as high as the child asked for;
// rows that stretch their children and columns with flexible items hand out
// more.
class LayoutNode {
public:
    virtual ~LayoutNode() = default;

    // Width of the content without any wrapping.
    virtual double naturalWidth(const LayoutContext &context) const = 0;
    // Height when laid out width points wide.
    virtual double heightFor(const LayoutContext &context, double width) const = 0;
    // Paints into rect (points on the page); needs context.painter().
    virtual void paint(const LayoutContext &context, const QRectF &rect) const = 0;
};

using LayoutNodePtr = std::shared_ptr<const LayoutNode>;

namespace layout {

enum class HAlign { Start, Center, End, Stretch };
enum class VAlign { Top, Center, Bottom, Stretch };
// How a row places children that leave width over.
enum class MainAlign { Start, Center, End, SpaceBetween };

struct Edges {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static Edges all(double v) { return {v, v, v, v}; }
    static Edges symmetric(double horizontal, double vertical) { return {horizontal, vertical, horizontal, vertical}; }
    static Edges only(double left, double top, double right, double bottom) { return {left, top, right, bottom}; }
    double width() const { return left + right; }
    double height() const { return top + bottom; }
};

struct TextOptions {
    // Horizontal placement of each line: Qt::AlignLeft, AlignHCenter or AlignRight.
    Qt::Alignment align = Qt::AlignLeft;
    // Lines beyond this are dropped; 0 keeps all.
    int maxLines = 0;
    // false: one line per paragraph, cut at the right edge instead of wrapping.
    bool wrap = true;
    QColor color = Qt::black;
};

struct BoxStyle {
    Edges padding = {};
    // Border width per side, drawn inside the box's rectangle.
    Edges border = {};
    QColor borderColor = Qt::black;
    // Invalid: no fill.
    QColor background = {};
    std::optional<double> width = {};
    std::optional<double> height = {};
    double minHeight = 0;
    // Where the child sits inside the padding.
    HAlign childAlign = HAlign::Stretch;
    VAlign childVAlign = VAlign::Top;
};

struct RowChild {
    enum class Sizing { Natural, Fixed, Flex };
    LayoutNodePtr node = {};
    Sizing sizing = Sizing::Natural;
    double value = 0; // points for Fixed, parts for Flex
};

struct RowOptions {
    MainAlign main = MainAlign::Start;
    VAlign cross = VAlign::Top;
    double spacing = 0;
};

struct ColumnChild {
    LayoutNodePtr node = {};
    HAlign align = HAlign::Stretch;
    // Parts of the height left over when the column is painted taller than it
    // measured; 0 takes none.
    double flex = 0;
};

struct ColumnOptions {
    double spacing = 0;
};

// Text in one face. Words wrap at the width (inside a word when it is wider
// than the line); with wrap off, or after maxLines, the rest is not printed.
LayoutNodePtr text(const QString &text, const FontSpec &font, const TextOptions &options = {});
// A box around an optional child: padding, borders, background, fixed sizes.
LayoutNodePtr box(LayoutNodePtr child, const BoxStyle &style);
// Children side by side. Fixed children get their width, natural ones their
// natural width (at most what is left), flexible ones share the rest by parts.
LayoutNodePtr row(QList<RowChild> children, const RowOptions &options = {});
// Children one below the other.
LayoutNodePtr column(QList<ColumnChild> children, const ColumnOptions &options = {});
// An empty rectangle of the given size; nothing at all when both are 0.
LayoutNodePtr spacer(double width, double height);
LayoutNodePtr gap(double height);
LayoutNodePtr empty();
// A black bar across the given width (horizontal) or down the given height
// (vertical) of the rectangle it is painted into.
LayoutNodePtr horizontalRule(double thickness, const QColor &color = Qt::black);
LayoutNodePtr verticalRule(double thickness, const QColor &color = Qt::black);
// An image scaled to fit its rectangle, centred, keeping its proportions.
// As high as its width and proportions ask for; usually put in a fixed box.
LayoutNodePtr image(QImage image);
// The QR code of text (UTF-8, error correction M), as vector squares filling a
// square as wide as the node; a quiet zone of two modules stays blank.
LayoutNodePtr qrCode(const QString &text);

// A node built when it is first measured, for layouts that depend on text
// widths (labels as wide as the widest of a group). Built again when measured
// on another device.
LayoutNodePtr deferred(std::function<LayoutNodePtr(const LayoutContext &)> build);

RowChild natural(LayoutNodePtr node);
RowChild fixed(double width, LayoutNodePtr node);
RowChild flex(double parts, LayoutNodePtr node);
ColumnChild item(LayoutNodePtr node, HAlign align = HAlign::Stretch, double flex = 0);

} // namespace layout
