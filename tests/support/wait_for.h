/*
 * Runs a coroutine to its end from plain test code by spinning an event loop, then hands back its
 * value or its exception.
 */
#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>

// QCoro::waitFor never returns when the task throws; this one rethrows.
template <typename T>
T waitForTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    // The task and the error's address come in as parameters, which the coroutine keeps in its own
    // frame; captures would stay behind in the lambda object.
    auto guarded = [](QCoro::Task<T> t, std::exception_ptr *err) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(t);
        } catch (...) {
            *err = std::current_exception();
            co_return std::nullopt;
        }
    };
    std::optional<T> result = QCoro::waitFor(guarded(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
    // The optional is empty just when error is set, and that case has already left by rethrowing.
    return std::move(*result);
}

inline void waitForTask(QCoro::Task<void> task)
{
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<void> t, std::exception_ptr *err) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            *err = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}
