#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis when it is too wide;
// the full text stays available as text() and as the tooltip when cut.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }
    // The text as shown at the present width.
    QString shownText() const;
    bool isElided() const { return shownText() != m_full; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_full;
};
