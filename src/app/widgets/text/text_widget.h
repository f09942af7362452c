#pragma once

#include "widgets/styles.h"

#include <QStringList>
#include <QWidget>

// A fixed box holding a text that wraps onto at most three lines; the last
// shown line ends in an ellipsis when the text is longer. `alignment` places
// the text block in the box; the lines themselves start at the block's left.
class TextWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 3;

    TextWidget(double height, double width, const QString &text, const TextStyle &style,
               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    TextStyle style() const { return m_style; }

    // The lines as drawn now.
    QStringList shownLines() const;

    // Wraps text at word boundaries into lines no wider than width; when more
    // than maxLines would be needed, the last one is cut with an ellipsis.
    static QStringList wrapLines(const QString &text, const QFont &font, double width, int maxLines);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    TextStyle m_style;
    Qt::Alignment m_alignment;
    double m_width;
    double m_height;
};
