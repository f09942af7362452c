#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>

// Base64 text of a PNG filled with one colour, as image fields store it.
inline QString pngBase64(QSize size = QSize(8, 8), QColor fill = Qt::red)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}
