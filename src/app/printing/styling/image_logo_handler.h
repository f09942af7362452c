#pragma once

#include <QCoroTask>
#include <QImage>
#include <QRectF>
#include <optional>

class QPainter;

// A decoded store logo and how it sits in its box.
class LogoImage {
public:
    enum class Fit {
        Contain, // whole image, scaled to fit and centred (printed bills)
        Cover,   // fills the box, the overflow cropped evenly (on screen)
    };

    LogoImage(QImage image, Fit fit);

    const QImage &image() const { return m_image; }
    Fit fit() const { return m_fit; }
    // Where in box the image is drawn.
    QRectF targetRect(const QRectF &box) const;
    // Which part of the image is drawn.
    QRectF sourceRect(const QRectF &box) const;
    void paint(QPainter &painter, const QRectF &box) const;

private:
    QImage m_image;
    Fit m_fit;
};

// The signed-in store's bill logo, stored as Base64 text of a PNG.
class ImageLogoHandler {
public:
    static bool isImageLogoAvailable();
    // For the printed bill; none when the stored text is not a PNG.
    static std::optional<LogoImage> getImageLogoPDF();
    // For the on-screen bill; none when no logo is stored or it does not decode.
    static QCoro::Task<std::optional<LogoImage>> getImageLogo();

    // Base64 PNG text to an image; a null image when it does not decode.
    static QImage decode(const QString &base64Png);
};
