#pragma once

#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

namespace InventoryHome {

// Hands a value over to the thread pool to be destroyed there: the home's data holds every
// batch of the store, and freeing it on the UI thread would stall a frame.
template <typename T>
void releaseOffThread(T &&value)
{
    auto holder = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    QThreadPool::globalInstance()->start([holder = std::move(holder)]() mutable { holder.reset(); });
}

} // namespace InventoryHome
