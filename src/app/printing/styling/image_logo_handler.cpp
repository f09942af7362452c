/*
 * Decodes the store's logo from Base64 text and draws it into a box without distortion.
 * ImageLogoHandler decodes the session's text afresh for each request and wraps the image with a
 * fit, Contain for the PDF and Cover for the screen. LogoImage::paint() then maps sourceRect()
 * onto targetRect().
 */
#include "printing/styling/image_logo_handler.h"

#include "core/session/session_context.h"

#include <QPainter>
#include <QRegularExpression>

LogoImage::LogoImage(QImage image, Fit fit)
    : m_image(std::move(image))
    , m_fit(fit)
{
}

// With Contain, a 200 x 100 image in a 100 x 100 box becomes 100 x 50, with 25 free above and
// below.
QRectF LogoImage::targetRect(const QRectF &box) const
{
    if (m_fit == Fit::Cover || m_image.isNull())
        return box;
    QSizeF size = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    QRectF out(QPointF(), size);
    out.moveCenter(box.center());
    return out;
}

// With Cover, the same image and box give a 100 x 100 piece starting at x = 50, so 50 is cropped
// on either side.
QRectF LogoImage::sourceRect(const QRectF &box) const
{
    const QRectF whole(QPointF(), QSizeF(m_image.size()));
    if (m_fit == Fit::Contain || m_image.isNull() || box.isEmpty())
        return whole;
    // The largest centred part of the image with the box's proportions.
    QSizeF size = box.size().scaled(whole.size(), Qt::KeepAspectRatio);
    QRectF out(QPointF(), size);
    out.moveCenter(whole.center());
    return out;
}

void LogoImage::paint(QPainter &painter, const QRectF &box) const
{
    if (m_image.isNull() || box.isEmpty())
        return;
    // Saving and restoring keeps the smoothing hint from affecting what the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(targetRect(box), m_image, sourceRect(box));
    painter.restore();
}

QImage ImageLogoHandler::decode(const QString &base64Png)
{
    // Stored text may be wrapped over lines.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString compact = base64Png;
    compact.remove(whitespace);
    if (compact.isEmpty())
        return {};
    // Decoding is strict: one foreign character rejects the whole text. Line breaks would count as
    // such, so they are removed first.
    const auto bytes = QByteArray::fromBase64Encoding(compact.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return {};
    return QImage::fromData(*bytes, "PNG");
}

bool ImageLogoHandler::isImageLogoAvailable()
{
    return !SessionContext::storeLogoImage.isEmpty();
}

// Missing text needs no check of its own, since decode() turns it into a null image.
std::optional<LogoImage> ImageLogoHandler::getImageLogoPDF()
{
    QImage image = decode(SessionContext::storeLogoImage);
    if (image.isNull())
        return std::nullopt;
    return LogoImage(std::move(image), LogoImage::Fit::Contain);
}

QCoro::Task<std::optional<LogoImage>> ImageLogoHandler::getImageLogo()
{
    if (!isImageLogoAvailable())
        co_return std::nullopt;
    QImage image = decode(SessionContext::storeLogoImage);
    if (image.isNull())
        co_return std::nullopt;
    co_return LogoImage(std::move(image), LogoImage::Fit::Cover);
}
