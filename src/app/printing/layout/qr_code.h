#pragma once

#include <QByteArray>
#include <QPainterPath>
#include <QRectF>
#include <QString>

// A QR symbol encoded by libqrencode, kept as its module grid so that it is
// printed as vector squares at any size.
class QrCode {
public:
    // The UTF-8 bytes of text at error correction M; a null code when the
    // text cannot be encoded (too long).
    static QrCode encode(const QString &text);

    bool isNull() const { return m_size == 0; }
    // Modules per side.
    int size() const { return m_size; }
    bool isDark(int x, int y) const;
    // The dark modules as one path filling square, a blank border of
    // quietModules modules kept around the symbol. Runs of dark modules in a
    // row are one rectangle each.
    QPainterPath path(const QRectF &square, int quietModules = 2) const;

private:
    int m_size = 0;
    QByteArray m_modules; // one byte per module, row by row; bit 0 dark
};
