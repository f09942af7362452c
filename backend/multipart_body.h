#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

struct MultipartPart {
    QString name;
    QString fileName; // empty for a plain field
    QByteArray contentType;
    QByteArray data;
};

class MultipartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace MultipartBody {
inline constexpr int kMaxParts = 64;
inline constexpr int kMaxPartHeadBytes = 8 * 1024;

// The boundary of a "multipart/form-data; boundary=..." content type, empty when it has none.
QByteArray boundaryOf(const QByteArray &contentType);
// Splits a multipart/form-data body. The server's body limit bounds the size; this bounds
// the part count and each part's header block. Throws MultipartError when malformed.
QList<MultipartPart> parse(const QByteArray &contentType, const QByteArray &body);
} // namespace MultipartBody
