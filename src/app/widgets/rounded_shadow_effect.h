#pragma once

#include <QGraphicsDropShadowEffect>

// The drop shadow of a rounded box, drawn from a blurred picture made once
// per size and kept: the stock effect draws its widget into a picture and
// blurs it on every paint, for a shape that never changes.
class RoundedShadowEffect : public QGraphicsDropShadowEffect {
    Q_OBJECT
public:
    explicit RoundedShadowEffect(double cornerRadius, QObject *parent = nullptr);

    void setCornerRadius(double radius);
    double cornerRadius() const { return m_cornerRadius; }

    // The blurred rounded box of `box` size, padded by the blur on each side
    // (and one pixel more for a part-pixel `shift` of the box inside).
    static QImage shadowImage(const QSize &box, double cornerRadius, double blurRadius, const QColor &color,
                              qreal devicePixelRatio, const QPointF &shift = {});

protected:
    void draw(QPainter *painter) override;

private:
    double m_cornerRadius = 0;
};
