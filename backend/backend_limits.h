#pragma once

#include <QtGlobal>

// Bounds of the stand-in service that its settings and its server share.
namespace BackendLimits {
// Bodies without a session (sign-in, password reset, anything refused anyway).
inline constexpr qint64 kPublicBodyBytes = 1024 * 1024;
// Bodies of a signed-in client: the largest upload the apps send (a hundred thousand rows of
// JSON, pictures as Base64) fits with room to spare.
inline constexpr qint64 kDefaultSessionBodyBytes = 128LL * 1024 * 1024;
inline constexpr qint64 kMaxSessionBodyBytes = 2LL * 1024 * 1024 * 1024;
inline constexpr int kDefaultIdleTimeoutMs = 30 * 1000;
inline constexpr int kMaxIdleTimeoutMs = 24 * 60 * 60 * 1000;
} // namespace BackendLimits
