#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace LargePages {

// Asks the kernel to back a large buffer not yet written with 2 MiB pages, so
// filling it takes a few hundred page faults instead of thousands. Only whole
// aligned pages inside the buffer are asked for; elsewhere, or where the
// kernel does not do it, nothing changes.
inline void advise(const void *data, qsizetype bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kPage = std::uintptr_t(2) << 20;
    if (!data || bytes < qsizetype(2 * kPage))
        return;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(bytes)) & ~(kPage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// What is left of a file, as QIODevice::readAll reads it, into one buffer
// advised as above before it is written.
inline QByteArray readAll(QIODevice &device)
{
    const qint64 size = device.isSequential() ? 0 : device.size() - device.pos();
    if (size <= 0)
        return device.readAll();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    advise(bytes.constData(), bytes.size());
    const qint64 got = device.read(bytes.data(), size);
    bytes.truncate(qsizetype(std::max<qint64>(got, 0)));
    if (got == size)
        bytes += device.readAll(); // grown since its size was taken
    return bytes;
}

} // namespace LargePages
