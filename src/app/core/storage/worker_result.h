#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

// Runs work and settles the promise with its result or the exception it threw, which the
// awaiting side gets back from the future.
template <typename T>
void settlePromise(QPromise<T> &promise, const std::function<T()> &work)
{
    try {
        if constexpr (std::is_void_v<T>) {
            work();
        } else {
            promise.addResult(work());
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// work on one of the pool's threads; awaited as a future.
template <typename T>
QFuture<T> runOnPool(QThreadPool *pool, std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool->start([promise, work = std::move(work)] { settlePromise<T>(*promise, work); });
    return future;
}

// Waits for the future; keep holds whatever its work needs alive. Callers build the future
// first, outside any co_await, so no temporary of theirs lives across the suspension.
template <typename T, typename... Keep>
QCoro::Task<T> awaitFuture(QFuture<T> future, Keep... keep)
{
    if constexpr (std::is_void_v<T>) {
        co_await future;
    } else {
        co_return co_await future;
    }
}
