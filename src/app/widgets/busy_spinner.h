#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QTimer;

// A turning arc that shows work in progress. Turns only while visible.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(double diameter = 20, const QColor &color = Qt::black, double stroke = 2,
                         QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setDiameter(double diameter);

    // Draws one spinner frame into rect; angle in degrees.
    static void paintSpinner(QPainter &painter, const QRectF &rect, const QColor &color, double stroke, int angle);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    double m_diameter;
    QColor m_color;
    double m_stroke;
    int m_angle = 0;
    QTimer *m_timer = nullptr;
};
