#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A round count badge: a filled circle 22 pixels across with a 2-pixel
// border and the text centred in white. Hidden, it takes no room.
class CircleWithText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 22;
    static constexpr int kBorderWidth = 2;

    CircleWithText(const QString &text, const QColor &fill, const QColor &border, bool shown,
                   QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QColor fillColor() const { return m_fill; }
    QColor borderColor() const { return m_border; }

    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_fill;
    QColor m_border;
};
