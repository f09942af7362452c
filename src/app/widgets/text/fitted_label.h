#pragma once

#include <QLabel>

// A one-line label that scales its font down (never up) until the whole text
// fits its width, where a cut text would hide what the figure or label says.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(const QString &text = {}, QWidget *parent = nullptr);

    // The font the text is drawn with at the present width.
    QFont shownFont() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
