#pragma once

#include <QList>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <utility>

// Runs read(from, to) over [0, count) in slices of `slice` on the pool's threads and
// waits for them all; a single slice runs on the calling thread. Slices start at
// multiples of `slice`, so from / slice names a slice's own place for its results.
template <class Read>
void inParallelSlices(qsizetype count, qsizetype slice, Read read)
{
    QList<std::pair<qsizetype, qsizetype>> slices;
    for (qsizetype from = 0; from < count; from += slice)
        slices.append({from, std::min(count, from + slice)});
    const auto run = [&read](const std::pair<qsizetype, qsizetype> &part) { read(part.first, part.second); };
    if (slices.size() > 1)
        QtConcurrent::blockingMap(slices, run);
    else
        for (const auto &part : std::as_const(slices))
            run(part);
}
