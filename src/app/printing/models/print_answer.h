#pragma once

#include <QString>
#include <optional>
#include <utility>

// Answer of a model operation that some bills do not support. The layouts
// never ask an unsupporting model, but a delayed share step may: it gets an
// error result to stop on rather than an exception through the event loop.
template <typename T>
class PrintAnswer {
public:
    PrintAnswer(T value) : m_value(std::move(value)) {}

    static PrintAnswer unsupported(const QString &operation)
    {
        PrintAnswer answer;
        answer.m_error = operation + QStringLiteral(" is not supported by this bill");
        return answer;
    }

    bool ok() const { return m_value.has_value(); }
    // Only when ok().
    const T &value() const { return *m_value; }
    T valueOr(T fallback) const { return m_value.value_or(std::move(fallback)); }
    QString error() const { return m_error; }

private:
    PrintAnswer() = default;

    std::optional<T> m_value;
    QString m_error;
};
