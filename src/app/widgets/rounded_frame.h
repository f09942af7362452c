#pragma once

#include <QColor>
#include <QWidget>

// A box painted with a fill, an optional border and rounded corners (top
// and bottom radius set apart, for header bands), optionally with a shadow.
class RoundedFrame : public QWidget {
    Q_OBJECT
public:
    explicit RoundedFrame(QWidget *parent = nullptr);

    void setFill(const QColor &color);
    QColor fill() const { return m_fill; }
    void setBorder(const QColor &color, double width);
    QColor borderColor() const { return m_border; }
    double borderWidth() const { return m_borderWidth; }
    void setRadius(double radius) { setRadii(radius, radius); }
    void setRadii(double top, double bottom);
    // Soft shadow under the box; 0 removes it.
    void setElevation(double elevation);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::white;
    QColor m_border = Qt::transparent;
    double m_borderWidth = 0;
    double m_topRadius = 0;
    double m_bottomRadius = 0;
};
