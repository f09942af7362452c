#pragma once

#include <QFrame>
#include <QImage>
#include <QSize>
#include <QString>

// A SKU's picture scaled into its box without cropping, or the packaged
// not-found picture while there is none to show.
class SkuPictureBox : public QFrame {
    Q_OBJECT
public:
    SkuPictureBox(const QString &base64, QSize size, QWidget *parent = nullptr);

    bool showsPlaceholder() const { return m_image.isNull(); }
    QImage image() const { return m_image; }
    // Shows another picture (Base64 text; empty shows the placeholder).
    void setPicture(const QString &base64);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
