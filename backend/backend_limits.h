#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

// Bounds of the stand-in service that its settings and its server share.
namespace BackendLimits {
// Bodies without a session (sign-in, password reset, anything refused anyway).
inline constexpr qint64 kPublicBodyBytes = 1024 * 1024;
// File uploads of a signed-in client: the largest file the apps send (a workbook of a hundred
// thousand rows, pictures as Base64) fits with room to spare.
inline constexpr qint64 kDefaultSessionBodyBytes = 128LL * 1024 * 1024;
inline constexpr qint64 kMaxSessionBodyBytes = 2LL * 1024 * 1024 * 1024;
// Any other body of a signed-in client: the largest document the app sends (a bill of 500
// lines is well under 1 MiB).
inline constexpr qint64 kDefaultJsonBodyBytes = 8LL * 1024 * 1024;
// The request bodies held at once, all connections together; at least the upload limit.
inline constexpr qint64 kDefaultHeldBodyBytes = 256LL * 1024 * 1024;
// The paths that take files and so the upload limit (a SKU's save carries its new pictures),
// and those that carry a whole stock file's rows as JSON: the add-inventory upload, its draft
// and the mapping of the file's names (a file of a hundred thousand rows comes to some 70 MiB).
inline const std::array<QString, 7> kUploadPaths{QStringLiteral("/parseXlsFormatFile/"),
                                                 QStringLiteral("/uploadResourceToGcp/"),
                                                 QStringLiteral("/uploadDocumentToGCPStorage/"),
                                                 QStringLiteral("/uploadOrRequestNewSku/"),
                                                 QStringLiteral("/addInventory/"),
                                                 QStringLiteral("/saveInventoryDraft/"),
                                                 QStringLiteral("/getPurchaseSkuMapping/")};
inline bool isUploadPath(const QString &path)
{
    for (const QString &upload : kUploadPaths)
        if (path == upload)
            return true;
    return false;
}
inline constexpr int kDefaultIdleTimeoutMs = 30 * 1000;
inline constexpr int kMaxIdleTimeoutMs = 24 * 60 * 60 * 1000;
} // namespace BackendLimits
