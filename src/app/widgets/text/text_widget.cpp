/*
 * Wraps a text into a limited number of lines and paints them as one block in a box of fixed size.
 * Nothing wrapped is stored: each paint wraps the text again at the widget's present width, so a
 * changed text needs only a repaint. Painting and shownLines() use the same static wrapping and
 * therefore agree.
 */
#include "widgets/text/text_widget.h"

#include <QPainter>
#include <QTextLayout>

TextWidget::TextWidget(double height, double width, const QString &text, const TextStyle &style,
                       Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style), m_alignment(alignment), m_width(width), m_height(height)
{
    // A size that rounds to 0, such as 0.4, still gives a box of one pixel.
    setFixedSize(qMax(1, qRound(width)), qMax(1, qRound(height)));
    setToolTip(QString());
    setAccessibleName(text);
}

void TextWidget::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    update();
}

QSize TextWidget::sizeHint() const
{
    return {qMax(1, qRound(m_width)), qMax(1, qRound(m_height))};
}

QStringList TextWidget::wrapLines(const QString &text, const QFont &font, double width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    // QTextLayout breaks lines only at the Unicode line separator.
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> ranges;
    // Lines can be created only between beginLayout() and endLayout(); an invalid line means the
    // text is used up.
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how many characters the line takes, so start and length are read only
        // after it is set.
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const QFontMetricsF fm(font);
    for (int i = 0; i < ranges.size() && i < maxLines; ++i) {
        // True only when lines must be dropped: with maxLines 3, five ranges mark index 2, while
        // exactly three ranges mark none.
        const bool lastShown = i == maxLines - 1 && ranges.size() > maxLines;
        if (lastShown) {
            // Everything left goes into the last line, cut with an ellipsis.
            QString rest = flat.mid(ranges[i].first);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            rest = rest.simplified();
            QString cut = fm.elidedText(rest, Qt::ElideRight, width);
            if (!cut.endsWith(QChar(0x2026))) {
                // The rest fits (it held line breaks): still mark that lines were dropped.
                cut = rest;
                // Makes room for the ellipsis by dropping characters from the end; if none can
                // stay, the line is the ellipsis alone.
                while (!cut.isEmpty() && fm.horizontalAdvance(cut + QChar(0x2026)) > width)
                    cut.chop(1);
                cut += QChar(0x2026);
            }
            lines.append(cut);
        } else {
            QString line = flat.mid(ranges[i].first, ranges[i].second);
            // The range can still hold the separator that ended the line. A blank line stays as an
            // empty string and keeps its height: "a\n\nb" gives "a", "" and "b".
            line.remove(QChar::LineSeparator);
            lines.append(line.trimmed());
        }
    }
    return lines;
}

QStringList TextWidget::shownLines() const
{
    return wrapLines(m_text, m_style.font(), width(), kMaxLines);
}

void TextWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont font = m_style.font();
    p.setFont(font);
    p.setPen(m_style.color);
    const QFontMetricsF fm(font);
    const QStringList lines = shownLines();
    double blockWidth = 0;
    for (const QString &line : lines)
        blockWidth = qMax(blockWidth, fm.horizontalAdvance(line));
    const double blockHeight = lines.size() * fm.lineSpacing();
    // The block is placed as a whole: one 60 wide in a box of 100 starts at (100 - 60) / 2 = 20
    // when centred, at 40 when right-aligned and at 0 otherwise.
    double x = 0;
    if (m_alignment & Qt::AlignHCenter)
        x = (width() - blockWidth) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = width() - blockWidth;
    double y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - blockHeight) / 2;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - blockHeight;
    for (const QString &line : lines) {
        // drawText() takes the baseline at this point, so the ascent is added to the top of the
        // line.
        p.drawText(QPointF(x, y + fm.ascent()), line);
        y += fm.lineSpacing();
    }
}
