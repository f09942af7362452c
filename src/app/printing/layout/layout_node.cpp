/*
 * Builds a page as a tree of nodes that are measured first and painted afterwards, in points. A
 * parent asks its children for naturalWidth() and heightFor(), settles their rectangles and hands
 * these down through paint(); text and images turn to device pixels only at the leaves. Containers
 * work out widths by the same private helpers when measuring and when painting, so a painted child
 * gets the width its height was computed for. The node classes are private to this code and
 * reached through the factory functions at the end. Text and deferred nodes fill mutable caches
 * from const methods, so a node must not be measured from two threads at once.
 */
#include "printing/layout/layout_node.h"

#include "printing/layout/layout_context.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace layout {
namespace {

// Slack for comparing widths. A width that went from device pixels to points and back may come out
// a hair smaller, and without the slack a text given exactly its natural width could wrap.
constexpr double kEpsilon = 1e-6;

// Works in device pixels inside and converts at its edges: widths come in as points, and
// measurements go out divided by context.scale().
class TextNode : public LayoutNode {
public:
    TextNode(const QString &text, const FontSpec &font, const TextOptions &options)
        : m_text(text)
        , m_font(font)
        , m_options(options)
    {
        // Dropping every carriage return makes "a\r\nb" two clean paragraphs, "a" and "b". Blank
        // paragraphs are kept and take a line each.
        m_text.replace(QLatin1Char('\r'), QString());
        m_paragraphs = m_text.split(QLatin1Char('\n'));
    }

    double naturalWidth(const LayoutContext &context) const override
    {
        // Negative means not measured yet. The value is kept for the node's lifetime and does not
        // notice a change of device.
        if (m_natural < 0) {
            const QFontMetricsF &metrics = context.metrics(m_font);
            double widest = 0;
            for (const QString &paragraph : m_paragraphs)
                widest = std::max(widest, metrics.horizontalAdvance(paragraph));
            m_natural = widest / context.scale();
        }
        return m_natural;
    }

    double heightFor(const LayoutContext &context, double width) const override
    {
        // Splitting an empty string still yields one empty paragraph, which would count as a line;
        // this check makes empty text take no height at all.
        if (m_text.isEmpty())
            return 0;
        // Line heights are in device pixels: two lines of 50 pixels at a scale of 4 make 100 / 4 =
        // 25 points.
        return linesFor(context, width).size() * context.metrics(m_font).height() / context.scale();
    }

    void paint(const LayoutContext &context, const QRectF &rect) const override
    {
        if (m_text.isEmpty())
            return;
        const QRectF device = context.toDevice(rect);
        const QFontMetricsF &metrics = context.metrics(m_font);
        // Asking for the width that was measured last returns the cached lines, so painting right
        // after measuring does not break the text again.
        const std::vector<Line> &lines = linesFor(context, rect.width());
        // Text is positioned by its baseline, so the first line starts one ascent below the top
        // edge. The rectangle's height is not consulted: every line is painted even if the
        // rectangle is lower than heightFor() said.
        double baseline = device.top() + metrics.ascent();
        for (const Line &line : lines) {
            double x = device.left();
            if (m_options.align & Qt::AlignHCenter)
                x += (device.width() - line.width) / 2;
            else if (m_options.align & Qt::AlignRight)
                x += device.width() - line.width;
            context.drawText(m_font, QPointF(x, baseline), line.text, m_options.color);
            baseline += metrics.height();
        }
    }

private:
    struct Line {
        QString text;
        double width; // device pixels
    };

    // Breaks the text for a width in points and remembers the result for that one width. The
    // returned reference points at the cache, so a call with another width changes what it shows.
    // The starting value of -1 for m_linesWidth matches no real width, which forces the first
    // computation.
    const std::vector<Line> &linesFor(const LayoutContext &context, double width) const
    {
        if (std::abs(width - m_linesWidth) < kEpsilon)
            return m_lines;
        m_linesWidth = width;
        m_lines.clear();
        const QFontMetricsF &metrics = context.metrics(m_font);
        const double deviceWidth = context.toDevice(width);
        // Counts lines across all paragraphs, so maxLines limits the whole text and not each
        // paragraph; 0 makes this false for good.
        const auto full = [this] { return m_options.maxLines > 0 && int(m_lines.size()) >= m_options.maxLines; };
        for (const QString &paragraph : m_paragraphs) {
            if (full())
                break;
            const double advance = metrics.horizontalAdvance(paragraph);
            // Short paragraphs skip QTextLayout altogether, the usual case for labels and table
            // cells that fit.
            if (advance <= deviceWidth + kEpsilon) {
                m_lines.push_back({paragraph, advance});
                continue;
            }
            if (!m_options.wrap) {
                m_lines.push_back(cut(metrics, paragraph, deviceWidth));
                continue;
            }
            // Font and device are both passed in so that lines break by the same resolution the
            // metrics measure in.
            QTextLayout wrapped(paragraph, context.font(m_font), context.device());
            QTextOption option;
            // Breaks between words where possible and inside a word only when it is wider than the
            // line by itself.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            wrapped.setTextOption(option);
            wrapped.beginLayout();
            for (QTextLine line = wrapped.createLine(); line.isValid() && !full(); line = wrapped.createLine()) {
                // The width must be set before textStart() and textLength() are read, since
                // setting it is what decides how much text the line takes.
                line.setLineWidth(deviceWidth);
                QString part = paragraph.mid(line.textStart(), line.textLength());
                // A wrapped line keeps the spaces it was broken at. Left in, they would count
                // towards the width and shift centred and right-aligned lines to the left.
                while (part.endsWith(QLatin1Char(' ')))
                    part.chop(1);
                m_lines.push_back({part, metrics.horizontalAdvance(part)});
            }
            wrapped.endLayout();
        }
        return m_lines;
    }

    // The longest start of a line that fits: what lies beyond the edge is
    // left out of the page rather than hidden under a clip.
    static Line cut(const QFontMetricsF &metrics, const QString &line, double width)
    {
        // Binary search for the number of characters that fit; low always fits, and everything
        // above high does not. Rounding mid up is what ends the loop: with low 3 and high 4,
        // rounding down would give 3 again and again. For five characters of which three fit, mid
        // is 3 (low becomes 3), then 4 (high becomes 3), and the search stops.
        qsizetype low = 0;
        qsizetype high = line.size();
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            if (metrics.horizontalAdvance(line.left(mid)) <= width + kEpsilon)
                low = mid;
            else
                high = mid - 1;
        }
        // A character outside the basic plane takes two QChars. If the cut falls between them, the
        // first half is dropped too, so that no broken character is printed.
        if (low > 0 && line.at(low - 1).isHighSurrogate())
            --low;
        const QString part = line.left(low);
        return {part, metrics.horizontalAdvance(part)};
    }

    QString m_text;
    QStringList m_paragraphs;
    FontSpec m_font;
    TextOptions m_options;
    mutable double m_natural = -1;
    mutable double m_linesWidth = -1;
    mutable std::vector<Line> m_lines;
};

// Where a child of the given size goes inside an area.
QRectF place(const QRectF &area, double width, double height, HAlign h, VAlign v)
{
    // Width is limited to the area, but height is not: a child higher than its area sticks out
    // instead of being squeezed. In an area from x 10 that is 100 wide, a child 40 wide starts at
    // 10 for Start, 40 for Center and 70 for End.
    QRectF out(area.topLeft(), QSizeF(h == HAlign::Stretch ? area.width() : std::min(width, area.width()),
                                      v == VAlign::Stretch ? area.height() : height));
    if (h == HAlign::Center)
        out.moveLeft(area.left() + (area.width() - out.width()) / 2);
    else if (h == HAlign::End)
        out.moveLeft(area.right() - out.width());
    if (v == VAlign::Center)
        out.moveTop(area.top() + (area.height() - out.height()) / 2);
    else if (v == VAlign::Bottom)
        out.moveTop(area.bottom() - out.height());
    return out;
}

// The child may be null, which leaves a plain filled or bordered rectangle. Fixed width and height
// are outer sizes, with padding and border included.
class BoxNode : public LayoutNode {
public:
    BoxNode(LayoutNodePtr child, const BoxStyle &style)
        : m_child(std::move(child))
        , m_style(style)
    {
    }

    double naturalWidth(const LayoutContext &context) const override
    {
        if (m_style.width)
            return *m_style.width;
        return (m_child ? m_child->naturalWidth(context) : 0) + chrome().width();
    }

    double heightFor(const LayoutContext &context, double width) const override
    {
        // A fixed height wins over both the content and minHeight, and the child is not measured.
        if (m_style.height)
            return *m_style.height;
        // With 5 points of padding and a 1 point border on each side, a box 100 wide leaves 88 for
        // the child. The clamp keeps the child from being measured at a negative width when
        // padding and border exceed the box.
        const double inner = std::max(0.0, boxWidth(width) - chrome().width());
        const double content = m_child ? m_child->heightFor(context, childWidth(context, inner)) : 0;
        return std::max(m_style.minHeight, content + chrome().height());
    }

    void paint(const LayoutContext &context, const QRectF &given) const override
    {
        // A fixed width narrows the box at its left edge, while the height is taken as given, so a
        // box in a stretching row fills the row even if it measured lower.
        const QRectF rect(given.topLeft(), QSizeF(boxWidth(given.width()), given.height()));
        // The order matters: the background goes first, the borders over it and the child last, as
        // each covers what was painted before.
        if (m_style.background.isValid())
            context.fillRect(rect, m_style.background);
        const Edges &b = m_style.border;
        if (b.top > 0)
            context.fillRect(QRectF(rect.left(), rect.top(), rect.width(), b.top), m_style.borderColor);
        if (b.bottom > 0)
            context.fillRect(QRectF(rect.left(), rect.bottom() - b.bottom, rect.width(), b.bottom), m_style.borderColor);
        if (b.left > 0)
            context.fillRect(QRectF(rect.left(), rect.top(), b.left, rect.height()), m_style.borderColor);
        if (b.right > 0)
            context.fillRect(QRectF(rect.right() - b.right, rect.top(), b.right, rect.height()), m_style.borderColor);
        if (!m_child)
            return;
        const Edges c = chrome();
        const QRectF inner = rect.adjusted(c.left, c.top, -c.right, -c.bottom);
        if (inner.width() <= 0)
            return;
        const double width = childWidth(context, inner.width());
        // The child is measured at the very width it is painted at, so centring or bottom
        // alignment uses its true height.
        m_child->paint(context,
                       place(inner, width, m_child->heightFor(context, width), m_style.childAlign, m_style.childVAlign));
    }

private:
    Edges chrome() const
    {
        const Edges &p = m_style.padding;
        const Edges &b = m_style.border;
        return {p.left + b.left, p.top + b.top, p.right + b.right, p.bottom + b.bottom};
    }
    double boxWidth(double given) const { return m_style.width ? std::min(*m_style.width, given) : given; }
    // Unless stretched, the child is no wider than its content. Callers must have checked that
    // m_child is set, as it is dereferenced here.
    double childWidth(const LayoutContext &context, double inner) const
    {
        if (m_style.childAlign == HAlign::Stretch)
            return inner;
        return std::min(inner, m_child->naturalWidth(context));
    }

    LayoutNodePtr m_child;
    BoxStyle m_style;
};

// Lays children out from left to right; widthsFor() alone decides the widths, for measuring and
// painting alike.
class RowNode : public LayoutNode {
public:
    RowNode(QList<RowChild> children, const RowOptions &options)
        : m_children(std::move(children))
        , m_options(options)
    {
        // Null children go before anything is measured, so a caller can pass an optional part as
        // null. They leave no gap behind, and the other methods can dereference every node.
        m_children.removeIf([](const RowChild &child) { return !child.node; });
    }

    double naturalWidth(const LayoutContext &context) const override
    {
        double total = spacing();
        // A flexible child counts with its natural width here, since there is no rest to share
        // yet.
        for (const RowChild &child : m_children)
            total += child.sizing == RowChild::Sizing::Fixed ? child.value : child.node->naturalWidth(context);
        return total;
    }

    double heightFor(const LayoutContext &context, double width) const override
    {
        const std::vector<double> widths = widthsFor(context, width);
        double height = 0;
        for (int i = 0; i < m_children.size(); ++i)
            height = std::max(height, m_children[i].node->heightFor(context, widths[i]));
        return height;
    }

    void paint(const LayoutContext &context, const QRectF &rect) const override
    {
        const std::vector<double> widths = widthsFor(context, rect.width());
        double used = spacing();
        for (double w : widths)
            used += w;
        // Width nobody took. Flexible children with positive parts use up the rest, so the main
        // alignment shows only in rows without them.
        const double spare = std::max(0.0, rect.width() - used);
        double x = rect.left();
        double between = m_options.spacing;
        switch (m_options.main) {
        case MainAlign::Start:
            break;
        case MainAlign::Center:
            x += spare / 2;
            break;
        case MainAlign::End:
            x += spare;
            break;
        case MainAlign::SpaceBetween:
            // Three children with 30 points to spare get 15 more in each of the two gaps. A single
            // child has no gap and stays at the start; the check also avoids dividing by zero.
            if (m_children.size() > 1)
                between += spare / (m_children.size() - 1);
            break;
        }
        for (int i = 0; i < m_children.size(); ++i) {
            const LayoutNode &node = *m_children[i].node;
            const QRectF slot(x, rect.top(), widths[i], rect.height());
            // The slot already has the child's final width, so only the vertical place is open:
            // VAlign::Stretch gives the child the whole row height, the other values its own
            // height.
            node.paint(context, place(slot, widths[i], node.heightFor(context, widths[i]), HAlign::Stretch, m_options.cross));
            x += widths[i] + between;
        }
    }

private:
    double spacing() const { return m_children.isEmpty() ? 0 : m_options.spacing * (m_children.size() - 1); }

    // Serves fixed children first, then natural ones, then flexible ones, whatever their order in
    // the row; within a kind, earlier children come first and later ones may get nothing. At width
    // 300 with spacing 10, children fixed 120, natural 50, flex 1 and flex 3 start from 270, which
    // drops to 150 and then 100, shared as 25 and 75.
    std::vector<double> widthsFor(const LayoutContext &context, double width) const
    {
        std::vector<double> widths(m_children.size(), 0.0);
        double left = std::max(0.0, width - spacing());
        double parts = 0;
        for (int i = 0; i < m_children.size(); ++i) {
            const RowChild &child = m_children[i];
            if (child.sizing == RowChild::Sizing::Fixed) {
                widths[i] = std::min(child.value, left);
                left -= widths[i];
            } else if (child.sizing == RowChild::Sizing::Flex) {
                parts += child.value;
            }
        }
        for (int i = 0; i < m_children.size(); ++i) {
            if (m_children[i].sizing == RowChild::Sizing::Natural) {
                widths[i] = std::min(m_children[i].node->naturalWidth(context), left);
                left -= widths[i];
            }
        }
        // Without positive parts there is nothing to divide by, and flexible children keep width
        // 0.
        if (parts > 0) {
            for (int i = 0; i < m_children.size(); ++i)
                if (m_children[i].sizing == RowChild::Sizing::Flex)
                    widths[i] = left * m_children[i].value / parts;
        }
        return widths;
    }

    QList<RowChild> m_children;
    RowOptions m_options;
};

// Stacks children from top to bottom. Flexible parts play no role in heightFor(); they act only
// when paint() is given more height than was measured.
class ColumnNode : public LayoutNode {
public:
    ColumnNode(QList<ColumnChild> children, const ColumnOptions &options)
        : m_children(std::move(children))
        , m_options(options)
    {
        m_children.removeIf([](const ColumnChild &child) { return !child.node; });
    }

    double naturalWidth(const LayoutContext &context) const override
    {
        double widest = 0;
        for (const ColumnChild &child : m_children)
            widest = std::max(widest, child.node->naturalWidth(context));
        return widest;
    }

    double heightFor(const LayoutContext &context, double width) const override
    {
        double total = spacing();
        for (const ColumnChild &child : m_children)
            total += child.node->heightFor(context, widthOf(context, child, width));
        return total;
    }

    void paint(const LayoutContext &context, const QRectF &rect) const override
    {
        std::vector<double> heights;
        double used = spacing();
        double parts = 0;
        for (const ColumnChild &child : m_children) {
            heights.push_back(child.node->heightFor(context, widthOf(context, child, rect.width())));
            used += heights.back();
            parts += child.flex;
        }
        // Heights of 20 and 30 with spacing 10 use 60 points; in a rectangle 100 high, 40 are
        // spare. If only the second child has flex, it becomes 70 high. If none has, the spare
        // height stays blank at the bottom.
        const double spare = std::max(0.0, rect.height() - used);
        double y = rect.top();
        for (int i = 0; i < m_children.size(); ++i) {
            const ColumnChild &child = m_children[i];
            const double height = heights[i] + (parts > 0 ? spare * child.flex / parts : 0);
            const double width = widthOf(context, child, rect.width());
            // Stretching vertically passes the extra height on to the child itself; whether it
            // fills it depends on the child, as a box does and text does not.
            child.node->paint(context, place(QRectF(rect.left(), y, rect.width(), height), width, height, child.align,
                                             VAlign::Stretch));
            y += height + m_options.spacing;
        }
    }

private:
    double spacing() const { return m_children.isEmpty() ? 0 : m_options.spacing * (m_children.size() - 1); }
    static double widthOf(const LayoutContext &context, const ColumnChild &child, double width)
    {
        // Only children that are not stretched need their natural width, which saves measuring the
        // others.
        return child.align == HAlign::Stretch ? width : std::min(width, child.node->naturalWidth(context));
    }

    QList<ColumnChild> m_children;
    ColumnOptions m_options;
};

// Reports its size whatever width it is offered, and paints nothing.
class SpacerNode : public LayoutNode {
public:
    SpacerNode(double width, double height)
        : m_width(width)
        , m_height(height)
    {
    }
    double naturalWidth(const LayoutContext &) const override { return m_width; }
    double heightFor(const LayoutContext &, double) const override { return m_height; }
    void paint(const LayoutContext &, const QRectF &) const override {}

private:
    double m_width;
    double m_height;
};

// Has a size in one direction only and reports 0 in the other, so the parent must supply that
// length. A vertical rule in a row needs VAlign::Stretch, and a horizontal one needs a stretched
// column item or a fixed or flexible row child; otherwise the bar has no length.
class RuleNode : public LayoutNode {
public:
    RuleNode(Qt::Orientation orientation, double thickness, const QColor &color)
        : m_orientation(orientation)
        , m_thickness(thickness)
        , m_color(color)
    {
    }
    double naturalWidth(const LayoutContext &) const override
    {
        return m_orientation == Qt::Vertical ? m_thickness : 0;
    }
    double heightFor(const LayoutContext &, double) const override
    {
        return m_orientation == Qt::Horizontal ? m_thickness : 0;
    }
    void paint(const LayoutContext &context, const QRectF &rect) const override
    {
        // A horizontal bar sits at the top of its rectangle, a vertical one in the middle of its
        // width. The thickness is kept even if the rectangle is larger.
        const QRectF bar = m_orientation == Qt::Horizontal
                               ? QRectF(rect.left(), rect.top(), rect.width(), m_thickness)
                               : QRectF(rect.left() + (rect.width() - m_thickness) / 2, rect.top(), m_thickness, rect.height());
        context.fillRect(bar, m_color);
    }

private:
    Qt::Orientation m_orientation;
    double m_thickness;
    QColor m_color;
};

class ImageNode : public LayoutNode {
public:
    explicit ImageNode(QImage image)
        : m_image(std::move(image))
    {
    }
    // One pixel counts as one point here, so large pictures ask for much width; a fixed box or row
    // child sets the printed size.
    double naturalWidth(const LayoutContext &) const override { return m_image.isNull() ? 0 : m_image.width(); }
    double heightFor(const LayoutContext &, double width) const override
    {
        if (m_image.isNull() || m_image.width() == 0)
            return 0;
        // An image of 200 by 100 pixels laid out 50 points wide is 25 high.
        return width * m_image.height() / m_image.width();
    }
    void paint(const LayoutContext &context, const QRectF &rect) const override
    {
        if (m_image.isNull() || rect.isEmpty())
            return;
        // The same 200 by 100 image in a square of 60 becomes 60 by 30, with 15 points blank above
        // and below.
        QRectF target(QPointF(), QSizeF(m_image.size()).scaled(rect.size(), Qt::KeepAspectRatio));
        target.moveCenter(rect.center());
        // Unlike the other nodes here, this one draws on the painter directly, so the context is
        // flushed before it does.
        context.flush();
        QPainter *painter = context.painter();
        // Save and restore keep the smoothing hint from reaching whatever is painted next.
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(context.toDevice(target), m_image);
        painter->restore();
    }

private:
    QImage m_image;
};

// Hands every call to the node that node() builds on demand, so measuring and painting see the
// same tree as long as the device stays the same.
class DeferredNode : public LayoutNode {
public:
    explicit DeferredNode(std::function<LayoutNodePtr(const LayoutContext &)> build)
        : m_build(std::move(build))
    {
    }
    double naturalWidth(const LayoutContext &context) const override { return node(context).naturalWidth(context); }
    double heightFor(const LayoutContext &context, double width) const override
    {
        return node(context).heightFor(context, width);
    }
    void paint(const LayoutContext &context, const QRectF &rect) const override { node(context).paint(context, rect); }

private:
    const LayoutNode &node(const LayoutContext &context) const
    {
        // The device is compared by pointer. Building afresh also discards text measurements
        // cached inside the old tree, which were made for the other device.
        if (!m_node || m_device != context.device()) {
            m_device = context.device();
            // A builder may return null for "nothing to show"; an empty spacer stands in, so
            // callers can always dereference the result.
            m_node = m_build(context);
            if (!m_node)
                m_node = empty();
        }
        return *m_node;
    }

    std::function<LayoutNodePtr(const LayoutContext &)> m_build;
    mutable const QPaintDevice *m_device = nullptr;
    mutable LayoutNodePtr m_node;
};

} // namespace

LayoutNodePtr deferred(std::function<LayoutNodePtr(const LayoutContext &)> build)
{
    return std::make_shared<DeferredNode>(std::move(build));
}

LayoutNodePtr text(const QString &text, const FontSpec &font, const TextOptions &options)
{
    return std::make_shared<TextNode>(text, font, options);
}

LayoutNodePtr box(LayoutNodePtr child, const BoxStyle &style)
{
    return std::make_shared<BoxNode>(std::move(child), style);
}

LayoutNodePtr row(QList<RowChild> children, const RowOptions &options)
{
    return std::make_shared<RowNode>(std::move(children), options);
}

LayoutNodePtr column(QList<ColumnChild> children, const ColumnOptions &options)
{
    return std::make_shared<ColumnNode>(std::move(children), options);
}

LayoutNodePtr spacer(double width, double height)
{
    return std::make_shared<SpacerNode>(width, height);
}

// Has no width of its own, so it never widens a column; meant for vertical distance.
LayoutNodePtr gap(double height)
{
    return spacer(0, height);
}

LayoutNodePtr empty()
{
    return spacer(0, 0);
}

LayoutNodePtr horizontalRule(double thickness, const QColor &color)
{
    return std::make_shared<RuleNode>(Qt::Horizontal, thickness, color);
}

LayoutNodePtr verticalRule(double thickness, const QColor &color)
{
    return std::make_shared<RuleNode>(Qt::Vertical, thickness, color);
}

LayoutNodePtr image(QImage picture)
{
    return std::make_shared<ImageNode>(std::move(picture));
}

// The value is not read for this sizing, hence 0.
RowChild natural(LayoutNodePtr node)
{
    return {std::move(node), RowChild::Sizing::Natural, 0};
}

RowChild fixed(double width, LayoutNodePtr node)
{
    return {std::move(node), RowChild::Sizing::Fixed, width};
}

// Parts are relative to the other flexible children of the same row: 1 and 3 divide the rest just
// as 2 and 6 do.
RowChild flex(double parts, LayoutNodePtr node)
{
    return {std::move(node), RowChild::Sizing::Flex, parts};
}

ColumnChild item(LayoutNodePtr node, HAlign align, double flexParts)
{
    return {std::move(node), align, flexParts};
}

} // namespace layout
